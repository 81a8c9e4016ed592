#pragma once

#include "core/PrintQueue.h"
#include "vouchers/VoucherPrintout.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kyo::app
{
struct AppState;
}
namespace kyo::currency
{
class Currencies;
}
namespace kyo::engine
{
class Table;
}
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::vouchers
{

using CommentLines = std::array<QString, 3>;

// What the printing of vouchers reads and asks.
struct PrintingContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    PrintService& service;
};

// The printed voucher and the print queue KyoVpr.dbf.
// What the user is told after the queue was printed to PDF files: the file,
// or how many and the folder they are in.
QString printedFilesMessage(const QStringList& files);

// The voucher subsystem's print queue: it is the queue the import prints
// through.
class VoucherPrinting final : public app::PrintQueue
{
public:
    explicit VoucherPrinting(PrintingContext context);

    // The print-out data of a saved voucher, read from the current vouchers
    // or the archive; nullopt when there is no voucher of that number.
    std::optional<PrintoutData> gather(const QString& number, const CommentLines& comments, bool archive = false);
    // Builds and prints the print-out of the voucher; a failure of the
    // tables or the printer is shown to the user.
    enum class Result { Printed, NoSuchVoucher, Failed };
    Result PrintVoucher(const QString& number, const CommentLines& comments, bool archive = false);
    // Prints the queued vouchers, from the entry with startNumber on when
    // given (no question is asked then), deleting each entry once printed
    // (or naming no voucher). A printer failure ends the walk, leaving the
    // entry queued.
    void PrintQueue(const std::optional<QString>& startNumber = std::nullopt);
    void printQueueFrom(const QString& firstNumber) override { PrintQueue(firstNumber); }

    // Where the last print-out went when it became a file; the voucher window
    // shows it in its status line, and the main window's status bar (the
    // data module's status) names it. Empty after printing on a printer.
    const QString& lastPdfFile() const { return lastPdfFile_; }

private:
    PrintingContext ctx_;
    QString lastPdfFile_;
};

// The queue upkeep of a save, on the queue table (open, shared).
namespace PrintQueueUpkeep
{
// The queued comment lines of the voucher, when it is queued.
std::optional<CommentLines> queuedComments(engine::Table& queue, const QString& number);
// Queues the voucher when it is not queued yet.
void enqueue(engine::Table& queue, const QString& number, const CommentLines& comments);
// Removes the voucher's entry, when it has one.
void dequeue(engine::Table& queue, const QString& number);
} // namespace PrintQueueUpkeep

} // namespace kyo::vouchers
