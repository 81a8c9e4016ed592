#include "import/SourceCheck.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"
#include "store/ProjectHeader.h"
#include "store/TableLayouts.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::import
{

namespace
{

bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

int voucherNumberAt(engine::StoredRecord& record, std::uint32_t n)
{
    return numberOf(record.read(n).text(store::VoucherField::VOUNUM));
}

} // namespace

QString numberText(int number)
{
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

int numberOf(const QString& text)
{
    return text.trimmed().toInt();
}

SourceInfo checkSource(const QString& source, const QString& targetFolder, const std::vector<ImportSettings>& history)
{
    SourceInfo info;
    info.folder = engine::Folder(source.trimmed()).path();
    if (source.trimmed().isEmpty() || info.folder == QLatin1String("/")) {
        info.code = 1;
        return info;
    }
    if (sameFolder(info.folder, targetFolder)) {
        info.code = 2;
        return info;
    }
    const engine::Folder folder(info.folder);
    if (!folder.hasFile("KyoVou.dbf") || !folder.hasFile("KyoAcc.dbf") || !folder.hasFile("KyoMem.ini")) {
        info.code = 1;
        return info;
    }
    try {
        auto vouchers = engine::DbfFile::open(folder.file("KyoVou.dbf"));
        if (vouchers->fieldIndex(u"VOUNUM") != store::VoucherField::VOUNUM)
            throw engine::EngineError(QStringLiteral(N_("not a voucher table")), vouchers->path());
        engine::StoredRecord record(*vouchers);
        const std::uint32_t count = vouchers->recordCount();
        if (count > 0) {
            info.first = voucherNumberAt(record, 0);
            info.last = voucherNumberAt(record, count - 1);
        }
    } catch (const engine::EngineError&) {
        info.code = 3;
        info.first = info.last = 0;
        return info;
    }
    try {
        info.project = store::readHeader(info.folder, QDate::currentDate()).projectCode.trimmed();
    } catch (const engine::EngineError&) {
        info.project.clear();
    }
    info.next = info.first;
    for (const ImportSettings& row : history) {
        if (!engine::Folder(row.source).sameAs(info.folder))
            continue;
        const int imported = numberOf(row.sourceLast);
        if (imported >= info.next)
            info.next = imported + 1;
    }
    return info;
}

QString sourceMessage(const SourceInfo& info)
{
    switch (info.code) {
    case 1:
        if (info.folder.isEmpty() || info.folder == QLatin1String("/"))
            return kyo::tr("Enter the folder of the project to import from");
        return kyo::tr("KYO data files not found in ") + info.folder;
    case 2:
        return kyo::tr("Cannot import from destination");
    case 3:
        return kyo::tr("ERROR") + QLatin1Char(' ') + info.folder;
    default:
        return {};
    }
}

QString rangeWarning(int start, int end, int next)
{
    if (start == next)
        return {};
    QString text = kyo::tr("Import") + QLatin1Char(' ') + numberText(start) + QLatin1Char('-') + numberText(end) + QStringLiteral("\r\n");
    if (start > next)
        text += numberText(next) + QLatin1Char('-') + numberText(start - 1) + kyo::tr(" not yet imported");
    else
        text += numberText(start) + QLatin1Char('-') + numberText(next - 1) + kyo::tr(" already imported");
    return text + QStringLiteral("\r\n") + kyo::tr("Continue?");
}

} // namespace kyo::import
