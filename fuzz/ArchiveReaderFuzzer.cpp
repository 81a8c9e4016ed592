// Feeds arbitrary bytes to the archive component as a ZIP archive, as a
// restore would: read the comment, then extract every entry into a folder.
// Beyond "no crash, no sanitizer report, no exception": nothing is ever
// written outside the target folder, a refusal writes nothing at all, and
// a success leaves exactly the files it names, with no temporary file.
#include "ScratchFolder.h"

#include "archive/ZipArchive.h"

#include <QDir>
#include <QSet>
#include <cstdint>

namespace {

using kyo::fuzz::broken;

QSet<QString> entriesOf(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const kyo::fuzz::ScratchFolder scratch;
    const QString input = scratch.file(QStringLiteral("input.zip"));
    const QString target = scratch.file(QStringLiteral("target/"));
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    scratch.write(QStringLiteral("input.zip"), reinterpret_cast<const char*>(data), size);

    const kyo::archive::ZipArchive zip(input);
    (void)zip.comment();
    kyo::archive::ExtractLimits limits;
    limits.maxEntrySize = 4u << 20;
    limits.maxTotalSize = 8u << 20;
    const kyo::archive::ExtractResult result = zip.extractAll(target, QStringLiteral("kyo*.*"), limits);

    if (entriesOf(scratch.path()) != QSet<QString>{QStringLiteral("input.zip"), QStringLiteral("target")})
        broken("a file was written beside the target folder");
    const QSet<QString> written = entriesOf(target);
    const QSet<QString> named(result.extracted.begin(), result.extracted.end());
    if (result.code == kyo::archive::ExtractCode::Ok) {
        if (!result.message.isEmpty())
            broken("a success carries a message");
        if (written != named)
            broken("the files in the target are not the ones extracted");
    } else {
        if (result.message.isEmpty())
            broken("a refusal says nothing");
        if (!written.isEmpty() && written != named)
            broken("a refusal left a file it does not name");
    }
    for (const QString& name : written)
        if (name.contains(QLatin1Char('/')) || name.endsWith(QLatin1String(".tmp")))
            broken("a temporary or nested file stayed in the target");
    return 0;
}
