#include "currency/CurrencyUsage.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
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
    auto file = engine::DbfFile::open(path, engine::OpenMode::SqlShared);
    const int field = file->fieldIndex(QString::fromLatin1(fieldName));
    if (field < 0)
        throw engine::EngineError(QStringLiteral("the table has no field %1").arg(QLatin1String(fieldName)), path);
    const engine::FieldDef& def = file->fields()[static_cast<std::size_t>(field)];
    const auto length = static_cast<std::size_t>(file->recordLength());
    constexpr std::uint32_t kBlock = 1024;
    std::vector<char> block(length * kBlock);
    std::set<QByteArray> raw;
    const std::uint32_t count = file->recordCount();
    for (std::uint32_t first = 0; first < count; first += kBlock) {
        const std::uint32_t got = file->readRecords(first, kBlock, block.data());
        if (got == 0)
            break;
        for (std::uint32_t i = 0; i < got; ++i) {
            const char* record = block.data() + static_cast<std::size_t>(i) * length;
            if (*record != '*')
                raw.insert(QByteArray(record + def.offset, def.length));
        }
    }
    // decode each distinct value once, through the table's own code page
    std::set<QString> codes;
    std::vector<char> record(length, ' ');
    for (const QByteArray& bytes : raw) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + def.offset);
        QString code = file->value(record.data(), field).toString();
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
            codes = distinctCodes(engine::FolderPath::resolve(folder_, QString::fromLatin1(file)), field);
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
