#pragma once

#include "core/AppState.h"
#include "core/ConsoleDialogs.h"
#include "currency/Currencies.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace kyo::app {

// A project opened for a window-less command through the opening the
// windows use (ProjectSession): the caller's login is checked against the
// header as it stands, then the unfinished operations of copies that died
// are finished or undone, then come the folder check, the header, the damage
// check, binding, the voucher numbers, the series, the account trees, the
// login, the currencies and the period. It only reads: a new project or one
// without users is refused, no question is answered yes, and the header is
// not written. The user's settings stay as they are (the opening reads the
// project from a project list of its own).
class TerminalProject {
public:
    explicit TerminalProject(const QString& programFolder);
    ~TerminalProject();
    TerminalProject(const TerminalProject&) = delete;
    TerminalProject& operator=(const TerminalProject&) = delete;

    // Empty when the project is open and the user logged in (what
    // finishing other copies' operations did is then said on standard
    // error); else the one-line reason, and nothing of the project was
    // changed when it was the login.
    QString open(const QString& folder, const QString& user, const QString& password);
    void close();

    // The first message the opening or a later step gave, on one line.
    QString firstMessage() const;


    // The definition stored under a predefined report's letter; nullopt with
    // the reason in error when there is none or it cannot be read.
    std::optional<QString> predefinedDefinition(QChar letter, QString& error);

    AppState app;
    platform::ConsoleDialogs dialogs{true};
    store::TDM1 dm;
    store::ProjectSession session;
    currency::Currencies currencies;
    // what finishing the operations other copies left unfinished did
    QStringList recovered;

private:
    // Says on standard error what finishing other copies' operations did.
    void tellRecovered() const;
    QTemporaryDir settings_;
};

} // namespace kyo::app
