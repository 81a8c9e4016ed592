#include "store/ProjectList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo::store;

TEST(ProjectList, OpeningTheThirdProjectWritesItFirstAndKeepsTheOthersInOrder)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/Kyo.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Kyo]\r\nsLang=EN\r\n[Prjs]\r\nAlpha=/p/a/\r\nBeta=/p/b=x/\r\nGamma=/p/c/\r\n[Lang]\r\nEN=English\r\n");
    f.close();

    ProjectList list = ProjectList::read(ini);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.folders[1], QStringLiteral("/p/b=x/"));  // everything after the first "="
    ASSERT_TRUE(list.write(ini, 2));
    list = ProjectList::read(ini);
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(list.folders[0], QStringLiteral("/p/c/"));

    list.remove(list.indexOf(QStringLiteral("alpha")));
    ASSERT_TRUE(list.write(ini));
    list = ProjectList::read(ini);
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta")}));
    // the other sections stay
    QFile back(ini);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray text = back.readAll();
    EXPECT_TRUE(text.contains("sLang=EN"));
    EXPECT_TRUE(text.contains("EN=English"));
}

TEST(ProjectList, RenamedNamesFollowTheListRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Plain", "Plain"},
        {"*Star=with=equals", "-*Starwithequal"},
        {"a=b", "ab"},
        {"A very long project name", "A very long pro"},
        {"", ""},
    };
    for (auto [typed, stored] : cases)
        EXPECT_EQ(ProjectList::cleanName(QString::fromUtf8(typed)), QString::fromUtf8(stored)) << typed;
}

TEST(ProjectList, AFolderNamedOnTheCommandLineIsFoundOrAddedUnderAFreeName)
{
    ProjectList list;
    list.names = {QStringLiteral("books"), QStringLiteral("Other")};
    list.folders = {QStringLiteral("/data/books/"), QStringLiteral("/data/other/")};
    EXPECT_EQ(list.indexOfFolder(QStringLiteral("/data/books")), 0);
    EXPECT_EQ(list.indexOfFolder(QStringLiteral("/data/./other/")), 1);
    EXPECT_EQ(list.indexOfFolder(QStringLiteral("/elsewhere/books/")), -1);
    const int added = list.addFolder(QStringLiteral("/elsewhere/books"));
    EXPECT_EQ(list.names[added], QStringLiteral("books-2"));
    EXPECT_EQ(list.folders[added], QStringLiteral("/elsewhere/books/"));
    EXPECT_EQ(list.names[list.addFolder(QStringLiteral("/x/[odd"))], QStringLiteral("Project"));
    EXPECT_EQ(list.names[list.addFolder(QStringLiteral("/x/a-very-long-folder-name"))], QStringLiteral("a-very-long-fol"));
}
