#include "vouchers/VoucherGrid.h"

#include "core/DateFormats.h"
#include "engine/Query.h"
#include "core/NumberFormat.h"
#include "store/TableLayouts.h"

#include <QFont>

namespace kyo::vouchers
{

namespace
{
// enough for any screen of rows; dropped whole when full
constexpr size_t kCachedRows = 256;
} // namespace

VoucherGridModel::VoucherGridModel(engine::Query& query, QObject* parent)
    : QAbstractTableModel(parent)
    , query_(query)
{
}

void VoucherGridModel::setTitles(const QStringList& titles)
{
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void VoucherGridModel::setBoldColumn(int column)
{
    boldColumn_ = column;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void VoucherGridModel::reload()
{
    beginResetModel();
    cache_.clear();
    rows_ = query_.isOpen() ? query_.recordCount() : 0;
    endResetModel();
}

int VoucherGridModel::currentRow() const
{
    return query_.isOpen() ? query_.recordNumber() - 1 : -1;
}

int VoucherGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int VoucherGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : store::VoucherField::Count;
}

const std::vector<engine::Value>& VoucherGridModel::rowValues(int row) const
{
    auto it = cache_.find(row);
    if (it != cache_.end())
        return it->second;
    if (cache_.size() >= kCachedRows)
        cache_.clear();
    std::vector<engine::Value> values;
    if (query_.isOpen())
        values = query_.peekRecord(engine::Bookmark {row});
    return cache_.emplace(row, std::move(values)).first->second;
}

QVariant VoucherGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool number = column == store::VoucherField::VOUAMT || column == store::VoucherField::VOUUSR;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole)
        return {};
    const std::vector<engine::Value>& values = rowValues(index.row());
    if (column >= static_cast<int>(values.size()) || values[static_cast<size_t>(column)].isNull())
        return QString();
    const engine::Value& v = values[static_cast<size_t>(column)];
    switch (column) {
    case store::VoucherField::VOUAMT:
        return platform::formatNumber(v.toDouble(), QStringLiteral("#,##.00"));
    case store::VoucherField::VOUDAT:
    case store::VoucherField::VOUVAL:
        return app::formatDate(v.toDate(), dateFormat_).trimmed();
    default:
        return v.toString().trimmed();
    }
}

QVariant VoucherGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section < titles_.size() ? titles_.at(section) : QString();
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(section == boldColumn_);
        return font;
    }
    return {};
}

} // namespace kyo::vouchers
