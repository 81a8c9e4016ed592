#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "engine/Value.h"

namespace kyo::engine
{
class Query;
}

namespace kyo::vouchers
{

// The Table view's model over the browse query: a row is a position of
// the query's result, read through peekRecord only when the view paints
// it, so a million vouchers cost the grid nothing until they are shown and
// nothing per row is held beyond the few rows on the screen.
class VoucherGridModel : public QAbstractTableModel
{
public:
    VoucherGridModel(engine::Query& query, QObject* parent = nullptr);

    void setTitles(const QStringList& titles);
    void setBoldColumn(int column);
    void setDateFormat(const QString& pattern) { dateFormat_ = pattern; }
    // After the query was opened again.
    void reload();
    // The row of the query's current record, -1 when none.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<engine::Value>& rowValues(int row) const;

    engine::Query& query_;
    QStringList titles_;
    int boldColumn_ = 0;
    QString dateFormat_;
    int rows_ = 0;
    mutable std::map<int, std::vector<engine::Value>> cache_; // the rows painted lately
};

} // namespace kyo::vouchers
