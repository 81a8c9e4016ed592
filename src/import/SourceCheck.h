#pragma once

#include "import/ImportSettings.h"

#include <QString>
#include <vector>

namespace kyo::import
{

// What the source check found of a source folder.
struct SourceInfo {
    // 0 the source passes; 1 not a project folder; 2 the target's own
    // folder; 3 its voucher table cannot be read.
    int code = 0;
    QString folder; // with a trailing separator
    int first = 0; // the source's first and last voucher numbers
    int last = 0;
    int next = 0; // the first number not yet imported
    QString project; // h_Fosc of the source's header
    bool passed() const { return code == 0; }
    // Whether some voucher has not been imported yet.
    bool hasNew() const { return passed() && next <= last && last > 0; }
};

// Checks a source folder against the target folder and the import history
// (the session's sourcePasses). Opens nothing for writing.
SourceInfo checkSource(const QString& source, const QString& targetFolder, const std::vector<ImportSettings>& history);

// The message of a failed check, translated; empty when it passed.
QString sourceMessage(const SourceInfo& info);

// Five digits with leading zeros.
QString numberText(int number);
int numberOf(const QString& text);

// The warning of a run whose start is not the first number not yet
// imported; empty when it is.
QString rangeWarning(int start, int end, int next);

} // namespace kyo::import
