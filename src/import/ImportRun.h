#pragma once

#include "import/ImportSettings.h"
#include "import/VoucherConversion.h"

#include "engine/Folder.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kyo::engine
{
class DbfFile;
}
namespace kyo::jobs
{
class JobControl;
}
namespace kyo::store
{
struct PendingRecord;
class PendingRecovery;
} // namespace kyo::store

namespace kyo::import
{

// The kind of intent file an import leaves while it changes the project.
inline constexpr const char* kImportKind = "import";

// What a run reads of the open project.
struct RunContext {
    QString projectFolder;
    int lastVoucherNumber = 0; // LastVoucherNumber
    QDate workingDate; // h_Date
    int user = 0; // the logged-in user's number
    QDate today;
    const AccountIndex* accounts = nullptr;
    QStringList currencies;
};

// One import run from "Next" to the end of "Proceed". It holds the
// project's vouchers and history exclusively from the numbering to the last
// write, so the numbers it gives are the numbers the vouchers get and no
// other copy saves a voucher between them.
class ImportRun
{
public:
    // EngineError when another user has either table open.
    explicit ImportRun(const QString& projectFolder);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Converts every row's source into NixVou.dbf and numbers the vouchers
    // after the project's last one. Each row learns its target range. On a
    // failure the message to show comes back (and nothing of the project
    // changed). With control it reports each source converted and ends on a
    // stop request before the next (jobs::Stopped).
    std::optional<QString> prepare(std::vector<ImportSettings>& rows, const RunContext& context,
        jobs::JobControl* control = nullptr);

    std::uint32_t count() const { return count_; }
    // The current vouchers once the prepared ones are in.
    std::int64_t periodVouchers() const { return periodVouchers_; }
    int firstNumber() const { return first_; }

    // Changes the project as one operation: the safety archive NixImp.Zip,
    // the vouchers appended, one history row per source. EngineError when it
    // failed; the project is then as it was before. After a kill the next
    // opening undoes or finishes it (recoverImport). With control it reports
    // its steps, and a stop request before the vouchers are appended undoes
    // what it began (jobs::Stopped): after that it runs to its end.
    void proceed(const std::vector<ImportSettings>& rows, jobs::JobControl* control = nullptr);

    // The print-queue entries of the imported vouchers: an empty first
    // line, importedOn ("This voucher was IMPORTED on " + the date) and the
    // source. Shares the queue with the other copies (appends only).
    void queueForPrinting(const std::vector<ImportSettings>& rows, const QString& importedOn);

    // Lets the tables go (Cancel, or after Proceed).
    void release();

private:
    engine::Folder folder_;
    std::unique_ptr<engine::DbfFile> vouchers_;
    std::unique_ptr<engine::DbfFile> history_;
    std::vector<char> records_;
    std::int64_t periodVouchers_ = 0;
    std::uint32_t count_ = 0;
    int first_ = 0;
};

// The source a print-queue entry names: the project code, or "~" and the
// end of the folder.
QString sourceLabel(const ImportSettings& row);

// The recovery of an import whose copy died: undoes it unless every table
// was written, and says which. EngineError when a table is held.
QString recoverImport(const store::PendingRecord& record);
void registerImportRecovery(store::PendingRecovery& recovery);

// A test hook: hears the name of every step of Proceed just done.
void setImportProbe(void (*probe)(const char* step));

} // namespace kyo::import
