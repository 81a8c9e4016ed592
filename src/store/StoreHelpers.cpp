#include "store/StoreHelpers.h"

#include "engine/EngineError.h"
#include "engine/Table.h"
#include "core/Dialogs.h"

namespace kyo::store
{

QString PadRight(const QString& text, int width)
{
    if (width <= 0)
        return {};
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

QString NextVoucherNumber(int highest)
{
    constexpr int kNumbers = 100000;
    const int next = ((highest % kNumbers + kNumbers) % kNumbers + 1) % kNumbers;
    return QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
}

int voucherNumberValue(const QString& number)
{
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool PackTable(engine::Table& table)
{
    const bool wasExclusive = table.exclusive();
    table.close();
    table.setExclusive(true);
    auto restore = [&] {
        table.close();
        table.setExclusive(wasExclusive);
    };
    try {
        table.open();
    } catch (const engine::EngineError&) {
        // another holder has the table: the deleted records stay until later
        restore();
        return false;
    }
    try {
        table.pack();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

std::optional<QString> BrowseForFolder(platform::Dialogs& dialogs, const QString& title, const QString& folder)
{
    return dialogs.chooseFolder({ title, folder });
}

} // namespace kyo::store
