#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kyo::filter
{

// What a caller hands the filter builder: the target table's file (the
// table object's path(), e.g. the project's KyoVou.dbf, KyoAcc.dbf or the
// program folder's flat voucher table KyoV1u.dbf) and the current filter.
struct FilterRequest {
    QString tablePath;
    QString filter;
};

// Shows the filter builder modally; the new filter expression on OK (empty
// for none), nullopt on Cancel. The voucher browser and the report
// definition dialog take one of these, so their tests can script it.
using FilterEditor = std::function<std::optional<QString>(const FilterRequest&)>;

} // namespace kyo::filter
