// Backup and restore of a project with 1,000,000 vouchers beside zip and
// unzip on the same files at the same compression level (6). Goal: each at
// most 1.5 times the archiver. The backup includes reading every entry back
// to check its CRC; the restore includes extracting into a staging folder,
// the opening's checks of the project and the switch.
#include "Measure.h"

#include "backup/BackupNaming.h"
#include "backup/ProjectBackup.h"
#include "backup/ProjectRestore.h"
#include "tools/sample/SampleProject.h"

#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace kyo;

namespace {

bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void report(const char* what, double kyo, double baseline)
{
    const double ratio = kyo / baseline;
    std::printf("%-8s KYO %7.2f s   %-6s %7.2f s   ratio %.2f (goal <= 1.50) %s\n", what, kyo,
                what[0] == 'b' ? "zip" : "unzip", baseline, ratio, ratio <= 1.5 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir root;
    const QString project = root.path() + QStringLiteral("/Bench/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    sample::writeSampleProject(project, options);
    const QStringList files = backup::ownProjectFiles(project);
    qint64 bytes = 0;
    for (const QString& name : files)
        bytes += QFileInfo(project + name).size();
    std::printf("project of %d vouchers: %d files, %.1f MB\n", vouchers, static_cast<int>(files.size()), bytes / 1e6);

    const QString kyoArchive = root.path() + QStringLiteral("/kyo.zip");
    const QString zipArchive = root.path() + QStringLiteral("/zip.zip");
    const double backupKyo = bench::bestOf(3, [&] {
        backup::writeBackup({project, QStringLiteral("Bench"), kyoArchive, QDateTime::currentDateTime(), {}});
    });
    const double backupZip = bench::bestOf(3, [&] {
        QFile::remove(zipArchive);
        if (!run(QStringLiteral("zip"), QStringList{QStringLiteral("-q6r"), zipArchive} + files, project))
            std::printf("zip FAILED\n");
    });
    std::printf("archives: KYO %.1f MB, zip %.1f MB\n", QFileInfo(kyoArchive).size() / 1e6, QFileInfo(zipArchive).size() / 1e6);

    const QString restored = root.path() + QStringLiteral("/Restored/");
    const QString unzipped = root.path() + QStringLiteral("/Unzipped/");
    QDir().mkpath(restored);
    QDir().mkpath(unzipped);
    const QString programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    const double restoreKyo = bench::bestOf(3, [&] {
        const backup::RestoreResult result = backup::restoreArchive(kyoArchive, restored, programFolder);
        if (!result.ok)
            std::printf("restore FAILED: %s\n", result.message.toLocal8Bit().constData());
    });
    const double restoreUnzip = bench::bestOf(3, [&] {
        if (!run(QStringLiteral("unzip"), {QStringLiteral("-qo"), zipArchive, QStringLiteral("-d"), unzipped}, root.path()))
            std::printf("unzip FAILED\n");
    });
    report("backup", backupKyo, backupZip);
    report("restore", restoreKyo, restoreUnzip);
    return 0;
}
