#include "GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace kyo::test
{

namespace
{

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

} // namespace

ProgramFolder::ProgramFolder()
{
    const QString built = QStringLiteral(KYO_PROGRAM_DIR);
    copyTree(built + QStringLiteral("locale/"), path() + QStringLiteral("locale/"));
    // The shipped seed without the sample project it lists and reopens:
    // each test sets up the projects it needs.
    QFile seed(built + QStringLiteral("kyo3.ini"));
    if (seed.open(QIODevice::ReadOnly)) {
        QByteArray text = seed.readAll();
        text.replace("sProj=Sample", "sProj=");
        const qsizetype sample = text.indexOf("Sample=");
        if (sample >= 0)
            text.truncate(sample);
        QFile copy(path() + QStringLiteral("kyo3.ini"));
        if (copy.open(QIODevice::WriteOnly))
            copy.write(text);
    }
    QDir().mkpath(configHome());
    // a portable copy, like the build's: the settings live in it
    QFile marker(path() + QStringLiteral("Kyo.portable"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("portable\n");
}

QString ProgramFolder::path() const
{
    return dir_.path() + QLatin1Char('/');
}

QString ProgramFolder::configHome() const
{
    return path() + QStringLiteral("config/");
}

void ProgramFolder::writeSettings(const QStringList& lines) const
{
    QFile::remove(path() + QStringLiteral("kyo3.ini"));
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

QString ProgramFolder::readSettings() const
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void useSmallOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString config = QDir::tempPath() + QStringLiteral("/kyo-offscreen-%1.json").arg(QCoreApplication::applicationPid());
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"Small\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

bool saveScreenshot(QWidget* window, const QString& name)
{
    // a window that does not fit the smallest screen is not finished
    if (window->isWindow()) {
        // the client area with a title bar and a border of a few pixels
        const QSize size = window->size() + QSize(2 * kBorderWidth, kTitleBarHeight + 2 * kBorderWidth);
        EXPECT_LE(size.width(), kScreenWidth) << name.toStdString() << " is too wide for the screen";
        EXPECT_LE(size.height(), kScreenHeight) << name.toStdString() << " is too tall for the screen: "
                                                << window->height();
        if (QScreen* screen = window->screen()) {
            EXPECT_EQ(screen->geometry().size(), QSize(kScreenWidth, kScreenHeight));
            // and where it stands it is on the screen, its title bar too
            if (window->isVisible()) {
                const QRect frame(window->geometry().topLeft() - QPoint(kBorderWidth, kTitleBarHeight), size);
                EXPECT_TRUE(screen->geometry().contains(frame.bottomRight()))
                    << name.toStdString() << " reaches past the screen: its frame ends at " << frame.right() << ", "
                    << frame.bottom();
            }
        }
    }
    const QString folder = QStringLiteral(KYO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return window->grab().save(folder + name + QStringLiteral(".png"));
}

void whenModalShown(std::function<void(QWidget* modal)> action)
{
    // Waits for the modal itself, however long a loaded machine takes to show
    // it. It acts only from inside the modal's own event loop: a dialog closed
    // while exec() is still showing it (a timer run by events processed during
    // the show) would leave exec() waiting on a hidden dialog for ever. A
    // modal that runs no loop of its own is acted on after a few ticks.
    // A file dialog reads its folder on a thread of its own and may turn an
    // accept down until it has: one still open a while after the action gets
    // the action again.
    const int startLevel = QThread::currentThread()->loopLevel();
    auto* timer = new QTimer;
    timer->setInterval(10);
    struct State {
        int seen = 0;
        bool didAct = false;
        QPointer<QWidget> acted;
        int since = 0;
        int activating = 0;
    };
    auto state = std::make_shared<State>();
    QObject::connect(timer, &QTimer::timeout, [timer, startLevel, state, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (state->didAct) {
            if (!state->acted || modal != state->acted || !modal->isVisible()) {
                timer->stop();
                timer->deleteLater();
            } else if (++state->since >= 20) {
                state->since = 0;
                action(modal);
            }
            return;
        }
        if (!modal || !modal->isVisible()) {
            state->seen = 0;
            return;
        }
        if (QThread::currentThread()->loopLevel() <= startLevel && ++state->seen < 20)
            return;
        // focus, and the rules that run when a control is left, move only in
        // the active window: a loaded machine may activate the modal late (a
        // file dialog is left to its own ways: it is driven by its path)
        if (!qobject_cast<QFileDialog*>(modal) && !modal->isActiveWindow() && state->activating < 200) {
            if (state->activating++ == 0)
                modal->activateWindow();
            return;
        }
        if (qobject_cast<QFileDialog*>(modal)) {
            state->didAct = true;
            state->acted = modal;
            // it ends with the dialog, also when the test ends before the next tick
            timer->setParent(modal);
        } else {
            timer->stop();
            timer->deleteLater();
        }
        action(modal);
    });
    timer->start();
}

} // namespace kyo::test
