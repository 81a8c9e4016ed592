#include "vouchers/VoucherPrinting.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherRules.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <vector>

namespace kyo::vouchers
{

namespace
{

QString trimmed(const engine::Value& v)
{
    QString t = v.toString();
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

bool locateNumber(engine::Table& queue, const QString& number)
{
    return queue.locate(QStringLiteral("VOUNUM"), {engine::Value(number)});
}

} // namespace

namespace PrintQueueUpkeep
{

std::optional<CommentLines> queuedComments(engine::Table& queue, const QString& number)
{
    using namespace store::PrintQueueField;
    if (!locateNumber(queue, number))
        return std::nullopt;
    return CommentLines {trimmed(queue.value(VPRCM1)), trimmed(queue.value(VPRCM2)), trimmed(queue.value(VPRCM3))};
}

void enqueue(engine::Table& queue, const QString& number, const CommentLines& comments)
{
    if (locateNumber(queue, number))
        return;
    queue.appendRecord({engine::Value(number), engine::Value(comments[0]), engine::Value(comments[1]),
        engine::Value(comments[2])});
}

void dequeue(engine::Table& queue, const QString& number)
{
    if (locateNumber(queue, number))
        queue.remove();
}

} // namespace PrintQueueUpkeep

VoucherPrinting::VoucherPrinting(PrintingContext context)
    : ctx_(context)
{
}

std::optional<PrintoutData> VoucherPrinting::gather(const QString& number, const CommentLines& comments, bool archive)
{
    using namespace store::VoucherField;
    engine::Query voucher;
    voucher.setFolder(ctx_.app.projectFolder);
    // the number is only ever digits; quoting it keeps the statement whole
    // whatever a damaged queue holds
    QString safeNumber = number;
    safeNumber.remove(QLatin1Char('"'));
    voucher.setSql(QStringLiteral("SELECT * FROM KYO") + (archive ? QStringLiteral("VOB") : QStringLiteral("VOU"))
        + QStringLiteral(".DBF WHERE VouNum = \"") + safeNumber + QLatin1Char('"'));
    voucher.open();
    if (voucher.isEmpty())
        return std::nullopt;

    engine::Query accounts;
    accounts.setFolder(ctx_.app.projectFolder);
    accounts.setSql(QStringLiteral("SELECT AccSer, AccCod, AccDes FROM KyoAcc.dbf"));
    accounts.open();
    QHash<QString, QString> descriptions;
    for (accounts.first(); !accounts.eof(); accounts.next())
        descriptions.insert(trimmed(accounts.value(0)) + QLatin1Char('|') + trimmed(accounts.value(1)),
            trimmed(accounts.value(2)));

    PrintoutData d;
    d.projectName = ctx_.session.header.title;
    d.number = trimmed(voucher.value(VOUNUM));
    d.date = voucher.value(VOUDAT).toDate();
    d.valueDate = voucher.value(VOUVAL).toDate();
    d.payer = trimmed(voucher.value(VOUWHO));
    d.description = trimmed(voucher.value(VOUDES));
    d.user = QString::number(voucher.value(VOUUSR).toInt());
    d.amount = voucher.value(VOUAMT).toDouble();
    d.currency = trimmed(voucher.value(VOUCUR));
    const currency::CurrencyEntry* entry = ctx_.currencies.find(d.currency);
    d.decimals = decimalsOf(entry ? std::optional<QChar>(entry->decimals) : std::nullopt);
    d.referenceDebit = trimmed(voucher.value(VOURFD));
    d.referenceCredit = trimmed(voucher.value(VOURFC));
    for (int n = 0; n < store::kSeriesCount; ++n) {
        PrintoutData::SeriesLine& line = d.series[static_cast<size_t>(n)];
        line.name = ctx_.dm.state.seriesName[static_cast<size_t>(n)].trimmed();
        line.debitCode = trimmed(voucher.value(debitAccount(n)));
        line.creditCode = trimmed(voucher.value(creditAccount(n)));
        const QString series = QString::number(n) + QLatin1Char('|');
        line.debitDescription = descriptions.value(series + line.debitCode);
        line.creditDescription = descriptions.value(series + line.creditCode);
    }
    d.comments = comments;
    d.printDate = ctx_.app.today;
    d.longDateFormat = ctx_.app.dateFormats.longFormat;
    return d;
}

VoucherPrinting::Result VoucherPrinting::PrintVoucher(const QString& number, const CommentLines& comments, bool archive)
{
    // a failed or printer-bound print-out must not leave the last file's name behind
    lastPdfFile_.clear();
    std::optional<PrintoutData> data;
    try {
        data = gather(number, comments, archive);
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
        return Result::Failed;
    }
    if (!data)
        return Result::NoSuchVoucher;
    VoucherDocument document(*data);
    const PrintService::Outcome outcome = ctx_.service.print(document);
    if (!outcome.error.isEmpty()) {
        ctx_.dialogs.error(outcome.error);
        return Result::Failed;
    }
    lastPdfFile_ = outcome.pdfFile;
    if (!lastPdfFile_.isEmpty())
        ctx_.dm.showStatus(tr(N_("Voucher printed to ")) + lastPdfFile_);
    return outcome.printed ? Result::Printed : Result::Failed;
}

QString printedFilesMessage(const QStringList& files)
{
    if (files.size() == 1)
        return tr(N_("Voucher printed to ")) + files.front();
    const QString folder = QFileInfo(files.front()).absolutePath() + QLatin1Char('/');
    return tr(N_("%d vouchers printed to the folder ")).replace(QStringLiteral("%d"), QString::number(files.size()))
        + folder;
}

void VoucherPrinting::PrintQueue(const std::optional<QString>& startNumber)
{
    using namespace store::PrintQueueField;
    engine::Table& queue = ctx_.dm.TblVpr;
    queue.close();
    queue.setExclusive(true);
    try {
        queue.open();
    } catch (const engine::EngineError&) {
        queue.setExclusive(false);
        ctx_.dialogs.warning(tr(N_("Another user is editing")) + QStringLiteral(" TblVpr \n") + tr(N_("Try later")));
        return;
    }
    const auto release = [&queue] {
        queue.close();
        queue.setExclusive(false);
    };
    try {
        const int count = queue.recordCount();
        if (count > 0) {
            QString start;
            bool print = true;
            if (startNumber) {
                start = *startNumber;
            } else {
                queue.first();
                start = trimmed(queue.value(VOUNUM));
                const bool mayEmpty = ctx_.app.userLevel >= 4;
                QString question = tr(N_("There are still %d vouchers to be printed")).replace(
                                       QStringLiteral("%d"), QString::number(count))
                    + QLatin1Char('\n') + tr(N_("Do you want to print them now?"));
                if (mayEmpty)
                    question += QLatin1Char('\n') + tr(N_("(Press <Cancel> to empty the queue)"));
                platform::MessageRequest request;
                request.kind = platform::MessageKind::Confirmation;
                request.text = question;
                request.buttons = mayEmpty ? platform::Buttons::YesNoCancel : platform::Buttons::YesNo;
                // Escape keeps the queue: only the Cancel button empties it
                request.escapeAnswer = platform::Answer::No;
                const platform::Answer answer = ctx_.dialogs.message(request);
                if (answer == platform::Answer::Cancel && mayEmpty) {
                    platform::MessageRequest confirmEmpty;
                    confirmEmpty.kind = platform::MessageKind::Confirmation;
                    confirmEmpty.text = tr(N_("Empty the print queue?")) + QLatin1Char('\n')
                        + tr(N_("The queued vouchers will not be printed."));
                    confirmEmpty.buttons = platform::Buttons::YesNo;
                    confirmEmpty.defaultAnswer = platform::Answer::No;
                    if (ctx_.dialogs.message(confirmEmpty) == platform::Answer::Yes)
                        queue.emptyTable();
                }
                print = answer == platform::Answer::Yes;
            }
            if (print) {
                // the entries from the starting one to the end, gathered first:
                // deleting the last record leaves the cursor on the one before
                struct Entry {
                    engine::Bookmark mark;
                    QString number;
                    CommentLines comments;
                };
                std::vector<Entry> entries;
                bool started = false;
                for (queue.first(); !queue.eof(); queue.next()) {
                    const QString number = trimmed(queue.value(VOUNUM));
                    started = started || number == start;
                    if (started)
                        entries.push_back({queue.bookmark(), number,
                            {trimmed(queue.value(VPRCM1)), trimmed(queue.value(VPRCM2)), trimmed(queue.value(VPRCM3))}});
                }
                QStringList files;
                for (const Entry& entry : entries) {
                    if (PrintVoucher(entry.number, entry.comments) == Result::Failed)
                        break;
                    if (!lastPdfFile_.isEmpty())
                        files << lastPdfFile_;
                    queue.gotoBookmark(entry.mark);
                    queue.remove();
                }
                if (!files.isEmpty())
                    ctx_.dialogs.information(printedFilesMessage(files));
            }
        }
    } catch (const engine::EngineError& e) {
        ctx_.dialogs.engineError(e);
    }
    release();
}

} // namespace kyo::vouchers
