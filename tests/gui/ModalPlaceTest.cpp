// A window made afresh for each request (a message, a file or folder
// choice, a typed text, a report's preview, the printer set-up) is asked for
// again while it is up: the same request opens no second window inside the
// first and comes back at once with the answer that does nothing, the
// window the user has open stays and ends as the user ends it; another
// message is still shown above it.
#include "GuiTestSupport.h"

#include "core/AppState.h"
#include "platform/PrinterSetup.h"
#include "platform/QtDialogs.h"
#include "reportengine/PreparedReport.h"
#include "reports/QtReportOutput.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

// The modal windows on the screen now.
int modalsShown()
{
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<QDialog*>(w) && w->isVisible() && w->isModal() ? 1 : 0;
    return shown;
}

platform::MessageRequest question(const QString& text)
{
    platform::MessageRequest request;
    request.kind = platform::MessageKind::Confirmation;
    request.text = text;
    request.buttons = platform::Buttons::YesNo;
    return request;
}

template <typename Request>
Request titled(const QString& title)
{
    Request request;
    request.title = title;
    return request;
}

struct Place {
    const char* name;
    // asks the place for its window; true when that request did anything
    std::function<bool()> ask;
};

} // namespace

TEST(ModalPlace, TheSameRequestAskedWhileItsWindowIsUpOpensNoSecond)
{
    QWidget main;
    main.show();
    platform::QtDialogs dialogs(&main);
    app::AppState app;
    reports::QtReportOutput output(app, dialogs, &main);
    reportengine::Report report;
    reportengine::PreparedReport prepared = reportengine::Prepare(report);
    const QString printer = QStringLiteral("the printer chosen before");

    const Place places[] = {
        { "message", [&] { return dialogs.message(question(QStringLiteral("Abandon all changes?"))) == platform::Answer::Yes; } },
        { "save", [&] { return dialogs.saveFile(titled<platform::FileRequest>(QStringLiteral("Save as PDF"))).has_value(); } },
        { "open", [&] { return dialogs.openFile(titled<platform::FileRequest>(QStringLiteral("Open"))).has_value(); } },
        { "folder", [&] { return dialogs.chooseFolder(titled<platform::FolderRequest>(QStringLiteral("Source folder"))).has_value(); } },
        { "text", [&] { return dialogs.promptText(titled<platform::TextRequest>(QStringLiteral("Rename"))).has_value(); } },
        { "preview", [&] { return output.deliver(report, prepared, QStringLiteral("Preview"), 1); } },
        { "printer", [&] { return platform::runPrinterSetup(&main, printer) != printer; } },
    };
    for (const Place& place : places) {
        bool opened = false;
        bool inner = true;
        bool stillOpen = false;
        // a second window opened inside the first is counted and closed by
        // its own loop, so the test ends either way
        int secondWindows = 0;
        QPointer<QWidget> first;
        QTimer second;
        second.setSingleShot(true);
        second.setInterval(0);
        QObject::connect(&second, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != first) {
                ++secondWindows;
                static_cast<QDialog*>(modal)->reject();
            }
        });
        test::whenModalShown([&](QWidget* modal) {
            if (opened) {
                // a file dialog still open a while after is handed over again
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            opened = true;
            first = modal;
            second.start();
            inner = place.ask();
            stillOpen = modal->isVisible();
            static_cast<QDialog*>(modal)->reject();
        });
        place.ask();
        ASSERT_TRUE(opened) << place.name << ": no window opened";
        // the preview reports itself shown: it is, in front
        if (QLatin1String(place.name) != QLatin1String("preview")) {
            EXPECT_FALSE(inner) << place.name << ": the second request did something";
        }
        EXPECT_EQ(secondWindows, 0) << place.name << ": a second window opened inside the first";
        EXPECT_TRUE(stillOpen) << place.name << ": the second request closed the window";
        EXPECT_EQ(modalsShown(), 0) << place.name;
    }
}

TEST(ModalPlace, AnotherMessageIsShownAboveTheBoxThatIsUp)
{
    QWidget main;
    main.show();
    platform::QtDialogs dialogs(&main);
    QString innerText;
    test::whenModalShown([&](QWidget* outer) {
        test::whenModalShown([&](QWidget* inner) {
            innerText = static_cast<QMessageBox*>(inner)->text();
            static_cast<QDialog*>(inner)->reject();
        });
        dialogs.error(QStringLiteral("The settings could not be written"));
        static_cast<QDialog*>(outer)->reject();
    });
    dialogs.message(question(QStringLiteral("Abandon all changes?")));
    EXPECT_EQ(innerText, QStringLiteral("The settings could not be written"));
    EXPECT_EQ(modalsShown(), 0);
}
