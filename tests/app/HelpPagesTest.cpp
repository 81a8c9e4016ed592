// Every help context of the program has its own page in every language the
// help is written in, the pages link only to pages that exist, and no page
// stands without a context.
#include "core/HelpContexts.h"
#include "core/StartSequence.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(HelpPages, EveryContextHasItsPageInEveryLanguage)
{
    const QDir help(QStringLiteral(KYO_SOURCE_DIR "/help"));
    const QStringList languages = help.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(languages, (QStringList { QStringLiteral("DE"), QStringLiteral("EN") }));
    QSet<int> contexts;
    for (const int context : app::help::all()) {
        EXPECT_FALSE(contexts.contains(context)) << context << " twice";
        contexts.insert(context);
    }
    static const QRegularExpression link(QStringLiteral("href=\"(h(\\d+)\\.htm)\""));
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        const QDir folder(help.filePath(language));
        QSet<QString> titles;
        for (const int context : contexts) {
            const QString name = QStringLiteral("h%1.htm").arg(context);
            const QString page = readText(folder.filePath(name));
            ASSERT_FALSE(page.isEmpty()) << "no page " << name.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"%1\">").arg(language.toLower()))) << name.toStdString();
            const QString title = page.section(QStringLiteral("<title>"), 1).section(QStringLiteral("</title>"), 0, 0);
            EXPECT_FALSE(title.isEmpty()) << name.toStdString();
            EXPECT_FALSE(titles.contains(title)) << "two pages titled " << title.toStdString();
            titles.insert(title);
            // a page of its own says what it is about in its heading
            EXPECT_TRUE(page.contains(QStringLiteral("<h1>"))) << name.toStdString();
            for (auto m = link.globalMatch(page); m.hasNext();) {
                const auto hit = m.next();
                EXPECT_TRUE(contexts.contains(hit.captured(2).toInt()))
                    << name.toStdString() << " links to " << hit.captured(1).toStdString();
            }
        }
        // every page is some window's or command's
        for (const QString& name : folder.entryList({ QStringLiteral("h*.htm") }, QDir::Files))
            EXPECT_TRUE(contexts.contains(name.mid(1, name.size() - 5).toInt())) << name.toStdString() << " has no context";
    }
}

TEST(HelpPages, TheProgramFindsEachPageInItsOwnLanguage)
{
    // the pages the build puts into the program folder, as the help window opens them
    if (!QFile::exists(QStringLiteral(KYO_PROGRAM_DIR "/locale/EN/help/h101.htm")))
        GTEST_SKIP() << "a build without windows has no help pages";
    for (const char* language : { "EN", "DE" })
        for (const int context : app::help::all()) {
            const QString page = app::helpPage(QStringLiteral(KYO_PROGRAM_DIR), QString::fromLatin1(language), context);
            EXPECT_TRUE(page.contains(QStringLiteral("/locale/%1/help/").arg(QLatin1String(language))))
                << language << " " << context << " falls back to " << page.toStdString();
            EXPECT_TRUE(QFile::exists(page)) << page.toStdString();
        }
}

} // namespace
