#include "accounts/AccountUsage.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"
#include "engine/FolderPath.h"
#include "store/ProjectFiles.h"

#include <QByteArray>
#include <cstring>
#include <vector>

namespace kyo::accounts
{

namespace
{

// Compares the stored bytes of the two account fields with the code encoded
// in the table's code page, so a scan of many thousand vouchers decodes
// nothing.
bool tableUses(const QString& path, int series, const QString& code)
{
    auto file = engine::DbfFile::open(path);
    const QString debitName = QStringLiteral("VOUA%1D").arg(series);
    const QString creditName = QStringLiteral("VOUA%1C").arg(series);
    const int debit = file->fieldIndex(debitName);
    const int credit = file->fieldIndex(creditName);
    if (debit < 0 || credit < 0)
        throw engine::EngineError(
            QStringLiteral("the voucher table has no field %1").arg(debit < 0 ? debitName : creditName), path);

    // the code as a blank-padded record of the field, as the table stores it
    std::vector<char> probe(static_cast<size_t>(file->recordLength()));
    file->blankRecord(probe.data());
    try {
        file->setValue(probe.data(), debit, engine::Value(code));
    } catch (const engine::EngineError&) {
        return false; // a code the table cannot even hold is on no voucher
    }
    const engine::FieldDef& debitDef = file->fields()[static_cast<size_t>(debit)];
    const engine::FieldDef& creditDef = file->fields()[static_cast<size_t>(credit)];
    const QByteArray wanted(probe.data() + debitDef.offset, debitDef.length);
    const int wantedLength = engine::FieldCodec::trimmedLength(wanted.constData(), debitDef.length);

    auto matches = [&](const char* record, const engine::FieldDef& def) {
        const int length = engine::FieldCodec::trimmedLength(record + def.offset, def.length);
        return length == wantedLength
            && std::memcmp(record + def.offset, wanted.constData(), static_cast<size_t>(length)) == 0;
    };

    const std::uint32_t count = file->recordCount();
    const int recordLength = file->recordLength();
    constexpr std::uint32_t kBatch = 1024;
    std::vector<char> buffer(static_cast<size_t>(kBatch) * static_cast<size_t>(recordLength));
    for (std::uint32_t first = 0; first < count; first += kBatch) {
        const std::uint32_t got = file->readRecords(first, std::min(kBatch, count - first), buffer.data());
        for (std::uint32_t i = 0; i < got; ++i) {
            const char* record = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(recordLength);
            if (*record == '*')
                continue;
            if (matches(record, debitDef) || matches(record, creditDef))
                return true;
        }
        if (got == 0)
            break;
    }
    return false;
}

} // namespace

bool AccountUsed(const QString& projectFolder, int series, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || series < 0 || series > 4)
        return false;
    const QString folder = engine::FolderPath::withSlash(projectFolder);
    for (const char* table : { store::kProjectFiles[0], store::kProjectFiles[5] }) {
        const QString path = engine::FolderPath::resolve(folder, QString::fromLatin1(table));
        if (tableUses(path, series, trimmed))
            return true;
    }
    return false;
}

} // namespace kyo::accounts
