// Start-up time of KYO: from exec of a fresh process to the first paint of
// the main window, the start sequence included. Runs itself as the child
// program several times on a copy of the program folder and prints the
// figures.
//   kyo_startup_bench [runs]      (QT_QPA_PLATFORM defaults to offscreen)
#include "app/GuiShell.h"
#include "app/TFrmAll.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QElapsedTimer& clock)
        : clock_(clock)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::printf("shown %.1f\n", clock_.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("TFrmAll"))
                        w->close();
            });
        }
        return false;
    }

private:
    QElapsedTimer& clock_;
    bool done_ = false;
};

int child(int argc, char** argv, const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    kyo::app::GuiShell shell(folder, folder + QStringLiteral("config/"));
    FirstPaint paint(clock);
    shell.mainWindow().installEventFilter(&paint);
    shell.show();
    return QApplication::exec();
}

void copyProgramFolder(const QString& from, const QString& to)
{
    QDirIterator it(from + QStringLiteral("locale"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
    QFile::copy(from + QStringLiteral("kyo3.ini"), to + QStringLiteral("kyo3.ini"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    copyProgramFolder(programFolder, folder);

    std::vector<double> total;
    std::vector<double> inProcess;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), folder });
        double shownAt = -1;
        while (process.waitForReadyRead(10000)) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("shown "))) {
                shownAt = clock.nsecsElapsed() / 1e6;
                inProcess.push_back(line.mid(6).toDouble());
                break;
            }
        }
        process.waitForFinished(10000);
        if (shownAt < 0) {
            std::fprintf(stderr, "run %d: the main window never showed\n", i + 1);
            return 1;
        }
        total.push_back(shownAt);
    }
    auto report = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%-34s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, values.front(),
            values[values.size() / 2], values.back());
    };
    std::printf("KYO start-up, %d runs, platform %s\n", runs, qgetenv("QT_QPA_PLATFORM").constData());
    report("exec to first paint of TFrmAll", total);
    report("main() to first paint", inProcess);
    return 0;
}
