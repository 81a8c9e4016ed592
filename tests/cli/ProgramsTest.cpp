// kyo, kyosql and kyo-sample as a shell runs them: --help and --version on
// standard output with status 0, usage errors with status 2 and the usage on
// standard error, failures with status 1 and one line; and the manual page
// and completion each program makes of its own table.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs in a scratch folder with settings of its own, so a program that took
// an option for a folder name would leave it there to be seen.
struct Shell {
    QTemporaryDir dir { QStringLiteral(KYO_TEST_TEMP "/programs-XXXXXX") };
    QString language = QStringLiteral("EN");

    Outcome run(const QString& program, const QStringList& args) const
    {
        QDir(dir.path()).mkpath(QStringLiteral("config/kyo"));
        QFile ini(dir.path() + QStringLiteral("/config/kyo/Kyo.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Kyo]\r\nsLang=" + language.toLatin1() + "\r\n");
        ini.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError()) };
    }
#ifdef KYO_PROGRAM_DIR
    // The program as installed under a prefix of the scratch folder:
    // bin/NAME and the build's data in share/kyo, so its settings are the
    // user's ($XDG_CONFIG_HOME), not the build tree's.
    QString installed(const QString& binary) const
    {
        const QString prefix = dir.path() + QStringLiteral("/prefix/");
        const QString data = prefix + QStringLiteral("share/kyo/");
        if (!QFileInfo::exists(data)) {
            QDir().mkpath(prefix + QStringLiteral("bin"));
            QDir().mkpath(data);
            const QDir built(QStringLiteral(KYO_PROGRAM_DIR));
            for (const QString& name : built.entryList({ QStringLiteral("Kyo*.dbf"), QStringLiteral("KyoMem.ini"),
                                                           QStringLiteral("locale") },
                     QDir::AllEntries))
                QFile::link(built.filePath(name), data + name);
        }
        const QString target = prefix + QStringLiteral("bin/") + QFileInfo(binary).fileName();
        if (!QFileInfo::exists(target) && ::link(QFile::encodeName(binary).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::copy(binary, target);
        return target;
    }
#endif
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

QStringList programs()
{
    QStringList list { QStringLiteral(KYOSQL_BINARY) };
#ifdef KYO_SAMPLE_BINARY
    list << QStringLiteral(KYO_SAMPLE_BINARY);
#endif
#ifdef KYO_BINARY
    list << QStringLiteral(KYO_BINARY);
#endif
    return list;
}

TEST(Programs, HelpAndVersionAnswerOnStandardOutput)
{
    for (const QString& program : programs()) {
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());
        Shell shell;
        for (const QString& option : { QStringLiteral("--help"), QStringLiteral("-h") }) {
            const Outcome r = shell.run(program, { option });
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage:\n  ") + name)) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("-V, --version")));
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        for (const QString& option : { QStringLiteral("--version"), QStringLiteral("-V") }) {
            const Outcome r = shell.run(program, { option });
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out.startsWith(name + QStringLiteral(" (KYO) "))) << r.out.toStdString();
            EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1);
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        // nothing was made of the options
        EXPECT_EQ(shell.entries(), QStringList { QStringLiteral("config") });
    }
}

TEST(Programs, UsageErrorsExitTwoWithTheUsageAndLeaveNothing)
{
    for (const QString& program : programs()) {
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());
        Shell shell;
        for (const QStringList& args : { QStringList { QStringLiteral("--bogus") }, QStringList { QStringLiteral("-x") },
                 QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } }) {
            const Outcome r = shell.run(program, args);
            EXPECT_EQ(r.status, 2) << args.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(r.err.startsWith(name + QStringLiteral(": "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("\nUsage:\n  ") + name)) << r.err.toStdString();
        }
        EXPECT_EQ(shell.entries(), QStringList { QStringLiteral("config") });
    }
}

#ifdef KYO_SAMPLE_BINARY
TEST(Programs, KyoSampleValuesAndFailures)
{
    Shell shell;
    const QString tool = QStringLiteral(KYO_SAMPLE_BINARY);
    struct Case {
        QStringList args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        { { QStringLiteral("p"), QStringLiteral("--vouchers"), QStringLiteral("many") }, 2, "--vouchers needs a number" },
        { { QStringLiteral("p"), QStringLiteral("--user"), QStringLiteral("A") }, 2, "--user and --password go together" },
        { { QStringLiteral("p"), QStringLiteral("--start"), QStringLiteral("2024-02-30") }, 2, "YYYY-MM-DD" },
        { { QStringLiteral("--vouchers"), QStringLiteral("5") }, 2, "FOLDER is missing" },
        { { QStringLiteral("/proc/none/p"), QStringLiteral("--vouchers"), QStringLiteral("5") }, 1, "cannot create" },
    };
    for (const Case& c : cases) {
        const Outcome r = shell.run(tool, c.args);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QStringLiteral("Usage:")), c.status == 2) << r.err.toStdString();
    }
    EXPECT_EQ(shell.entries(), QStringList { QStringLiteral("config") });
    const Outcome made = shell.run(tool, { QStringLiteral("p"), QStringLiteral("--vouchers"), QStringLiteral("50") });
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    // not a terminal: no progress line
    EXPECT_TRUE(made.err.isEmpty()) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(shell.dir.path() + QStringLiteral("/p/KyoVou.dbf")));
}
#endif

TEST(Programs, ManualPagesAndCompletionsComeFromEachProgram)
{
    const bool groff = !QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty();
    for (const QString& program : programs()) {
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());
        Shell shell;
        const Outcome page = shell.run(program, { QStringLiteral("--manual-page") });
        EXPECT_EQ(page.status, 0);
        EXPECT_TRUE(page.out.contains(QStringLiteral(".SH SYNOPSIS\n\\fB") + QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"))))
            << page.out.left(400).toStdString();
        if (groff) {
            const QString file = shell.dir.path() + QStringLiteral("/page.1");
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(page.out.toUtf8());
            out.close();
            const Outcome roff = shell.run(QStringLiteral("groff"), { QStringLiteral("-man"), QStringLiteral("-ww"),
                                                                    QStringLiteral("-z"), file });
            EXPECT_TRUE(roff.err.isEmpty()) << roff.err.toStdString();
        }
        const Outcome completion = shell.run(program, { QStringLiteral("--bash-completion") });
        EXPECT_EQ(completion.status, 0);
        EXPECT_TRUE(completion.out.contains(QStringLiteral("complete -F _") + QString(name).replace(QLatin1Char('-'), QLatin1Char('_'))
            + QLatin1Char(' ') + name));
        const QString file = shell.dir.path() + QStringLiteral("/completion.bash");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(completion.out.toUtf8());
        out.close();
        const Outcome syntax = shell.run(QStringLiteral("bash"), { QStringLiteral("-n"), file });
        EXPECT_EQ(syntax.status, 0) << syntax.err.toStdString();
    }
}

#ifdef KYO_BINARY
TEST(Programs, KyoUsageErrorsFailuresAndNoWindow)
{
    Shell shell;
    const QString kyo = QStringLiteral(KYO_BINARY);
    struct Case {
        QStringList args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        { { QStringLiteral("--check") }, 2, "kyo: --check FOLDER is missing\n" },
        { { QStringLiteral("--check"), QStringLiteral("a"), QStringLiteral("--backup"), QStringLiteral("b") }, 2,
            "kyo: give only one of --check or --backup\n" },
        { { QStringLiteral("--backup"), QStringLiteral("a"), QStringLiteral("--user"), QStringLiteral("b") }, 2,
            "kyo: --user does not go with --backup\n" },
        { { QStringLiteral("--restore"), QStringLiteral("a.zip") }, 2, "kyo: FOLDER is missing\n" },
        { { QStringLiteral("--report"), QStringLiteral("p"), QStringLiteral("--pdf"), QStringLiteral("x") }, 2,
            "kyo: --user NAME is missing\n" },
        // the check's findings go to standard output
        { { QStringLiteral("--journal"), QStringLiteral("p"), QStringLiteral("--user"), QStringLiteral("U") }, 2,
            "kyo: FILE is missing\n" },
        { { QStringLiteral("--check"), shell.dir.path() + QStringLiteral("/none") }, 1, "" },
        { { QStringLiteral("--backup"), shell.dir.path() + QStringLiteral("/none") }, 1, "kyo: KYO data files not found in " },
    };
    for (const Case& c : cases) {
        const Outcome r = shell.run(kyo, c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
        EXPECT_TRUE(!*c.says || r.err.startsWith(QLatin1String(c.says))) << c.says << " / " << r.err.toStdString();
        // no word of Qt's own, as under cron without XDG_RUNTIME_DIR
        EXPECT_FALSE(r.err.contains(QStringLiteral("QStandardPaths"))) << r.err.toStdString();
        if (c.status == 1 && *c.says) {
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

TEST(Programs, KyoSpeaksTheLanguageOfItsSettingsWithoutAWindow)
{
    Shell shell;
    shell.language = QStringLiteral("DE");
    const Outcome sample = shell.run(QStringLiteral(KYO_SAMPLE_BINARY), { QStringLiteral("p"), QStringLiteral("--vouchers"),
                                                                           QStringLiteral("40") });
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    const QString kyo = shell.installed(QStringLiteral(KYO_BINARY));
    const Outcome check = shell.run(kyo, { QStringLiteral("--check"), shell.dir.path() + QStringLiteral("/p") });
    EXPECT_EQ(check.status, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.startsWith(QStringLiteral("Ordner: alle Projektdateien sind vorhanden.\n"))) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("Kontenbaum der Reihe 0: in Ordnung")));
    EXPECT_TRUE(check.out.endsWith(QStringLiteral("Das Projekt ist in Ordnung.\n")));
    EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();

    const Outcome help = shell.run(kyo, { QStringLiteral("--help") });
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf:\n"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("den Bericht als PDF schreiben")));
    const Outcome usage = shell.run(kyo, { QStringLiteral("--report"), QStringLiteral("p"), QStringLiteral("--pdf"),
                                              QStringLiteral("x") });
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.startsWith(QStringLiteral("kyo: --user NAME fehlt\nAufruf:\n"))) << usage.err.toStdString();
}

// A long window-less run shows how far it is on a terminal, in one line that
// updates itself, and is silent when its standard error is a file or a pipe.
TEST(Programs, KyoReportShowsItsPagesOnATerminalOnly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "no script(1) to run the program on a terminal";
    Shell shell;
    const Outcome sample = shell.run(QStringLiteral(KYO_SAMPLE_BINARY), { QStringLiteral("p"), QStringLiteral("--vouchers"),
        QStringLiteral("300"), QStringLiteral("--user"), QStringLiteral("ANNA"), QStringLiteral("--password"), QStringLiteral("pw") });
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    const QString kyo = shell.installed(QStringLiteral(KYO_BINARY));
    const QString project = shell.dir.path() + QStringLiteral("/p");
    const QStringList args { QStringLiteral("--report"), project, QStringLiteral("--user"), QStringLiteral("ANNA"),
        QStringLiteral("--predefined"), QStringLiteral("A"), QStringLiteral("--pdf") };
    qputenv("KYO_PASSWORD", "pw");
    // every text drawn, however fast the pages come
    qputenv("KYO_PROGRESS_INTERVAL", "0");
    const Outcome plain = shell.run(kyo, args + QStringList { shell.dir.path() + QStringLiteral("/plain.pdf") });
    EXPECT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();

    // script(1) gives the program a terminal of its own and copies what it
    // writes there
    QStringList command { kyo };
    for (const QString& a : args + QStringList { shell.dir.path() + QStringLiteral("/terminal.pdf") })
        command << QLatin1Char('\'') + a + QLatin1Char('\'');
    const Outcome onTerminal = shell.run(QStringLiteral("script"),
        { QStringLiteral("-qec"), command.join(QLatin1Char(' ')), QStringLiteral("/dev/null") });
    qunsetenv("KYO_PASSWORD");
    qunsetenv("KYO_PROGRESS_INTERVAL");
    EXPECT_EQ(onTerminal.status, 0) << onTerminal.out.toStdString();
    EXPECT_TRUE(onTerminal.out.contains(QStringLiteral("Writing page 1 of "))) << onTerminal.out.toStdString();
    EXPECT_TRUE(QFile::exists(shell.dir.path() + QStringLiteral("/terminal.pdf")));
}
#endif

} // namespace
