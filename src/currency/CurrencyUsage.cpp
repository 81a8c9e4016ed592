#include "currency/CurrencyUsage.h"

#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"

#include <QByteArray>
#include <vector>

namespace kyo::currency
{

namespace
{

// The distinct values of one character field, read as raw bytes in blocks.
std::set<QString> distinctCodes(const QString& path, const char* fieldName)
{
    engine::RecordScan scan = engine::RecordScan::open(path, engine::OpenMode::SqlShared);
    const int field = scan.field(QString::fromLatin1(fieldName));
    std::set<QByteArray> raw;
    for (const engine::RecordView& r : scan)
        raw.insert(r.raw(field).toByteArray());
    // decode each distinct value once, through the table's own code page
    const engine::FieldDef& def = scan.file().fields()[static_cast<std::size_t>(field)];
    std::set<QString> codes;
    std::vector<char> record(static_cast<std::size_t>(scan.file().recordLength()), ' ');
    for (const QByteArray& bytes : raw) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + def.offset);
        QString code = scan.file().value(record.data(), field).toString();
        while (code.endsWith(QLatin1Char(' ')))
            code.chop(1);
        codes.insert(code);
    }
    return codes;
}

} // namespace

void CurrencyUsage::reset(const QString& projectFolder)
{
    folder_ = projectFolder;
    accounts_.reset();
    vouchers_.reset();
    archive_.reset();
}

bool CurrencyUsage::usedIn(
    std::optional<std::set<QString>>& codes, const char* file, const char* field, const QString& code)
{
    if (!codes) {
        try {
            codes = distinctCodes(engine::Folder(folder_).file(file), field);
        } catch (const engine::EngineError&) {
            // asked again next time: another copy may have let go of the table
            return true;
        }
    }
    return codes->count(code) > 0;
}

bool CurrencyUsage::isUsed(const QString& code)
{
    using store::kProjectFiles;
    // the search stops at the first table that uses the code
    return usedIn(accounts_, kProjectFiles[1], "ACCCUR", code) || usedIn(vouchers_, kProjectFiles[0], "VOUCUR", code)
        || usedIn(archive_, kProjectFiles[5], "VOUCUR", code);
}

} // namespace kyo::currency
