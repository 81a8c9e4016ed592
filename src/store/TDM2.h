#pragma once

#include "engine/Dataset.h"
#include "engine/Query.h"

namespace kyo::store
{

// The second data module, created last at start: the account lists of the
// five series that voucher entry offers.
class TDM2
{
public:
    TDM2();
    TDM2(const TDM2&) = delete;
    TDM2& operator=(const TDM2&) = delete;

    engine::Query QryAc0 { QStringLiteral("QryAc0") };
    engine::Query QryAc1 { QStringLiteral("QryAc1") };
    engine::Query QryAc2 { QStringLiteral("QryAc2") };
    engine::Query QryAc3 { QStringLiteral("QryAc3") };
    engine::Query QryAc4 { QStringLiteral("QryAc4") };

    engine::DataSource dsQAc0 { QStringLiteral("dsQAc0"), &QryAc0 };
    engine::DataSource dsQAc1 { QStringLiteral("dsQAc1"), &QryAc1 };
    engine::DataSource dsQAc2 { QStringLiteral("dsQAc2"), &QryAc2 };
    engine::DataSource dsQAc3 { QStringLiteral("dsQAc3"), &QryAc3 };
    engine::DataSource dsQAc4 { QStringLiteral("dsQAc4"), &QryAc4 };

    // The account list query and its data source of a series 0 to 4.
    engine::Query& accountQuery(int series);
    engine::DataSource& accountSource(int series);

    void closeAll();
};

} // namespace kyo::store
