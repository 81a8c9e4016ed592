// How long opening a project takes, for a small and a very large voucher
// archive: the numbering check reads only the first and last records, so the
// two should cost the same.
#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace kyo;

namespace {

double openSeconds(const QString& root, const QString& programFolder, int vouchers)
{
    const QString project = root + QStringLiteral("/p%1/").arg(vouchers);
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    sample::writeSampleProject(project, options);
    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root + QStringLiteral("/Kyo%1.ini").arg(vouchers);
    app.today = QDate::currentDate();
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return -1;
    ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        app.projectName = QStringLiteral("Bench");
        app.userLevel = 14;  // already logged in: the login's own time is measured elsewhere
        QElapsedTimer timer;
        timer.start();
        if (!session.OpenProject())
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        session.CloseProject();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QTemporaryDir root;
    const double small = openSeconds(root.path(), programFolder, 100);
    const double large = openSeconds(root.path(), programFolder, 1000000);
    std::printf("OpenProject, 100 vouchers:        %8.4f s\n", small);
    std::printf("OpenProject, 1,000,000 vouchers:  %8.4f s\n", large);
    std::printf("ratio %.2f (goal: about 1)  %s\n", large / small, large < small * 2 + 0.01 ? "PASS" : "MISS");
    return 0;
}
