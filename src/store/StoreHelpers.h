#pragma once

#include <QString>
#include <optional>

namespace kyo::engine
{
class Table;
}
namespace kyo::platform
{
class Dialogs;
}

namespace kyo::store
{

// The text followed by spaces, cut to exactly width characters.
QString PadRight(const QString& text, int width);

// The five-digit number, with leading zeros, that follows the highest voucher
// number n: "00001" after 0, "00042" after 41, "00000" after 99999 (voucher
// numbers count modulo 100000).
QString NextVoucherNumber(int highest);

// A voucher number read as a number; 0 for a text that is not one.
int voucherNumberValue(const QString& number);

// Removes the deleted records of a dBase table: closes it, opens it
// exclusively, packs and closes it again. Returns false, without an error,
// when another holder keeps the exclusive open from succeeding.
bool PackTable(engine::Table& table);

// The folder picker, with the folder preselected: the chosen folder (ending
// with '/'), or nullopt when cancelled.
std::optional<QString> BrowseForFolder(platform::Dialogs& dialogs, const QString& title, const QString& folder);

} // namespace kyo::store
