#include "platform/Calculator.h"
#include "Eventually.h"
#include "platform/DesktopWeb.h"
#include "platform/PrinterSetup.h"
#include "platform/QtTones.h"
#include "platform/WindowPlacement.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>

using namespace kyo::platform;

namespace
{

// A folder of stand-in programs for the search path.
class FakePrograms
{
public:
    QString add(const QString& name, const QByteArray& script = "#!/bin/sh\nexit 0\n")
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

TEST(Calculator, FirstDesktopCalculatorFoundOnThePathUnlessTheSettingsNameOne)
{
    FakePrograms programs;
    const QString xcalc = programs.add(QStringLiteral("xcalc"));
    const QString kcalc = programs.add(QStringLiteral("kcalc"));
    programs.add(QStringLiteral("mycalc"));
    const QString path = QStringLiteral("/nonexistent:") + programs.path();

    // kcalc comes before xcalc among the candidates.
    EXPECT_EQ(resolveCalculatorCommand(QString(), path), QStringList { kcalc });
    EXPECT_EQ(resolveCalculatorCommand(QStringLiteral("  "), path), QStringList { kcalc });
    EXPECT_EQ(resolveCalculatorCommand(QStringLiteral("mycalc --mode \"sci fi\""), path),
        (QStringList {
            programs.path() + QStringLiteral("/mycalc"), QStringLiteral("--mode"), QStringLiteral("sci fi") }));
    EXPECT_EQ(resolveCalculatorCommand(xcalc, QString()), QStringList { xcalc });
    // The setting is split into words, never run by a shell.
    EXPECT_TRUE(resolveCalculatorCommand(QStringLiteral("xcalc;touch /tmp/kyo-owned"), path).isEmpty());
    EXPECT_TRUE(resolveCalculatorCommand(QStringLiteral("nosuchcalc"), path).isEmpty());
    EXPECT_TRUE(resolveCalculatorCommand(QString(), QStringLiteral("/nonexistent")).isEmpty());
}

TEST(Calculator, StartedOnceAndNotAgainWhileItRuns)
{
    FakePrograms programs;
    const QString starts = programs.path() + QStringLiteral("/starts");
    const QString calc = programs.add(QStringLiteral("fakecalc"),
        QStringLiteral("#!/bin/sh\necho started >> '%1'\nwhile :; do sleep 0.2; done\n").arg(starts).toUtf8());
    Calculator calculator;
    ASSERT_EQ(calculator.open(calc), Calculator::Outcome::Started);
    KYO_EXPECT_EVENTUALLY(QFile::exists(starts));
    const qint64 running = calculator.processId();
    const Calculator::Outcome again = calculator.open(calc);
    EXPECT_TRUE(again == Calculator::Outcome::Raised || again == Calculator::Outcome::StillRunning);
    // no second process: the one running is still the calculator's
    EXPECT_EQ(calculator.processId(), running);
    QFile file(starts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("started"), 1);

    // Once it has ended, the next call starts a new one.
    ASSERT_GT(calculator.processId(), 0);
    ::kill(static_cast<pid_t>(calculator.processId()), SIGKILL);
    KYO_EXPECT_EVENTUALLY(!processRunsProgram(calculator.processId(), calc));
    EXPECT_EQ(calculator.open(calc), Calculator::Outcome::Started);
    ::kill(static_cast<pid_t>(calculator.processId()), SIGKILL);

    EXPECT_EQ(Calculator().open(QStringLiteral("nosuchcalc")), Calculator::Outcome::NotFound);
}

TEST(WebPage, AddressOfTheSettingsWithTheLanguagePage)
{
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        { "", "EN", "https://kyo.example.org/en.htm" },
        { "https://www.example.com/kyo/", "DE", "https://www.example.com/kyo/de.htm" },
        { "https://www.example.com/kyo_", "DE", "https://www.example.com/kyo_de.htm" },
        { "http://www.example.com", "EN", "http://www.example.com/en.htm" },
        // Anything but a web address falls back to the maker's page.
        { "file:///etc/passwd", "EN", "https://kyo.example.org/en.htm" },
        { "javascript:alert(1)", "EN", "https://kyo.example.org/en.htm" },
        { "/usr/bin/xterm", "EN", "https://kyo.example.org/en.htm" },
        { "not a url at all", "DE", "https://kyo.example.org/de.htm" },
    };
    for (const auto& [address, language, expected] : cases)
        EXPECT_EQ(webPageUrl(QString::fromLatin1(address), QString::fromLatin1(language)).toString(),
            QString::fromLatin1(expected))
            << address;
}

TEST(PrinterSetup, ClosedAtOnceSelectsTheSystemDefault)
{
    const QString office = QStringLiteral("Office");
    const QString lab = QStringLiteral("Lab");
    const QString fallback = QStringLiteral("Default");
    // elapsed ms, confirmed, chosen -> selected
    EXPECT_EQ(printerAfterSetup(200, true, lab, office, fallback), fallback);
    EXPECT_EQ(printerAfterSetup(1727, false, lab, office, fallback), fallback);
    EXPECT_EQ(printerAfterSetup(1728, true, lab, office, fallback), lab);
    EXPECT_EQ(printerAfterSetup(5000, false, lab, office, fallback), office);
    EXPECT_EQ(printerAfterSetup(5000, true, QString(), office, fallback), office);
}

#ifdef KYO_HAVE_MULTIMEDIA
struct ToneFormat {
    const char* name;
    QAudioFormat::SampleFormat sampleFormat;
    int channels;
};

void PrintTo(const ToneFormat& format, std::ostream* out)
{
    *out << format.name;
}

double sampleAt(const QByteArray& data, const QAudioFormat& format, qsizetype frame)
{
    const char* p = data.constData() + frame * format.bytesPerFrame();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        return (static_cast<unsigned char>(*p) - 127.5) / 127.5;
    case QAudioFormat::Int16:
        return *reinterpret_cast<const qint16*>(p) / 32767.0;
    case QAudioFormat::Int32:
        return *reinterpret_cast<const qint32*>(p) / 2147483647.0;
    case QAudioFormat::Float:
        return *reinterpret_cast<const float*>(p);
    default:
        return 0;
    }
}

class ToneSynthesis : public ::testing::TestWithParam<ToneFormat>
{
};

TEST_P(ToneSynthesis, RefusalTonesHaveTheirPitchAndLength)
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(GetParam().channels);
    format.setSampleFormat(GetParam().sampleFormat);
    const QByteArray data = synthesizeTones({ Tones::kRefusalHigh, Tone { 0, 100 }, Tones::kRefusalLow }, format);
    ASSERT_EQ(data.size(), (1600 + 800 + 2400) * format.bytesPerFrame());

    // Rising zero crossings count the periods of each tone.
    auto periods = [&](qsizetype from, qsizetype to) {
        int crossings = 0;
        for (qsizetype i = from + 1; i < to; ++i)
            crossings += sampleAt(data, format, i - 1) < 0 && sampleAt(data, format, i) >= 0;
        return crossings;
    };
    EXPECT_NEAR(periods(0, 1600), 720 * 0.2, 3);
    EXPECT_EQ(periods(1600, 2400), 0);
    EXPECT_NEAR(periods(2400, 4800), 480 * 0.3, 3);
    // Soft edges: no click at the start and end of a tone.
    EXPECT_NEAR(sampleAt(data, format, 0), 0.0, 0.01);
    EXPECT_NEAR(sampleAt(data, format, 1599), 0.0, 0.01);
    double peak = 0;
    for (qsizetype i = 0; i < 1600; ++i)
        peak = std::max(peak, std::abs(sampleAt(data, format, i)));
    EXPECT_GT(peak, 0.2);
    EXPECT_LE(peak, 1.0);
    // The channels of a frame carry the same sample.
    if (format.channelCount() == 2) {
        QAudioFormat mono = format;
        mono.setChannelCount(1);
        const QByteArray one = synthesizeTones({ Tones::kRefusalHigh }, mono);
        EXPECT_EQ(QByteArray(data.constData() + 400 * format.bytesPerFrame(), format.bytesPerSample()),
            QByteArray(one.constData() + 400 * mono.bytesPerFrame(), mono.bytesPerSample()));
    }
}

INSTANTIATE_TEST_SUITE_P(QtTones, ToneSynthesis,
    ::testing::Values(ToneFormat { "Int16Mono", QAudioFormat::Int16, 1 },
        ToneFormat { "FloatStereo", QAudioFormat::Float, 2 }, ToneFormat { "UInt8Mono", QAudioFormat::UInt8, 1 },
        ToneFormat { "Int32Stereo", QAudioFormat::Int32, 2 }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(QtTones, NoSamplesForAnUnusableFormat)
{
    QAudioFormat format;
    EXPECT_TRUE(synthesizeTones({ Tones::kRefusalHigh }, format).isEmpty());
}
#endif

} // namespace

TEST(WindowPlacement, AWindowBesideTheMainWindowStaysOnTheScreen)
{
    QWidget main;
    main.setGeometry(700, 400, 600, 300);
    QWidget window;
    window.resize(600, 500);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // beside the main window it would reach past the bottom and right edges
    kyo::platform::placeBeside(&window, &main, QPoint(20, 30));
    EXPECT_LE(window.x() + 600 + 8, screen.right() + 1);
    EXPECT_LE(window.y() + 500 + 30, screen.bottom() + 1);
    // where it fits it stands where it was asked to
    main.setGeometry(100, 80, 600, 300);
    kyo::platform::placeBeside(&window, &main, QPoint(20, 30));
    EXPECT_EQ(window.pos(), main.frameGeometry().topLeft() + QPoint(20, 30));
    // a window taller than the screen keeps its top on it
    window.resize(400, screen.height() + 200);
    kyo::platform::placeOnScreen(&window, QPoint(50, 300));
    EXPECT_EQ(window.y(), screen.top());
}
