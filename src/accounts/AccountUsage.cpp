#include "accounts/AccountUsage.h"

#include "engine/EngineError.h"
#include "engine/FieldCodec.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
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
    engine::RecordScan scan = engine::RecordScan::open(path);
    const engine::DbfFile& file = scan.file();
    const int debit = scan.field(QStringLiteral("VOUA%1D").arg(series));
    const int credit = scan.field(QStringLiteral("VOUA%1C").arg(series));

    // the code as a blank-padded record of the field, as the table stores it
    std::vector<char> probe(static_cast<size_t>(file.recordLength()));
    file.blankRecord(probe.data());
    try {
        file.setValue(probe.data(), debit, engine::Value(code));
    } catch (const engine::EngineError&) {
        return false; // a code the table cannot even hold is on no voucher
    }
    const engine::FieldDef& debitDef = file.fields()[static_cast<size_t>(debit)];
    const engine::FieldDef& creditDef = file.fields()[static_cast<size_t>(credit)];
    const QByteArray wanted(probe.data() + debitDef.offset, debitDef.length);
    const int wantedLength = engine::FieldCodec::trimmedLength(wanted.constData(), debitDef.length);

    auto matches = [&](const char* record, const engine::FieldDef& def) {
        const int length = engine::FieldCodec::trimmedLength(record + def.offset, def.length);
        return length == wantedLength
            && std::memcmp(record + def.offset, wanted.constData(), static_cast<size_t>(length)) == 0;
    };
    for (const engine::RecordView& r : scan)
        if (matches(r.data(), debitDef) || matches(r.data(), creditDef))
            return true;
    return false;
}

} // namespace

bool AccountUsed(const QString& projectFolder, int series, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || series < 0 || series > 4)
        return false;
    for (const int table : { store::ProjectFile::Vouchers, store::ProjectFile::Archive })
        if (tableUses(store::projectFile(projectFolder, table), series, trimmed))
            return true;
    return false;
}

} // namespace kyo::accounts
