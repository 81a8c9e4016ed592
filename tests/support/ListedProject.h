#pragma once

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "currency/Currencies.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace kyo::test {

// The pieces a fixture needs to open a project as the program does: a
// Kyo.ini in root whose list holds the one project, the application state
// of the build's program folder, and the currencies loaded at opening.
inline void listProject(app::AppState& app, const QString& root, const QString& name, const QString& folder,
                        const QDate& today)
{
    app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    app.settingsFile = root + QStringLiteral("/Kyo.ini");
    app.today = today;
    app.dateFormats = app::deriveDateFormats(QStringLiteral("dd/MM/yyyy"));
    QFile ini(app.settingsFile);
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("[Prjs]\r\n") + name.toUtf8() + '=' + folder.toUtf8() + "\r\n");
}

inline std::unique_ptr<currency::Currencies> currenciesLoadedAtOpening(store::TDM1& dm, store::ProjectSession& session)
{
    auto currencies = std::make_unique<currency::Currencies>(dm.TblCur, session.header.currency);
    session.hooks.loadCurrencies = [list = currencies.get()] {
        list->LoadCurList();
        return list->StartDate;
    };
    return currencies;
}

// Opens the listed project by a user already logged in; the boxes of the
// opening are accepted and forgotten.
inline bool openLoggedIn(app::AppState& app, store::ProjectSession& session, platform::ScriptedDialogs& dialogs,
                         const QString& name)
{
    app.projectName = name;
    app.userLevel = 14;
    dialogs.acceptPlainBoxes(true);
    const bool opened = session.OpenProject();
    EXPECT_TRUE(opened) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    dialogs.clear();
    dialogs.acceptPlainBoxes(false);
    return opened;
}

} // namespace kyo::test
