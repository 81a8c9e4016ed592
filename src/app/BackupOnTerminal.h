#pragma once

#include <QString>

namespace kyo::app {

// kyo --backup FOLDER [ARCHIVE] [--replace]: backs the project of FOLDER up
// into ARCHIVE, or, without one, under the next proposed name that is new in
// the folder of the last backup. The same checks and the same archive as the
// Backup command; no login (whoever can read the folder can copy it). An
// existing ARCHIVE is replaced only with replace.
int backupOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& folder,
                     const QString& archive, bool replace = false);

// kyo --restore ARCHIVE FOLDER [--replace]: restores the backup into FOLDER
// (created when missing), lists the project and leaves its login to its
// opening. A folder another copy of KYO has open is refused, and one that
// holds a project already unless replace is given.
int restoreOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& archive,
                      const QString& folder, bool replace = false);

} // namespace kyo::app
