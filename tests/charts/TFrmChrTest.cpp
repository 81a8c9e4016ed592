// The Charts window: its controls per kind, a screenshot of it and of each
// chart in the preview at 1366x768, the language switch, and kyo --chart
// into every format without changing the project.
#define KYO_GUI_TEST
#include "RunFixture.h"
#include "support/GuiTestSupport.h"

#include "charts/ChartReport.h"
#include "charts/TFrmChr.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreviewWindow.h"
#include "reports/QtReportOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace kyo;

namespace
{

struct WindowFixture : test::RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    charts::ChartSelection selection { { app, *dm, *session, currencies, balances } };
    reports::QtReportOutput output { app, dialogs, nullptr };
    charts::TFrmChr window { selection, dialogs, output };
    WindowFixture()
        : RunFixture(300)
    {
        currencies.LoadCurList();
    }
};

TEST(TFrmChr, EachKindInTheWindowAndInThePreviewAtTheSmallScreen)
{
    WindowFixture f;
    f.window.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    EXPECT_LE(f.window.width(), 1366);
    EXPECT_LE(f.window.height(), 768 - 60);
    auto* kind = f.window.findChild<QComboBox*>(QStringLiteral("CmbKnd"));
    auto* accounts = f.window.findChild<QLineEdit*>(QStringLiteral("EdtAcc"));
    auto* preview = f.window.findChild<QPushButton*>(QStringLiteral("BtnOK1"));
    auto* error = f.window.findChild<QLabel*>(QStringLiteral("LblErr"));
    ASSERT_TRUE(kind && accounts && preview && error);
    // a budget chart of named accounts: those tagged
    accounts->setText(QStringLiteral("6110, 6210"));
    emit accounts->textEdited(accounts->text());
    ASSERT_TRUE(f.window.prepare());
    EXPECT_TRUE(f.selection.definition().verticalText().contains(
        QStringLiteral("@TAG") + QChar(0xBB) + QStringLiteral("06110  ") + QChar(0xBB) + QStringLiteral("06210  ")));
    {
        charts::ChartFigures shown;
        ASSERT_TRUE(f.window.prepare(&shown));
        ASSERT_EQ(shown.expense.size(), 2u);
        EXPECT_TRUE(shown.income.empty());
    }
    accounts->clear();
    emit accounts->textEdited(QString());
    test::saveScreenshot(&f.window, QStringLiteral("TFrmChr-budget"));

    struct Case {
        int kind;
        QString codes;
        QString name;
    };
    for (const Case& c : { Case { 0, {}, QStringLiteral("budget") },
             Case { 1, QStringLiteral("1110,1510,1610"), QStringLiteral("balances") },
             Case { 2, {}, QStringLiteral("rates") } }) {
        SCOPED_TRACE(c.name.toStdString());
        kind->setCurrentIndex(c.kind);
        emit kind->activated(c.kind);
        if (c.kind == 1) {
            // without accounts the balances chart cannot be drawn, and says so
            accounts->clear();
            emit accounts->textEdited(QString());
            EXPECT_FALSE(preview->isEnabled());
            EXPECT_FALSE(error->text().trimmed().isEmpty());
            test::saveScreenshot(&f.window, QStringLiteral("TFrmChr-balances-no-accounts"));
        }
        accounts->setText(c.codes);
        emit accounts->textEdited(c.codes);
        ASSERT_TRUE(preview->isEnabled()) << error->text().toStdString();
        int pages = 0;
        test::whenModalShown([&](QWidget* modal) {
            auto* window = qobject_cast<reportengine::PreviewWindow*>(modal);
            if (!window) {
                modal->close();
                return;
            }
            // the largest window the small screen holds, title bar and border included
            window->setGeometry(test::kBorderWidth, test::kTitleBarHeight, test::kScreenWidth - 2 * test::kBorderWidth,
                test::kTallestWindow);
            QCoreApplication::processEvents(); // the layout takes the new size
            window->findChild<QPushButton*>(QStringLiteral("BtnFit"))->click();
            // at the scale the small screen shows the page, every text fits
            // the room its label has (the labels' rooms never meet: see ChartTest)
            const reportengine::PreparedReport shown = reportengine::Prepare(f.window.chart()->report());
            // as the preview draws it: on paper narrower than A4 a little smaller
            const double devicePerUnit
                = window->zoom() * 72.0 / reportengine::kUnitsPerInch * reportengine::contentScale(shown);
            EXPECT_GT(devicePerUnit, 0.3);
            for (int p = 0; p < shown.pageCount(); ++p)
                for (const reportengine::PrintedItem& item : shown.page(p).items) {
                    if (item.kind != reportengine::PrintedItem::Kind::Text || item.text.isEmpty())
                        continue;
                    const reportengine::FontSpec& face = shown.fonts().at(item.font);
                    QFont font(face.family);
                    font.setPixelSize(
                        std::max(1, int(face.pointSize * reportengine::kUnitsPerPoint * devicePerUnit + 0.5)));
                    font.setBold(face.bold);
                    font.setKerning(false);
                    font.setHintingPreference(QFont::PreferNoHinting);
                    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(item.text), item.rect.width() * devicePerUnit + 1)
                        << item.text.toStdString();
                }
            pages = window->findChild<QLabel*>(QStringLiteral("LblPage")) ? 1 : 0;
            test::saveScreenshot(window, QStringLiteral("TFrmChr-preview-") + c.name);
            // the preview's export writes the chart's figures
            if (c.kind == 0) {
                f.dialogs.answerFile(f.root.path() + QStringLiteral("/from-preview.csv"));
                window->findChild<QPushButton*>(QStringLiteral("BtnExport"))->click();
            }
            window->accept();
        });
        preview->click();
        EXPECT_EQ(pages, 1) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        if (c.kind == 0) {
            QFile csv(f.root.path() + QStringLiteral("/from-preview.csv"));
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
            EXPECT_TRUE(csv.readLine().startsWith("Section,Account,Description,Actual,Budget"));
        }
        ASSERT_TRUE(f.window.chart());
        EXPECT_GE(f.window.chart()->panels(), 1);
    }
    // a predefined summary gives its selection: series, filter
    kind->setCurrentIndex(0);
    emit kind->activated(0);
    auto* pre = f.window.findChild<QComboBox*>(QStringLiteral("CmbPre"));
    ASSERT_TRUE(pre);
    const int expenses = pre->findData(QChar(u'F'));
    ASSERT_GT(expenses, 0);
    pre->setCurrentIndex(expenses);
    emit pre->activated(expenses);
    EXPECT_EQ(f.window.findChild<QLineEdit*>(QStringLiteral("EdtFlt"))->text(), QStringLiteral("AccTyp = 'E'"));
    EXPECT_EQ(f.window.findChild<QComboBox*>(QStringLiteral("CmbSerV"))->currentIndex(), 1);
    EXPECT_EQ(f.selection.view.series, 1);
    test::saveScreenshot(&f.window, QStringLiteral("TFrmChr-predefined"));
    kind->setCurrentIndex(2);
    emit kind->activated(2);

    // the last chart is kept in the user's settings
    const charts::ChartSettings kept = charts::readChartSettings(f.app.settingsFile);
    EXPECT_EQ(kept.kind, QStringLiteral("rates"));
    f.window.close();
}

TEST(TFrmChr, FollowsTheLanguageSwitch)
{
    test::ProgramFolder folder;
    WindowFixture f;
    f.window.start();
    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("DE")));
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Diagramme"));
    EXPECT_EQ(
        f.window.findChild<QComboBox*>(QStringLiteral("CmbKnd"))->itemText(1), QStringLiteral("Salden im Zeitverlauf"));
    test::saveScreenshot(&f.window, QStringLiteral("TFrmChr-german"));
    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("EN")));
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Charts"));
    f.window.close();
}

struct Outcome {
    int code = -1;
    QString err;
};

Outcome kyoRun(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("secret"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()) };
}

std::map<QString, QByteArray> digest(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        if (!fi.fileName().startsWith(QStringLiteral("Nix"), Qt::CaseInsensitive)) {
            QFile file(fi.filePath());
            file.open(QIODevice::ReadOnly);
            out[fi.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
    return out;
}

TEST(TFrmChr, WithoutAWindowIntoEveryFormat)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/P/");
    sample::SampleOptions options;
    options.vouchers = 200;
    options.userName = QStringLiteral("BOSS");
    options.password = QStringLiteral("secret");
    sample::writeSampleProject(folder, options);
    const auto before = digest(folder);
    for (const QString& kind : { QStringLiteral("budget"), QStringLiteral("balances"), QStringLiteral("rates") })
        for (const QString& format :
            { QStringLiteral("pdf"), QStringLiteral("svg"), QStringLiteral("csv"), QStringLiteral("xlsx") }) {
            const QString target = root.path() + QLatin1Char('/') + kind + QLatin1Char('.') + format;
            QStringList args { QStringLiteral("--chart"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
                QStringLiteral("--kind"), kind, QStringLiteral("--") + format, target };
            if (kind == QLatin1String("balances"))
                args << QStringLiteral("--accounts") << QStringLiteral("1110,1510");
            const Outcome r = kyoRun(args);
            EXPECT_EQ(r.code, 0) << kind.toStdString() << " " << format.toStdString() << ": " << r.err.toStdString();
            EXPECT_GT(QFileInfo(target).size(), 100) << target.toStdString();
        }
    EXPECT_EQ(digest(folder), before);
    QFile svg(root.path() + QStringLiteral("/balances.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("Balances over time"));
    EXPECT_TRUE(text.contains("class=\"polyline s1\""));

    // what cannot be drawn fails with one line and writes nothing
    const QString none = root.path() + QStringLiteral("/none.pdf");
    Outcome r = kyoRun({ QStringLiteral("--chart"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
        QStringLiteral("--kind"), QStringLiteral("balances"), QStringLiteral("--accounts"), QStringLiteral("XX99"),
        QStringLiteral("--pdf"), none });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("XX99"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    r = kyoRun({ QStringLiteral("--chart"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
        QStringLiteral("--kind"), QStringLiteral("pie"), QStringLiteral("--pdf"), none });
    EXPECT_EQ(r.code, 2); // a usage error
    EXPECT_TRUE(r.err.contains(QStringLiteral("--kind")));
}

} // namespace
