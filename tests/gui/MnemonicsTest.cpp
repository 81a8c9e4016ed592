// Every top-level menu, every item of a menu and every button of a window
// has an access key of its own, in every language: Alt and the letter reach
// exactly one thing.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "core/Translation.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/PreviewWindow.h"
#include "reportengine/Layout.h"
#include "share/TFrmShr.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <cstdio>
#include <map>

using namespace kyo;

namespace
{

// The access key of a caption: the letter after a single "&", upper-cased;
// a null character when it has none.
QChar accessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toUpper();
    }
    return {};
}

// Captions that carry no access key by design: the window's default and
// escape buttons answer Enter and Escape, and symbols are no words.
bool needsNoKey(const QAbstractButton* button)
{
    const QString text = button->text();
    bool letter = false;
    for (QChar c : text)
        letter = letter || c.isLetter();
    if (!letter || text.size() == 1)
        return true;
    if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault())
        return true;
    const QString plain = QString(text).remove(QLatin1Char('&'));
    for (const char* exempt : { "OK", "Cancel", "Close" })
        if (plain == kyo::tr(exempt) || plain == kyo::trHelper(exempt))
            return true;
    return false;
}

// What of a window's buttons share a key or lack one.
QStringList keyFaults(QWidget* window)
{
    QStringList faults;
    std::map<QChar, QString> taken;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || b->text().isEmpty())
            continue;
        const QChar key = accessKey(b->text());
        if (key.isNull()) {
            if (!needsNoKey(b))
                faults << b->objectName() + QStringLiteral(" \"") + b->text() + QStringLiteral("\" has no key");
            continue;
        }
        const auto [at, fresh] = taken.emplace(key, b->objectName() + QStringLiteral(" \"") + b->text() + QLatin1Char('"'));
        if (!fresh)
            faults << at->second + QStringLiteral(" and ") + b->objectName() + QStringLiteral(" \"") + b->text()
                    + QStringLiteral("\" share ") + key;
    }
    return faults;
}

QStringList menuFaults(const QString& where, const QList<QAction*>& actions)
{
    QStringList faults;
    std::map<QChar, QString> taken;
    for (QAction* a : actions) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        const QChar key = accessKey(a->text());
        if (key.isNull()) {
            faults << where + QStringLiteral(": \"") + a->text() + QStringLiteral("\" has no key");
        } else if (const auto [at, fresh] = taken.emplace(key, a->text()); !fresh) {
            faults << where + QStringLiteral(": \"") + at->second + QStringLiteral("\" and \"") + a->text()
                    + QStringLiteral("\" share ") + key;
        }
        if (QMenu* sub = a->menu())
            faults << menuFaults(where + QStringLiteral(" > ") + a->text(), sub->actions());
    }
    return faults;
}

} // namespace

TEST(Mnemonics, EveryMenuAndEveryWindowButtonHasADistinctAccessKeyInEveryLanguage)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    app::TFrmAll& main = shell.mainWindow();
    std::vector<QWidget*> windows;
    for (QWidget* w : main.findChildren<QWidget*>())
        if (w->isWindow() && w->objectName().startsWith(QLatin1String("TFrm")))
            windows.push_back(w);
    ASSERT_GE(windows.size(), 14u);
    for (const char* language : { "EN", "DE" }) {
        ASSERT_TRUE(translation::selectLanguage(folder.path(), QString::fromLatin1(language)));
        const QStringList menus = menuFaults(QStringLiteral("menu bar"), main.menuBar()->actions());
        EXPECT_TRUE(menus.isEmpty()) << language << ": " << menus.join(QStringLiteral("; ")).toStdString();
        for (QWidget* w : windows) {
            if (qEnvironmentVariableIsSet("KYO_DUMP_KEYS")) {
                QStringList all;
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (b->window() == w && !b->text().isEmpty())
                        all << b->text();
                std::printf("%s %s: %s\n", language, qPrintable(w->objectName()), qPrintable(all.join(QStringLiteral(" | "))));
            }
            const QStringList faults = keyFaults(w);
            EXPECT_TRUE(faults.isEmpty()) << language << " " << w->objectName().toStdString() << ": "
                                          << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
    translation::selectLanguage(folder.path(), QStringLiteral("EN"));
}

// The windows made only when asked for (the preview of a report, the share
// check of the projects list) are made in each language and checked alike.
TEST(Mnemonics, WindowsMadeOnDemandHaveDistinctAccessKeysInEveryLanguage)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    reportengine::Report report;
    reportengine::PreparedReport prepared = reportengine::Prepare(report);
    for (const char* language : { "EN", "DE" }) {
        ASSERT_TRUE(translation::selectLanguage(folder.path(), QString::fromLatin1(language)));
        reportengine::PreviewWindow preview(prepared, { shell.dialogs(), {} });
        share::TFrmShr check(folder.path());
        for (QWidget* w : std::initializer_list<QWidget*> { &preview, &check }) {
            ASSERT_FALSE(w->findChildren<QAbstractButton*>().isEmpty()) << w->objectName().toStdString();
            const QStringList faults = keyFaults(w);
            EXPECT_TRUE(faults.isEmpty()) << language << " " << w->objectName().toStdString() << ": "
                                          << faults.join(QStringLiteral("; ")).toStdString();
        }
    }
    translation::selectLanguage(folder.path(), QStringLiteral("EN"));
}
