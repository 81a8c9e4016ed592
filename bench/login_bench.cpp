// How long a login takes: the Argon2id check of libsodium alone, then the
// login of the users window's rules (a stored entry, a wrong password, a name
// no slot holds, an older entry that is rewritten, a wrong password for an
// older entry, a user of level 0: every refusal as slow as one check), and the opening of the
// sample project with and without its login. The login should cost the
// Argon2id time and nothing noticeable besides.
#include "Measure.h"

#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"
#include "users/PasswordCode.h"
#include "users/PasswordForm.h"
#include "users/UserEntry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sodium.h>

using namespace kyo;

namespace
{

constexpr int kRuns = 5;
const QString kTitle = QStringLiteral("KYO SAMPLE PROJECT");

void print(const char* what, double seconds, double reference = 0)
{
    if (reference > 0)
        std::printf("%-52s %8.1f ms  (%+.1f ms beside Argon2id)\n", what, seconds * 1e3, (seconds - reference) * 1e3);
    else
        std::printf("%-52s %8.1f ms\n", what, seconds * 1e3);
}

double argon2idCheck()
{
    const QString entry = users::storedEntry(QStringLiteral("DEMO"), 5, QStringLiteral("demo"), kTitle).value();
    const QByteArray hash = entry.mid(17).toLatin1();
    const QByteArray text = QByteArrayLiteral("5xdemoDEMO           ") + kTitle.toLatin1();
    return bench::bestOf(kRuns, [&] {
        if (crypto_pwhash_str_verify(hash.constData(), text.constData(), static_cast<unsigned long long>(text.size()))
            != 0)
            std::printf("WRONG RESULT: the hash does not admit its text\n");
    });
}

// The login of the rules alone, on a header of five users.
double formLogin(const char* name, const char* password, bool legacy, bool expectAdmitted)
{
    app::AppState app;
    store::ProjectHeader header;
    platform::ScriptedDialogs dialogs;
    users::PasswordForm form(app, header, dialogs);
    header.title = kTitle;
    auto prepare = [&] {
        for (int slot = 0; slot < users::kUserSlots; ++slot)
            header.users[static_cast<size_t>(slot)]
                = users::storedEntry(QStringLiteral("User%1").arg(slot), 3, QStringLiteral("pw"), kTitle).value();
        header.users[3] = legacy
            ? users::userEntry(QStringLiteral("DEMO"), 5, 417, kTitle, QStringLiteral("demo"))
            : users::storedEntry(QStringLiteral("DEMO"), 5, QStringLiteral("demo"), kTitle).value();
        // a user of level 0, who may not log in
        header.users[4] = users::userEntry(QStringLiteral("ZERO"), 0, 12, kTitle, QStringLiteral("pw"));
    };
    return bench::bestOf(
        kRuns,
        [&] {
            form.start(users::PasswordMode::Login);
            form.fields.userName = QString::fromLatin1(name);
            form.fields.password = QString::fromLatin1(password);
            const bool admitted = form.ok() == users::PasswordForm::Outcome::CloseOk;
            if (admitted != expectAdmitted || (admitted && form.entryUpgraded() != legacy))
                std::printf("WRONG RESULT: %s\n", name);
        },
        prepare);
}

// OpenProject of the sample project, logged in already or through the login.
double openSample(const QString& root, const QString& programFolder, bool withLogin)
{
    const QString project = root + QStringLiteral("/Sample/");
    sample::SampleOptions options;
    options.vouchers = 2000;
    options.userName = QStringLiteral("DEMO");
    options.password = QStringLiteral("demo");
    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root + QStringLiteral("/Kyo.ini");
    app.today = QDate::currentDate();
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return -1;
    ini.write(QByteArray("[Prjs]\r\nSample=") + project.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    users::PasswordForm form(app, session.header, dialogs);
    session.hooks.login = [&] {
        form.start(users::PasswordMode::Login);
        form.fields.userName = QStringLiteral("demo");
        form.fields.password = QStringLiteral("demo");
        const bool admitted = form.ok() == users::PasswordForm::Outcome::CloseOk;
        if (admitted && form.entryUpgraded())
            session.WriteHeader();
        return admitted;
    };
    // the first opening writes what the login wants written; the runs
    // measure the openings after it
    sample::writeSampleProject(project, options);
    app.projectName = QStringLiteral("Sample");
    app.userLevel = 0;
    if (!session.OpenProject())
        return -1;
    session.CloseProject();
    return bench::bestOf(kRuns, [&] {
        app.projectName = QStringLiteral("Sample");
        app.userLevel = withLogin ? 0 : 14;
        if (!session.OpenProject())
            std::printf("WRONG RESULT: the sample project did not open\n");
        session.CloseProject();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium cannot start\n");
        return 1;
    }
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    std::printf("best of %d runs; Argon2id with libsodium's interactive limits (%llu passes, %zu MiB)\n\n", kRuns,
        static_cast<unsigned long long>(crypto_pwhash_OPSLIMIT_INTERACTIVE),
        static_cast<size_t>(crypto_pwhash_MEMLIMIT_INTERACTIVE) >> 20);
    const double argon = argon2idCheck();
    print("Argon2id check alone (crypto_pwhash_str_verify)", argon);
    print("login, stored entry, right password", formLogin("demo", "demo", false, true), argon);
    print("login, stored entry, wrong password", formLogin("demo", "wrong", false, false), argon);
    print("login, a name no slot holds", formLogin("nobody", "demo", false, false), argon);
    print("login, older entry, wrong password", formLogin("demo", "wrong", true, false), argon);
    print("login, a user of level 0", formLogin("zero", "pw", false, false), argon);
    print("first login of an older entry (check and rewrite)", formLogin("demo", "demo", true, true), argon);

    QTemporaryDir root;
    const double loggedIn = openSample(root.path(), programFolder, false);
    const double withLogin = openSample(root.path(), programFolder, true);
    if (loggedIn < 0 || withLogin < 0) {
        std::printf("WRONG RESULT: the sample project did not open\n");
        return 1;
    }
    print("OpenProject of the sample, logged in already", loggedIn);
    print("OpenProject of the sample, with its login", withLogin);
    print("  the login's share of the opening", withLogin - loggedIn, argon);
    return 0;
}
