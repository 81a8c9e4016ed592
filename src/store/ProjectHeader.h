#pragma once

#include "store/ProjectFiles.h"

#include <QDate>
#include <QString>
#include <array>

namespace kyo::engine {
class CodePage;
}

namespace kyo::store {

// Day numbers of the header count from 30 December 1899 (day 0).
int dayNumber(const QDate& date);
QDate dateOfDayNumber(int day);

// The project header KyoMem.ini, section Project: the project's settings and
// its users. Keys missing from the file take the defaults below.
struct ProjectHeader {
    QString title;                        // h_Proj
    bool closed = false;                  // h_Clos: no new vouchers until the period is opened again
    std::array<QString, 5> series;        // h_Cod0..h_Cod4: match code (1-3) and name (4-15)
    std::array<QString, 5> users;         // h_Pas1..h_Pas5
    QString preferences = QStringLiteral("TNLXma"); // h_Conf, always six letters
    QString currency;                     // h_Cur
    int workingDate = 0;                  // h_Date, a day number
    int budgetRateDate = 0;               // h_DBud, a day number
    QString projectCode;                  // h_Fosc
    int monthsPerPeriod = 0;              // h_Peri
    int setupState = 0;                   // h_Niew: 3 copied, 2 users to define, 1/0 ready

    // The defaults of a header without keys, given the day the program started.
    static ProjectHeader defaults(const QDate& today);
};

inline constexpr const char* kLegacyHeaderFile = "KYOMEM.MEM";

// Reads the header of a project folder (ending with '/'). A missing or
// unreadable file reads as the defaults.
ProjectHeader readHeader(const QString& folder, const QDate& today, const engine::CodePage* codePage = nullptr);

// Writes the header's keys in the header's order; keys the file holds
// besides them (the backup's BakPat and BakFil) keep their place. A value
// reads back exactly as written. The file is written beside the old one and
// renamed into place, so it is never half-written. Given asRead (the header
// as this copy read it), the file is read again under a lock the copies
// share and only the keys this copy changed since are written, so a change
// another copy made meanwhile stays. Returns false with errorMessage set when it cannot be written.
bool writeHeader(const QString& folder, const ProjectHeader& header, const engine::CodePage* codePage = nullptr,
                 QString* errorMessage = nullptr, const ProjectHeader* asRead = nullptr);

} // namespace kyo::store
