#include "core/IniFile.h"
#include "engine/CodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kyo::app::IniFile;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

IniFile parsed(const char* text)
{
    IniFile ini;
    ini.parse(QString::fromUtf8(text));
    return ini;
}

} // namespace

TEST(IniFile, NamesMatchWithoutRegardToCaseAndValueIsEverythingAfterTheFirstEquals)
{
    const IniFile ini = parsed("[Kyo]\nsLang=DE\n[Prjs]\nSample=/home/u/kyo/a=b/\n  Spaced  =  padded value  \n");
    EXPECT_EQ(ini.value("kyo", "SLANG"), QString("DE"));
    EXPECT_EQ(ini.value("PRJS", "sample"), QString("/home/u/kyo/a=b/"));
    EXPECT_EQ(ini.value("Prjs", "Spaced"), QString("padded value"));
    EXPECT_FALSE(ini.value("Kyo", "sPrin").has_value());
    EXPECT_EQ(ini.value("Kyo", "sPrin", "fallback"), QString("fallback"));
    EXPECT_EQ(ini.value("Nowhere", "sLang", "x"), QString("x"));
}

TEST(IniFile, EnclosingQuotesAreDroppedSoSpacesInsideSurvive)
{
    const IniFile ini
        = parsed("[Project]\nh_Cod0=\"TIE Main series \"\nh_Cod1='  x  '\nh_Cod2=\"unbalanced\nh_Cod3=\"\"\n");
    EXPECT_EQ(ini.value("Project", "h_Cod0"), QString("TIE Main series "));
    EXPECT_EQ(ini.value("Project", "h_Cod1"), QString("  x  "));
    EXPECT_EQ(ini.value("Project", "h_Cod2"), QString("\"unbalanced"));
    EXPECT_EQ(ini.value("Project", "h_Cod3"), QString(""));
}

TEST(IniFile, FirstOfDuplicateSectionsAndKeysWins)
{
    const IniFile ini = parsed("[Kyo]\nsLang=DE\nSLANG=FR\n[kyo]\nsLang=IT\nsUser=late\n");
    EXPECT_EQ(ini.value("Kyo", "sLang"), QString("DE"));
    // a key only in the second copy is not seen, as with the system's own reader
    EXPECT_FALSE(ini.value("Kyo", "sUser").has_value());
}

TEST(IniFile, MalformedLinesAreSkippedOnReadingAndKeptOnWriting)
{
    const char* text = "stray line before any section\n"
                       "[Kyo\n"
                       "no equals sign here\n"
                       "=value without key\n"
                       "; a comment=with equals\n"
                       "[Kyo]\n"
                       "garbage \x01\x02\x7f\n"
                       "sLang=DE\n"
                       "   \n"
                       "[]\n"
                       "=\n";
    IniFile ini = parsed(text);
    EXPECT_EQ(ini.value("Kyo", "sLang"), QString("DE"));
    EXPECT_EQ(ini.keys("Kyo"), QStringList{"sLang"});
    EXPECT_FALSE(ini.hasKey("Kyo", ""));
    EXPECT_TRUE(ini.hasSection(""));
    EXPECT_TRUE(ini.keys("").isEmpty());

    ini.setValue("Kyo", "sUser", "anna");
    const QString written = ini.text();
    EXPECT_TRUE(written.startsWith("stray line before any section\r\n[Kyo\r\nno equals sign here\r\n"));
    EXPECT_TRUE(written.contains("garbage \x01\x02\x7f\r\nsLang=DE\r\nsUser=anna\r\n   \r\n[]\r\n=\r\n"));
}

TEST(IniFile, BinaryJunkNeverCrashes)
{
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919) % 256));
    junk.insert(100, "\n[Kyo]\nsLang=DE\n");
    IniFile ini;
    ini.parse(QString::fromLatin1(junk));
    EXPECT_EQ(ini.value("Kyo", "sLang"), QString("DE"));
    ini.setValue("Kyo", "sProj", "");
    EXPECT_FALSE(ini.text().isEmpty());
}

TEST(IniFile, ChangingAKeyKeepsOrderAndNewKeysEndTheirSection)
{
    IniFile ini = parsed("; settings\n[Kyo]\nsUser=old\nsLang=EN\n\n[Prjs]\nA=/a/\n");
    ini.setValue("KYO", "SLANG", "DE");
    ini.setValue("Kyo", "sYmdf", "dd/MM/yy");
    ini.setValue("Lang", "EN", "English");
    EXPECT_EQ(ini.text(),
        "; settings\r\n[Kyo]\r\nsUser=old\r\nsLang=DE\r\nsYmdf=dd/MM/yy\r\n\r\n"
        "[Prjs]\r\nA=/a/\r\n[Lang]\r\nEN=English\r\n");
}

TEST(IniFile, AValueStaysOneLine)
{
    IniFile ini;
    ini.setValue("Kyo", "sUser", "two\r\nlines\nhere");
    EXPECT_EQ(ini.text(), "[Kyo]\r\nsUser=two lines here\r\n");
}

TEST(IniFile, KeysNoLineCouldHoldAreRefused)
{
    IniFile ini;
    for (const char* key : {"", "  ", "a=b", "[x", ";x", "a\nb"})
        EXPECT_FALSE(ini.setValue("Prjs", key, "/f/")) << key;
    EXPECT_TRUE(ini.text().isEmpty());
    EXPECT_TRUE(ini.setValue("Prjs", "*Old name", "/f/"));
}

TEST(IniFile, SectionIsRewrittenAsAWholeInItsPlace)
{
    IniFile ini = parsed(
        "[Kyo]\nsLang=EN\n\n[Prjs]\nOld=/old/\nGone=/gone/\n\n[Lang]\nEN=English\n[prjs]\nGhost=/ghost/\n");
    ini.rewriteSection("Prjs", {{"First", "/first/"}, {"Old", "/old/"}});
    EXPECT_EQ(ini.text(),
        "[Kyo]\r\nsLang=EN\r\n\r\n[Prjs]\r\nFirst=/first/\r\nOld=/old/\r\n\r\n[Lang]\r\nEN=English\r\n");
    EXPECT_EQ(ini.keys("Prjs"), (QStringList{"First", "Old"}));

    ini.eraseSection("prjs");
    EXPECT_FALSE(ini.hasSection("Prjs"));
    ini.rewriteSection("Prjs", {{"New", "/new/"}, {"bad=key", "/x/"}});
    EXPECT_TRUE(ini.text().endsWith("[Prjs]\r\nNew=/new/\r\n"));
}

TEST(IniFile, WholeLinesOfASectionAreReadable)
{
    const IniFile ini
        = parsed("[Lang]\r\nEN=English\r\n; not offered\r\n\r\n  DE=Deutsch  \r\nbroken\r\nFR = Français\r\n");
    EXPECT_EQ(ini.sectionLines("lang"), (QStringList{"EN=English", "DE=Deutsch", "FR = Français"}));
    EXPECT_TRUE(ini.sectionLines("Missing").isEmpty());
}

TEST(IniFile, SavedFileEndsLinesWithCrLfAndReadsBackTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kyo.ini");
    writeBytes(path, "\xEF\xBB\xBF[Kyo]\nsUser=J\xC3\xBCrgen\n[Prjs]\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.value("Kyo", "sUser"), QString::fromUtf8("Jürgen"));
    ini.setValue("Prjs", "Bäckerei", "/home/u/kyo/b/");
    QString error;
    ASSERT_TRUE(ini.save(path, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(path),
        QByteArray("[Kyo]\r\nsUser=J\xC3\xBCrgen\r\n[Prjs]\r\nB\xC3\xA4"
                   "ckerei=/home/u/kyo/b/\r\n"));

    IniFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.value("Prjs", QString::fromUtf8("BÄCKEREI")), QString("/home/u/kyo/b/"));
}

TEST(IniFile, FileThatIsNotUtf8IsReadAsTheWindowsCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kyo.ini");
    writeBytes(path, "[Kyo]\r\nsUser=J\xFCrgen \x80\r\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.value("Kyo", "sUser"), QString::fromUtf8("Jürgen €"));
}

TEST(IniFile, ProjectHeaderUsesTheProjectsCodePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KyoMem.ini");
    const auto& cp1252 = kyo::engine::CodePage::windows1252();
    IniFile ini;
    ini.setValue("Project", "h_Proj", QString::fromUtf8("MÜLLER & SÖHNE"));
    ASSERT_TRUE(ini.save(path, &cp1252));
    EXPECT_EQ(readBytes(path), QByteArray("[Project]\r\nh_Proj=M\xDCLLER & S\xD6HNE\r\n"));

    IniFile back;
    ASSERT_TRUE(back.load(path, &cp1252));
    EXPECT_EQ(back.value("Project", "h_Proj"), QString::fromUtf8("MÜLLER & SÖHNE"));

    // a character the code page cannot hold fails the save and leaves the file as it was
    ini.setValue("Project", "h_Proj", QString::fromUtf8("Ωmega"));
    QString error;
    EXPECT_FALSE(ini.save(path, &cp1252, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), QByteArray("[Project]\r\nh_Proj=M\xDCLLER & S\xD6HNE\r\n"));
}

TEST(IniFile, MissingFileIsEmptyAndUnwritablePlaceIsReported)
{
    QTemporaryDir dir;
    IniFile ini;
    EXPECT_TRUE(ini.load(dir.filePath("absent.ini")));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_FALSE(ini.load(dir.path())); // a folder is no file

    ini.setValue("Kyo", "sLang", "DE");
    QString error;
    EXPECT_FALSE(ini.save(dir.filePath("no/such/folder/Kyo.ini"), nullptr, &error));
    EXPECT_TRUE(error.contains("Kyo.ini"));
}
