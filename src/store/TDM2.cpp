#include "store/TDM2.h"

#include "engine/EngineError.h"

namespace kyo::store
{

TDM2::TDM2() = default;

engine::Query& TDM2::accountQuery(int series)
{
    switch (series) {
    case 0:
        return QryAc0;
    case 1:
        return QryAc1;
    case 2:
        return QryAc2;
    case 3:
        return QryAc3;
    case 4:
        return QryAc4;
    }
    throw engine::EngineError(QStringLiteral("there is no account series %1").arg(series));
}

engine::DataSource& TDM2::accountSource(int series)
{
    switch (series) {
    case 0:
        return dsQAc0;
    case 1:
        return dsQAc1;
    case 2:
        return dsQAc2;
    case 3:
        return dsQAc3;
    case 4:
        return dsQAc4;
    }
    throw engine::EngineError(QStringLiteral("there is no account series %1").arg(series));
}

void TDM2::closeAll()
{
    for (int s = 0; s < 5; ++s)
        accountQuery(s).close();
}

} // namespace kyo::store
