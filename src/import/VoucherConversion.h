#pragma once

#include "engine/FieldDef.h"
#include "import/ImportSettings.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kyo::import
{

struct AccountEntry {
    QString type;
    QString parent;
    int level = 0;
};
// The accounts of the five series by code.
using AccountIndex = std::array<QHash<QString, AccountEntry>, 5>;
// Reads an accounts table. EngineError when it cannot be read.
AccountIndex readAccountIndex(const QString& path);

// Why a conversion stopped: 1 no vouchers in the range, 2 an unknown
// currency, 3 an account missing in the source, 4 no ancestor of it in the
// target, 5 a broken parent chain in the source, 6 a scratch copy failed.
struct ConversionError {
    int code = 0;
    QString voucher; // the voucher number (codes 2 to 6)
    QString detail; // the currency or account code, or the engine's reason
    // "ERROR! ..." as the user reads it, translated.
    QString message() const;
};

// What one source's conversion needs of the target.
struct ConversionTarget {
    QString projectFolder; // where NixVo1.dbf goes (this copy's scratch folder)
    engine::FieldList layout; // the target's voucher layout, which the scratch tables take
    const AccountIndex* accounts = nullptr;
    QStringList currencies; // CurList's codes
    QDate workingDate; // the value date of summary vouchers
};

struct Conversion {
    std::optional<ConversionError> error;
    // The converted vouchers in the target's record layout, unnumbered.
    std::vector<char> records;
    std::uint32_t count = 0;
    int recordLength = 0;
};

// Converts the vouchers of settings.sourceFirst to settings.sourceLast of
// the source settings.source (ChkImp) and writes them to NixVo1.dbf. The
// source is read under its table's header lock, so no other copy's change
// shows half; nothing of the source or the target project changes.
Conversion convertSource(const ImportSettings& settings, const ConversionTarget& target);

} // namespace kyo::import
