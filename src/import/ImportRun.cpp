#include "import/ImportRun.h"
#include "core/EngineMessages.h"

#include "archive/ZipArchive.h"
#include "core/Job.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/RecordScan.h"
#include "import/SourceCheck.h"
#include "store/PendingOperation.h"
#include "store/ProjectFiles.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherNumbering.h"

#include <QFileInfo>

namespace kyo::import
{

namespace
{

using engine::DbfFile;
using engine::EngineError;
namespace VF = store::VoucherField;

void (*g_probe)(const char*) = nullptr;

void probe(const char* step)
{
    if (g_probe)
        g_probe(step);
}

QString factKey(const char* k)
{
    return QString::fromLatin1(k);
}

// Drops what an unfinished import appended; the tables were held from before
// the first append, so every record beyond the old counts is the import's.
void undo(DbfFile& vouchers, std::uint32_t vouchersBefore, DbfFile& history, std::uint32_t historyBefore)
{
    if (vouchers.recordCount() < vouchersBefore || history.recordCount() < historyBefore)
        throw EngineError(QStringLiteral(N_("the table holds fewer records than before the import")), vouchers.path());
    vouchers.truncate(vouchersBefore);
    vouchers.sync();
    history.truncate(historyBefore);
    history.sync();
}

} // namespace

void setImportProbe(void (*p)(const char* step))
{
    g_probe = p;
}

ImportRun::ImportRun(const QString& projectFolder)
    : folder_(projectFolder)
{
    vouchers_ = DbfFile::open(store::projectFile(folder_, store::ProjectFile::Vouchers), engine::OpenMode::Exclusive);
    history_ = DbfFile::open(store::projectFile(folder_, store::ProjectFile::ImportHistory), engine::OpenMode::Exclusive);
}

ImportRun::~ImportRun() = default;

void ImportRun::release()
{
    vouchers_.reset();
    history_.reset();
}

std::optional<QString> ImportRun::prepare(std::vector<ImportSettings>& rows, const RunContext& context,
    jobs::JobControl* control)
{
    if (!vouchers_)
        throw EngineError(QStringLiteral(N_("the import no longer holds the vouchers")), folder_.path());
    const int length = vouchers_->recordLength();
    records_.clear();
    count_ = 0;
    // number after the later of this copy's last number and the table's
    int last = vouchers::lastVoucherNumberIn(*vouchers_, vouchers_->recordCount());
    if (last < 0) {
        try {
            auto archive = DbfFile::open(store::projectFile(folder_, store::ProjectFile::Archive));
            last = vouchers::lastVoucherNumberIn(*archive, archive->recordCount());
        } catch (const EngineError&) {
        }
    }
    int next = vouchers::numberAtSave(context.lastVoucherNumber, last);
    first_ = next;
    const std::vector<ImportSettings> history = readHistory(*history_);

    ConversionTarget target;
    target.projectFolder = folder_.path();
    target.layout = vouchers_->fields();
    target.accounts = context.accounts;
    target.currencies = context.currencies;
    target.workingDate = context.workingDate;
    const QString checking = kyo::tr("Checking ...");
    for (size_t done = 0; done < rows.size(); ++done) {
        ImportSettings& row = rows[done];
        if (control) {
            control->report(static_cast<double>(done) / static_cast<double>(rows.size()), checking);
            control->checkStop(); // only the scratch table is written, and that at the end
        }
        const SourceInfo info = checkSource(row.source, folder_.path(), history);
        if (!info.passed())
            return sourceMessage(info);
        row.project = info.project;
        const Conversion c = convertSource(row, target);
        if (c.error)
            return c.error->message();
        row.targetFirst = numberText(next);
        row.targetLast = numberText((next + static_cast<int>(c.count) - 1 + vouchers::kVoucherNumberModulus) % vouchers::kVoucherNumberModulus);
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const char* rec = c.records.data() + static_cast<size_t>(i) * static_cast<size_t>(length);
            records_.insert(records_.end(), rec, rec + length);
            char* mine = records_.data() + static_cast<size_t>(count_) * static_cast<size_t>(length);
            vouchers_->setValue(mine, VF::VOUNUM, vouchers::voucherNumberText(next));
            vouchers_->setValue(mine, VF::VOUDAT, context.workingDate);
            vouchers_->setValue(mine, VF::VOUUSR, context.user);
            next = (next + 1) % vouchers::kVoucherNumberModulus;
            ++count_;
        }
    }
    // a period holds no more vouchers than there are numbers
    periodVouchers_ = static_cast<std::int64_t>(vouchers_->recordCount()) + count_;
    if (periodVouchers_ > vouchers::kVoucherNumberModulus)
        return kyo::tr(N_("The vouchers to import do not fit into the period's 100000 voucher numbers.")) + QLatin1Char(' ')
            + kyo::tr(N_("Close the period and open the next one to enter more vouchers."));
    try {
        const QString scratch = folder_.file(QStringLiteral("NixVou.dbf"));
        DbfFile::create(scratch, vouchers_->fields());
        auto nixVou = DbfFile::open(scratch, engine::OpenMode::Exclusive);
        if (count_ > 0)
            nixVou->append(records_.data(), count_);
    } catch (const EngineError& e) {
        return ConversionError { 6, {}, platform::engineReason(e.message()) }.message();
    }
    return std::nullopt;
}

void ImportRun::proceed(const std::vector<ImportSettings>& rows, jobs::JobControl* control)
{
    if (!vouchers_)
        throw EngineError(QStringLiteral(N_("the import no longer holds the vouchers")), folder_.path());
    const std::uint32_t vouchersBefore = vouchers_->recordCount();
    const std::uint32_t historyBefore = history_->recordCount();
    int sequence = 0;
    {
        const std::vector<ImportSettings> history = readHistory(*history_);
        if (!history.empty())
            sequence = history.back().sequence;
    }
    QMap<QString, QString> facts;
    facts.insert(factKey("vouchers"), vouchers_->path());
    facts.insert(factKey("history"), history_->path());
    facts.insert(factKey("vouchersBefore"), QString::number(vouchersBefore));
    facts.insert(factKey("historyBefore"), QString::number(historyBefore));
    facts.insert(factKey("count"), QString::number(count_));
    const QString importing = kyo::tr("Import") + QStringLiteral(": ") + QString::number(count_) + kyo::tr(" vouchers to be imported");
    if (control) {
        control->report(0, importing);
        control->checkStop();
    }
    store::PendingOperation op(folder_.path(), QString::fromLatin1(kImportKind), facts);
    probe("intent");
    const QString zip = folder_.file(QStringLiteral("NixImp.Zip"));
    try {
        // the safety archive of both tables as they were (a failed write
        // leaves no archive of this run, never an older one)
        QFile::remove(zip);
        archive::ZipArchive safety(zip);
        if (control)
            safety.setProgress([control, &importing](double done) {
                control->report(0.5 * done, importing);
                return !control->stopRequested();
            });
        safety.addFiles(folder_.path(), { QFileInfo(vouchers_->path()).fileName(), QFileInfo(history_->path()).fileName() });
        op.step(QStringLiteral("archived"));
        probe("archived");
        if (control) {
            // the last point of stopping: from here the import runs to its end
            control->report(0.5, importing);
            control->checkStop();
        }
        if (count_ > 0) {
            DbfFile::Change change(*vouchers_);
            vouchers_->append(records_.data(), count_);
            change.commit();
        }
        vouchers_->sync();
        probe("vouchers");
        std::vector<char> rec(static_cast<size_t>(history_->recordLength()));
        for (const ImportSettings& row : rows) {
            ImportSettings stored = row;
            stored.sequence = ++sequence;
            stored.tag.clear();
            history_->blankRecord(rec.data());
            stored.toRecord(*history_, rec.data());
            history_->append(rec.data());
            probe("history");
        }
        history_->sync();
        op.step(QStringLiteral("written"));
        probe("written");
    } catch (const EngineError&) {
        undo(*vouchers_, vouchersBefore, *history_, historyBefore);
        op.commit();
        throw;
    } catch (const jobs::Stopped&) {
        // nothing appended yet: the safety archive of this run goes too
        QFile::remove(zip);
        op.commit();
        throw;
    } catch (const archive::ArchiveCancelled&) {
        QFile::remove(zip);
        op.commit();
        throw jobs::Stopped();
    } catch (const archive::ArchiveError& e) {
        undo(*vouchers_, vouchersBefore, *history_, historyBefore);
        op.commit();
        throw EngineError(e.message(), e.file());
    }
    op.commit();
    probe("committed");
}

QString sourceLabel(const ImportSettings& row)
{
    if (!row.project.trimmed().isEmpty())
        return row.project.trimmed();
    return QStringLiteral("~") + row.source.right(40);
}

void ImportRun::queueForPrinting(const std::vector<ImportSettings>& rows, const QString& importedOn)
{
    namespace PQ = store::PrintQueueField;
    if (count_ == 0 || rows.empty())
        return;
    auto queue = DbfFile::open(store::projectFile(folder_, store::ProjectFile::PrintQueue));
    DbfFile::Change change(*queue);
    engine::RecordAppender out(*queue);
    std::uint32_t n = 0;
    for (const ImportSettings& row : rows) {
        const int first = numberOf(row.targetFirst);
        const int last = numberOf(row.targetLast);
        const QString from = kyo::tr("From") + QLatin1Char(' ') + sourceLabel(row);
        for (int number = first; n < count_; number = (number + 1) % vouchers::kVoucherNumberModulus) {
            out.add()
                .set(PQ::VOUNUM, vouchers::voucherNumberText(number))
                .set(PQ::VPRCM1, QString())
                .set(PQ::VPRCM2, importedOn)
                .set(PQ::VPRCM3, from);
            ++n;
            if (number == last)
                break;
        }
    }
    out.flush();
    change.commit();
}

QString recoverImport(const store::PendingRecord& record)
{
    const QString vouchersPath = record.facts.value(factKey("vouchers"));
    const QString historyPath = record.facts.value(factKey("history"));
    if (record.steps.contains(QStringLiteral("written")))
        return kyo::tr("The interrupted import was complete: ") + record.facts.value(factKey("count")) + kyo::tr(" vouchers imported");
    auto vouchers = DbfFile::open(vouchersPath, engine::OpenMode::Exclusive);
    auto history = DbfFile::open(historyPath, engine::OpenMode::Exclusive);
    undo(*vouchers, record.facts.value(factKey("vouchersBefore")).toUInt(), *history, record.facts.value(factKey("historyBefore")).toUInt());
    return kyo::tr("The import was interrupted and undone; no voucher of it was imported.");
}

void registerImportRecovery(store::PendingRecovery& recovery)
{
    recovery.add(QString::fromLatin1(kImportKind), recoverImport);
}

} // namespace kyo::import
