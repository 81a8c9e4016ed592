#pragma once

#include <QString>

namespace kyo::app {

// kyo --backup FOLDER [ARCHIVE]: backs the project of FOLDER up into
// ARCHIVE, or, without one, under the next proposed name in the folder of
// the last backup. The same checks and the same archive as the Backup
// command; no login (whoever can read the folder can copy it).
int backupOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& folder,
                     const QString& archive);

// kyo --restore ARCHIVE FOLDER: restores the backup into FOLDER (created
// when missing), lists the project and leaves its login to its opening. A
// folder another copy of KYO has open is refused.
int restoreOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& archive,
                      const QString& folder);

} // namespace kyo::app
