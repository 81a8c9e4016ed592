#include "platform/TableModel.h"
#include "core/EngineMessages.h"
#include "engine/TextCase.h"

#include "core/DateFormats.h"
#include "core/Translation.h"
#include "engine/EngineError.h"

#include <QFont>
#include <QHash>
#include <QTimer>
#include <cmath>

namespace kyo::platform
{

using engine::Dataset;
using engine::Value;

// The rows as last read: the bookmark of each stored record in the
// dataset's order, the values read so far (read on demand, as a grid shows
// only a screenful), and whether the record being inserted has a row.
struct TableModel::Rows {
    std::vector<engine::Bookmark> marks;
    QHash<std::int64_t, int> rowOfPosition;
    mutable std::vector<std::vector<Value>> cache;
    bool insertRow = false;
    engine::Bookmark currentMark;

    void clear()
    {
        marks.clear();
        rowOfPosition.clear();
        cache.clear();
        insertRow = false;
        currentMark = {};
    }
    int storedCount() const { return static_cast<int>(marks.size()); }
    void index()
    {
        rowOfPosition.clear();
        rowOfPosition.reserve(static_cast<qsizetype>(marks.size()));
        for (size_t i = 0; i < marks.size(); ++i)
            rowOfPosition.insert(marks[i].position, static_cast<int>(i));
        cache.assign(marks.size(), {});
    }
    int rowOf(const engine::Bookmark& mark) const
    {
        return mark.isValid() ? rowOfPosition.value(mark.position, -1) : -1;
    }
};

namespace
{

QString maskChars(const QString& mask)
{
    // "!>LLL;1;_": the mask proper ends at the first ';'
    const qsizetype semicolon = mask.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? mask : mask.left(semicolon);
}

bool maskUpperCases(const QString& mask)
{
    return maskChars(mask).contains(QLatin1Char('>'));
}

int maskLength(const QString& mask)
{
    int n = 0;
    for (QChar c : maskChars(mask))
        if (QStringLiteral("LlAaCc90#").contains(c))
            ++n;
    return n;
}

QVariant toVariant(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isText())
        return v.toString();
    if (v.isInt())
        return QVariant::fromValue<qlonglong>(v.toInt());
    if (v.isFloat())
        return v.toDouble();
    if (v.isDate())
        return v.toDate();
    if (v.isBool())
        return v.toBool();
    return {};
}

QString formatValue(const Value& v, const engine::FieldDef& def, const QString& format)
{
    if (v.isNull())
        return {};
    if (def.isNumeric() && v.isNumber()) {
        if (!format.isEmpty())
            return formatNumber(v.toDouble(), format);
        if (v.isInt())
            return QString::number(v.toInt());
        return formatNumber(v.toDouble(),
            def.decimals > 0 ? QStringLiteral("0.") + QString(def.decimals, QLatin1Char('0')) : QString());
    }
    if (def.type == 'D' && v.isDate())
        return app::formatDate(v.toDate(), format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
    if (def.type == 'L' && v.isBool())
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    QString text = v.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

TableModel::TableModel(engine::DataSource& source, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(source)
    , listener_(QStringLiteral("grid"), source.dataset())
    , columns_(std::move(columns))
    , rows_(std::make_unique<Rows>())
{
    listener_.onDataChange = [this](engine::DataSource&, int fieldIndex) { datasetChanged(fieldIndex); };
    reload();
}

TableModel::~TableModel() = default;

int TableModel::columnOfField(QStringView field) const
{
    for (size_t c = 0; c < columns_.size(); ++c)
        if (field.compare(columns_[c].field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

int TableModel::fieldIndexOf(int col) const
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || col < 0 || col >= columnCount())
        return -1;
    return ds->fieldIndex(columns_[static_cast<size_t>(col)].field);
}

void TableModel::setPickList(int col, std::vector<PickItem> items)
{
    columns_.at(static_cast<size_t>(col)).pickList = std::move(items);
}

void TableModel::setReadOnly(int col, bool readOnly)
{
    columns_.at(static_cast<size_t>(col)).readOnly = readOnly;
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {});
}

void TableModel::setFormats(int col, const QString& displayFormat, const QString& editFormat)
{
    GridColumn& c = columns_.at(static_cast<size_t>(col));
    c.displayFormat = displayFormat;
    c.editFormat = editFormat;
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), { Qt::DisplayRole, Qt::EditRole });
}

void TableModel::setTitle(int col, const QString& title)
{
    columns_.at(static_cast<size_t>(col)).title = title;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void TableModel::setBoldColumn(int col)
{
    if (col == boldColumn_)
        return;
    boldColumn_ = col;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TableModel::reload()
{
    if (busy_ > 0) {
        reloadPending_ = true;
        return;
    }
    reloadPending_ = false;
    changingRows_ = true;
    beginResetModel();
    rows_->clear();
    Dataset* ds = dataset();
    if (ds && ds->isOpen()) {
        try {
            rows_->marks = ds->recordMarks();
            rows_->index();
            rows_->insertRow = ds->state() == Dataset::State::Insert;
            rows_->currentMark = ds->state() == Dataset::State::Insert ? engine::Bookmark {} : ds->bookmark();
        } catch (const engine::EngineError& e) {
            rows_->clear();
            endResetModel();
            changingRows_ = false;
            emit operationFailed(platform::engineReason(e.message()));
            return;
        }
    }
    endResetModel();
    changingRows_ = false;
    const int row = rows_->insertRow ? rows_->storedCount() : rows_->rowOf(rows_->currentMark);
    if (row != currentRow_) {
        currentRow_ = row;
        emit currentRowChanged(row);
    } else if (row >= 0) {
        emit currentRowChanged(row); // the view lost its selection in the reset
    }
}

void TableModel::datasetChanged(int fieldIndex)
{
    if (busy_ > 0 && fieldIndex >= 0) {
        // an edit under way: only the current row's cells changed
        if (currentRow_ >= 0 && currentRow_ < rowCount())
            emit dataChanged(index(currentRow_, 0), index(currentRow_, columnCount() - 1));
        return;
    }
    followCursor();
    if (fieldIndex >= 0 && currentRow_ >= 0 && currentRow_ < rowCount())
        emit dataChanged(index(currentRow_, 0), index(currentRow_, columnCount() - 1));
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// Keeps the rows in step with what the dataset did: the row of a record
// being inserted comes and goes, a posted insert becomes a stored row, a
// deleted record loses its row, and the current row follows the cursor.
void TableModel::followCursor()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen()) {
        if (rowCount() > 0 || currentRow_ >= 0) {
            changingRows_ = true;
            beginResetModel();
            rows_->clear();
            endResetModel();
            changingRows_ = false;
            currentRow_ = -1;
            emit currentRowChanged(-1);
        }
        return;
    }
    const bool inserting = ds->state() == Dataset::State::Insert;
    const engine::Bookmark previous = rows_->currentMark;
    const engine::Bookmark now = inserting ? engine::Bookmark {} : ds->bookmark();

    if (rows_->insertRow && !inserting) {
        const int insertRow = rows_->storedCount();
        if (now.isValid() && rows_->rowOf(now) < 0) {
            // the insert was posted: its row now stands for the stored record
            rows_->marks.push_back(now);
            rows_->rowOfPosition.insert(now.position, insertRow);
            rows_->cache.emplace_back();
            rows_->insertRow = false;
            emit dataChanged(index(insertRow, 0), index(insertRow, columnCount() - 1));
        } else {
            changingRows_ = true;
            beginRemoveRows({}, insertRow, insertRow);
            rows_->insertRow = false;
            endRemoveRows();
            changingRows_ = false;
        }
    } else if (!rows_->insertRow && inserting) {
        const int insertRow = rows_->storedCount();
        changingRows_ = true;
        beginInsertRows({}, insertRow, insertRow);
        rows_->insertRow = true;
        endInsertRows();
        changingRows_ = false;
    }

    // a record deleted under the cursor: the cursor moved on and its record is gone
    if (previous.isValid() && !(now.isValid() && now.position == previous.position) && !inserting) {
        const int gone = rows_->rowOf(previous);
        if (gone >= 0 && ds->peekRecord(previous).empty()) {
            changingRows_ = true;
            beginRemoveRows({}, gone, gone);
            rows_->marks.erase(rows_->marks.begin() + gone);
            std::vector<std::vector<Value>> cache = std::move(rows_->cache);
            cache.erase(cache.begin() + gone);
            rows_->index();
            rows_->cache = std::move(cache);
            endRemoveRows();
            changingRows_ = false;
        }
    }

    rows_->currentMark = now;
    int row = inserting ? rows_->storedCount() : rows_->rowOf(now);
    if (!inserting && now.isValid() && row < 0) {
        // a record the rows do not know (another copy appended it, or the
        // table was rebuilt): read the rows again
        reload();
        return;
    }
    if (row >= 0 && row < static_cast<int>(rows_->cache.size()))
        rows_->cache[static_cast<size_t>(row)].clear(); // the current record may just have been written
    if (row != currentRow_) {
        currentRow_ = row;
        emit currentRowChanged(row);
    }
    scheduleCountCheck();
}

void TableModel::scheduleCountCheck()
{
    if (countCheckPending_)
        return;
    countCheckPending_ = true;
    QTimer::singleShot(0, this, [this] { checkCount(); });
}

void TableModel::checkCount()
{
    countCheckPending_ = false;
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || ds->state() != Dataset::State::Browse)
        return;
    try {
        if (ds->recordCount() != rows_->storedCount())
            reload();
    } catch (const engine::EngineError& e) {
        emit operationFailed(platform::engineReason(e.message()));
    }
}

bool TableModel::isCurrentEditedRow(int row) const
{
    Dataset* ds = dataset();
    return ds && ds->state() != Dataset::State::Browse && ds->state() != Dataset::State::Inactive && row == currentRow_;
}

Value TableModel::valueAt(int row, int fieldIndex) const
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || fieldIndex < 0)
        return {};
    if (isCurrentEditedRow(row))
        return ds->value(fieldIndex);
    if (row < 0 || row >= rows_->storedCount())
        return {};
    std::vector<Value>& cached = rows_->cache[static_cast<size_t>(row)];
    if (cached.empty()) {
        try {
            cached = ds->peekRecord(rows_->marks[static_cast<size_t>(row)]);
        } catch (const engine::EngineError&) {
            return {};
        }
        if (cached.empty())
            return {};
    }
    return fieldIndex < static_cast<int>(cached.size()) ? cached[static_cast<size_t>(fieldIndex)] : Value();
}

QString TableModel::cellText(int row, int col, bool forEdit) const
{
    const int fieldIndex = fieldIndexOf(col);
    if (fieldIndex < 0)
        return {};
    const GridColumn& c = column(col);
    const engine::FieldDef& def = dataset()->fieldDefs()[static_cast<size_t>(fieldIndex)];
    const Value v = valueAt(row, fieldIndex);
    QString format = forEdit ? c.editFormat : c.displayFormat;
    if (forEdit && format.isEmpty() && def.isNumeric())
        format.clear(); // the shortest text that reads back the same
    return formatValue(v, def, format);
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return rows_->storedCount() + (rows_->insertRow ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= rowCount())
        return {};
    const GridColumn& c = column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column(), false);
    case Qt::EditRole:
        return cellText(index.row(), index.column(), true);
    case FieldValueRole:
        return toVariant(valueAt(index.row(), fieldIndexOf(index.column())));
    case PickListRole: {
        QStringList texts;
        for (const PickItem& item : c.pickList)
            texts << item.text;
        return texts;
    }
    case EditMaskRole:
        return c.editMask;
    case MaxLengthRole: {
        const int fieldIndex = fieldIndexOf(index.column());
        int length = maskLength(c.editMask);
        if (fieldIndex >= 0) {
            const engine::FieldDef& def = dataset()->fieldDefs()[static_cast<size_t>(fieldIndex)];
            if (def.type == 'C' && (length == 0 || length > def.length))
                length = def.length;
        }
        return length;
    }
    case Qt::TextAlignmentRole: {
        if (c.alignment != 0)
            return c.alignment;
        const int fieldIndex = fieldIndexOf(index.column());
        const bool numeric = fieldIndex >= 0 && dataset()->fieldDefs()[static_cast<size_t>(fieldIndex)].isNumeric();
        return static_cast<int>((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Dataset* ds = dataset();
    if (!column(index.column()).readOnly && ds && ds->isOpen() && ds->canModify() && fieldIndexOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // the record indicator: the current record, and whether it is
        // being edited or added
        if (role != Qt::DisplayRole || section != currentRow_)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        Dataset* ds = dataset();
        const Dataset::State state = ds ? ds->state() : Dataset::State::Inactive;
        if (state == Dataset::State::Insert)
            return QStringLiteral("*");
        if (state == Dataset::State::Edit)
            return QStringLiteral("I");
        return QString(QChar(0x25B8));
    }
    if (section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return column(section).title;
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(section == boldColumn_);
        return font;
    }
    return {};
}

// Runs an operation on the dataset: a rule's Abort is silent, an engine
// failure is reported, and the rows catch up once the outermost operation
// (rules may start others) has ended.
bool TableModel::guarded(const std::function<void()>& operation)
{
    bool ok = true;
    QString failure;
    ++busy_;
    try {
        operation();
    } catch (const engine::Abort&) {
        ok = false;
    } catch (const engine::EngineError& e) {
        ok = false;
        failure = platform::engineReason(e.message());
    } catch (...) {
        --busy_;
        throw;
    }
    --busy_;
    if (busy_ == 0) {
        if (reloadPending_)
            reload();
        else
            followCursor();
    }
    if (!failure.isEmpty())
        emit operationFailed(failure);
    return ok;
}

bool TableModel::setCurrentRow(int row)
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || row < 0 || row >= rowCount())
        return false;
    if (row == currentRow_)
        return true;
    // an operation is under way (a rule is running), or the rows are being
    // changed (the view moves its own cursor then): the cursor stays
    if (busy_ > 0 || changingRows_)
        return false;
    if (rows_->insertRow && row == rows_->storedCount())
        return false; // the insert row is current as long as it exists
    const engine::Bookmark mark = rows_->marks[static_cast<size_t>(row)];
    return guarded([&] {
        if (ds->state() != Dataset::State::Browse)
            ds->post();
        // the post may have moved the rows (an insert gave its row a record)
        ds->gotoBookmark(mark);
    });
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (index.row() != currentRow_ && !setCurrentRow(index.row()))
        return false;
    const int fieldIndex = fieldIndexOf(index.column());
    if (fieldIndex < 0)
        return false;
    const GridColumn& c = column(index.column());
    const engine::FieldDef& def = dataset()->fieldDefs()[static_cast<size_t>(fieldIndex)];

    QString text = value.toString();
    for (const PickItem& item : c.pickList)
        if (text == item.text) {
            text = item.value;
            break;
        }
    Value v;
    if (def.isNumeric()) {
        if (!text.trimmed().isEmpty()) {
            const std::optional<double> number = parseNumber(text);
            if (!number) {
                emit operationFailed(text.trimmed() + kyo::tr(" is not a valid number"));
                return false;
            }
            v = def.decimals == 0 && std::floor(*number) == *number && std::abs(*number) < 1e15
                ? Value(static_cast<std::int64_t>(*number))
                : Value(*number);
        }
    } else if (def.type == 'D') {
        if (value.userType() == QMetaType::QDate)
            v = Value(value.toDate());
        else if (!text.trimmed().isEmpty()) {
            // typed as the grid shows it or with any separator; the order is the column's
            const QString order = c.displayFormat.isEmpty()
                ? (c.editFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : c.editFormat)
                : c.displayFormat;
            const QDate today = QDate::currentDate();
            const QDate date = app::parseShortDate(text, order, today);
            if (!date.isValid()) {
                emit operationFailed(
                    text.trimmed() + kyo::tr(" is not a valid date") + QStringLiteral("; ") + app::dateFormHint(order, today));
                return false;
            }
            v = Value(date);
        }
    } else if (def.type == 'L') {
        const QString t = engine::upperText(text.trimmed());
        if (!t.isEmpty())
            v = Value(t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("TRUE")
                || t == QLatin1String("1"));
    } else {
        if (maskUpperCases(c.editMask))
            text = engine::upperText(text);
        const int limit = data(index, MaxLengthRole).toInt();
        if (limit > 0 && text.size() > limit)
            text = text.left(limit);
        v = Value(text);
    }
    return guarded([&] { source_.setFieldValue(fieldIndex, v); });
}

bool TableModel::insertRecord()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return false;
    return guarded([&] { ds->insert(); });
}

bool TableModel::appendRecord()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return false;
    return guarded([&] { ds->append(); });
}

bool TableModel::editable() const
{
    for (int col = 0; col < columnCount(); ++col)
        if (flags(index(0, col)) & Qt::ItemIsEditable)
            return true;
    return false;
}

bool TableModel::deleteCurrentRecord()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || (currentRow_ < 0))
        return false;
    const bool ok = guarded([&] { ds->remove(); });
    return ok;
}

bool TableModel::postRecord()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return false;
    return guarded([&] { ds->post(); });
}

bool TableModel::cancelRecord()
{
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return false;
    return guarded([&] { ds->cancel(); });
}

} // namespace kyo::platform
