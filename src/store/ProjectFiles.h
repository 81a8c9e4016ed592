#pragma once

#include "engine/Folder.h"

#include <QString>
#include <array>

namespace kyo::store {

// The files of a project folder, in their fixed order: other parts of the
// program name them by number (1 to 9), so the order never changes. A
// folder is a project when files 1 to 7 and the header exist.
inline constexpr std::array<const char*, 9> kProjectFiles = {
    "KyoVou.dbf", // 1 current (open-period) vouchers
    "KyoAcc.dbf", // 2 accounts of all five series
    "KyoCur.dbf", // 3 currencies and dated rates
    "KyoVpr.dbf", // 4 vouchers waiting to be printed
    "KyoPyr.dbf", // 5 payers/payees and standard descriptions
    "KyoVob.dbf", // 6 archived vouchers of closed periods
    "KyoPre.dbf", // 7 predefined reports
    "KyoMem.ini", // 8 project header
    "KyoImp.dbf", // 9 import history
};

inline constexpr int kProjectFileCount = static_cast<int>(kProjectFiles.size());
// Files 1 to kRequiredTables must exist in a project folder.
inline constexpr int kRequiredTables = 7;

namespace ProjectFile {
enum : int { Vouchers = 1, Accounts, Currencies, PrintQueue, Payers, Archive, PredefinedReports, Header, ImportHistory };
}

// The name of entry number (1-based); empty outside 1 to 9.
inline QString projectFileName(int number)
{
    if (number < 1 || number > kProjectFileCount)
        return {};
    return QString::fromLatin1(kProjectFiles[static_cast<size_t>(number - 1)]);
}

// File number of the project in folder, found without regard to letter case.
inline QString projectFile(const engine::Folder& folder, int number)
{
    return folder.file(projectFileName(number));
}

// The field dictionary and the templates live in the program folder only.
inline constexpr const char* kDictionaryFile = "KyoDic.dbf";
inline constexpr const char* kHeaderFile = "KyoMem.ini";
inline constexpr const char* kHeaderSection = "Project";

} // namespace kyo::store
