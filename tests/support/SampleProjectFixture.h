#pragma once

#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kyo::test {

// A sample project "Demo" in a fresh folder, a Kyo.ini whose project list
// holds the given lines ("Name=folder"; "{demo}" stands for the sample's
// folder), and the objects an opening needs, answering through scripted
// dialogs. programFolder is the build's program folder (templates, catalogs).
struct SampleProjectFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    QString demo;  // the sample project's folder, ending with '/'

    SampleProjectFixture(const QString& programFolder, int vouchers = 200,
                         const QStringList& projectList = {QStringLiteral("Demo={demo}")})
    {
        demo = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = vouchers;
        sample::writeSampleProject(demo, options);
        app.programFolder = programFolder;
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Prjs]\r\n");
        for (QString line : projectList)
            ini.write(line.replace(QStringLiteral("{demo}"), demo).toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
    }
};

} // namespace kyo::test
