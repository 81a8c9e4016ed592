#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

class QWidget;

namespace kyo::test
{

// A portable program folder of its own for a test: the catalogs, help pages
// and the first-run seed of the built program folder, and a config home, so
// no test touches the build's Kyo.ini.
class ProgramFolder
{
public:
    ProgramFolder();
    QString path() const; // ends with '/'
    QString configHome() const; // for settings that cannot live in the program folder
    QString settingsFile() const { return path() + QStringLiteral("Kyo.ini"); }
    // Writes a Kyo.ini with these lines (CR LF joined), replacing the seed.
    void writeSettings(const QStringList& lines) const;
    QString readSettings() const;

private:
    QTemporaryDir dir_;
};

// Saves a picture of the window to build/screenshots/<name>.png.
bool saveScreenshot(QWidget* window, const QString& name);

// The smallest screen every window must fit, with room for a title bar.
inline constexpr int kScreenWidth = 1366;
inline constexpr int kScreenHeight = 768;
inline constexpr int kTitleBarHeight = 30;
inline constexpr int kBorderWidth = 4;
// The tallest client area a window may have.
inline constexpr int kTallestWindow = kScreenHeight - kTitleBarHeight - 2 * kBorderWidth;
// Before the application is made: an offscreen platform gets one screen of
// kScreenWidth x kScreenHeight.
void useSmallOffscreenScreen();

// Runs action on the next modal window once it is shown (a box or a dialog
// opened by the code under test), however late it comes.
void whenModalShown(std::function<void(QWidget* modal)> action);

} // namespace kyo::test

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
