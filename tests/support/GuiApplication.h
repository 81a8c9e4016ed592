#pragma once

#include <QGuiApplication>

namespace kyo::test {

// The one application object of a test program that lays out or paints
// text (fonts, PDF and printer output) without windows. Tests call this
// rather than making their own, so a program that runs all its tests in
// one process still has one application, made once and ended once; a
// window test's own application serves as well.
inline void guiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = { arg0, nullptr };
    static QGuiApplication app(argc, argv);
}

} // namespace kyo::test
