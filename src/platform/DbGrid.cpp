#include "platform/DbGrid.h"
#include "engine/TextCase.h"

#include "core/Dialogs.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace kyo::platform
{

namespace
{
const char* const kColumnProperty = "kyoGridColumn";
}

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new DbGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DbGrid::titleClicked);
}

void DbGrid::setTableModel(TableModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (!model)
        return;
    connect(model, &TableModel::currentRowChanged, this, &DbGrid::followModelRow);
    connect(model, &TableModel::operationFailed, this, [this](const QString& message) {
        commitRefused_ = true;
        if (dialogs_)
            dialogs_->error(message);
    });
    // While the model changes its rows the view moves its own cell cursor;
    // that is no move of the user's, and the dataset's record stays current.
    auto hold = [this] { syncing_ = true; };
    auto resync = [this] {
        syncing_ = false;
        followModelRow(model_->currentRow());
    };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(model, &QAbstractItemModel::modelReset, this, resync);
    connect(model, &QAbstractItemModel::rowsRemoved, this, resync);
    connect(model, &QAbstractItemModel::rowsInserted, this, resync);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DbGrid::currentCellChanged);
    fitColumns();
    followModelRow(model->currentRow());
}

void DbGrid::fitColumns()
{
    if (!model_)
        return;
    const QFontMetrics metrics(font());
    engine::Dataset* ds = model_->dataset();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const GridColumn& column = model_->column(c);
        int width = column.width;
        if (width <= 0) {
            int chars = column.title.size();
            const int fieldIndex = model_->fieldIndexOf(c);
            if (fieldIndex >= 0)
                chars = std::max(chars, std::min(ds->fieldDefs()[static_cast<size_t>(fieldIndex)].length, 30));
            width = metrics.horizontalAdvance(QLatin1Char('W')) * chars / 2
                + metrics.horizontalAdvance(QStringLiteral("0")) * chars / 2 + 12;
        }
        setColumnWidth(c, width);
    }
}

int DbGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DbGrid::followModelRow(int row)
{
    if (!model_)
        return;
    syncing_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        int col = currentColumn();
        if (col < 0)
            col = nextEditableColumn(-1) >= 0 ? nextEditableColumn(-1) : 0;
        const QModelIndex index = model_->index(row, col);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    syncing_ = false;
}

void DbGrid::currentCellChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (syncing_ || !model_ || !current.isValid() || model_->changingRows())
        return;
    if (previous.isValid() && current.row() == previous.row())
        return;
    if (current.row() == model_->currentRow())
        return;
    if (!model_->setCurrentRow(current.row())) {
        // the record could not be left: the cursor stays where the dataset is
        const int back = model_->currentRow();
        const int col = current.column();
        QMetaObject::invokeMethod(
            this,
            [this, back, col] {
                if (model_ && back >= 0 && back < model_->rowCount()) {
                    syncing_ = true;
                    selectionModel()->setCurrentIndex(model_->index(back, col), QItemSelectionModel::ClearAndSelect);
                    syncing_ = false;
                }
            },
            Qt::QueuedConnection);
    }
}

void DbGrid::focusColumn(int col)
{
    if (!model_ || col < 0 || col >= model_->columnCount())
        return;
    const int row = model_->currentRow();
    if (row < 0)
        return;
    syncing_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    scrollTo(model_->index(row, col));
}

int DbGrid::nextEditableColumn(int after) const
{
    if (!model_)
        return -1;
    for (int c = after + 1; c < model_->columnCount(); ++c)
        if (!model_->column(c).readOnly && !isColumnHidden(c))
            return c;
    return -1;
}

void DbGrid::advanceAfterEnter(int fromColumn)
{
    if (!model_)
        return;
    // a rule that moved the cell cursor elsewhere keeps it there
    if (currentColumn() != fromColumn)
        return;
    const int next = nextEditableColumn(fromColumn);
    if (next >= 0) {
        focusColumn(next);
        return;
    }
    if (!model_->postRecord())
        return;
    const int first = std::max(0, nextEditableColumn(-1));
    const int row = model_->currentRow();
    if (row + 1 < model_->rowCount() && model_->setCurrentRow(row + 1))
        focusColumn(first);
    else
        focusColumn(first);
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    if (!model_) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() != QAbstractItemView::EditingState) {
            const QModelIndex index = currentIndex();
            if (index.isValid() && (model_->flags(index) & Qt::ItemIsEditable))
                edit(index);
            else
                advanceAfterEnter(currentColumn());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (model_->dataset() && model_->dataset()->isOpen()
            && model_->dataset()->state() != engine::Dataset::State::Browse) {
            model_->cancelRecord();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (event->modifiers() == Qt::NoModifier) {
            model_->insertRecord();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Down on the last row begins a new row, as Insert does; what is
        // typed next goes there, never over the last row's values
        if (event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState
            && model_->dataset() && model_->dataset()->isOpen()
            && model_->dataset()->state() == engine::Dataset::State::Browse && model_->rowCount() > 0
            && model_->currentRow() == model_->rowCount() - 1 && model_->editable()) {
            const int column = std::max(0, currentColumn());
            if (model_->appendRecord())
                focusColumn(column);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            model_->deleteCurrentRecord();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (model_ && !currentIndex().isValid())
        followModelRow(model_->currentRow());
}

// ---- DbGridDelegate

DbGridDelegate::DbGridDelegate(DbGrid* grid)
    : QStyledItemDelegate(grid)
    , grid_(grid)
{
}

QWidget* DbGridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TableModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const GridColumn& column = model->column(index.column());
    QWidget* editor = nullptr;
    if (!column.pickList.empty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const PickItem& item : column.pickList)
            combo->addItem(item.text);
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        const int maxLength = index.data(TableModel::MaxLengthRole).toInt();
        if (maxLength > 0)
            line->setMaxLength(maxLength);
        if (index.data(TableModel::EditMaskRole).toString().contains(QLatin1Char('>'))) {
            QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString& text) {
                const QString upper = engine::upperText(text);
                if (upper != text) {
                    const int cursor = line->cursorPosition();
                    line->setText(upper);
                    line->setCursorPosition(cursor);
                }
            });
        }
        editor = line;
    }
    editor->setProperty(kColumnProperty, index.column());
    return editor;
}

void DbGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const auto* model = qobject_cast<const TableModel*>(index.model());
        int found = -1;
        if (model) {
            const GridColumn& column = model->column(index.column());
            for (size_t i = 0; i < column.pickList.size(); ++i)
                if (column.pickList[i].value == text) {
                    found = static_cast<int>(i);
                    break;
                }
        }
        if (found >= 0)
            combo->setCurrentIndex(found);
        else
            combo->setEditText(text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        line->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DbGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // an unchanged cell is no edit: no rule runs and the record stays as it is
    QString stored = text;
    if (const auto* tableModel = qobject_cast<const TableModel*>(model)) {
        for (const PickItem& item : tableModel->column(index.column()).pickList)
            if (item.text == text)
                stored = item.value;
    }
    if (stored == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}

void DbGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // a pick list in a narrow column shows its entries whole ("I - Income",
    // not "I…e"): the editor reaches over the next cells
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        const int needed = widest + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
        if (combo->width() < needed)
            combo->resize(needed, combo->height());
    }
}

bool DbGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    // an editor the grid let go of (its rows were rebuilt) commits nothing
    if (editor && event->type() == QEvent::FocusOut && !editor->isVisible())
        return false;
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape drops the whole row being edited, not only this cell's text:
        // the window asks about all its changes only when no row is in hand
        if (key->key() == Qt::Key_Escape && grid_->tableModel() && grid_->tableModel()->dataset()
            && grid_->tableModel()->dataset()->isOpen()
            && grid_->tableModel()->dataset()->state() != engine::Dataset::State::Browse) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            grid_->tableModel()->cancelRecord();
            return true;
        }
        // Tab goes on like Enter: a rule behind the commit may rebuild the
        // rows, and the view's own move to the next cell would start again
        // from the first column
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || tab) {
            const int column = editor->property(kColumnProperty).toInt();
            // the rules behind the commit may rebuild the rows, which closes
            // every editor of the grid
            const QPointer<QWidget> guard(editor);
            grid_->clearCommitRefused();
            emit commitData(editor);
            if (grid_->commitRefused() && guard && guard->isVisible()) {
                // a refused value keeps its cell: the user mends it there
                if (auto* line = qobject_cast<QLineEdit*>(editor))
                    line->selectAll();
                return true;
            }
            if (guard && guard->isVisible())
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            grid_->advanceAfterEnter(column);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace kyo::platform
