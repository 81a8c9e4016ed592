#include "periods/BalanceExport.h"
#include "core/EngineMessages.h"
#include "engine/TextCase.h"

#include "core/DateFormats.h"
#include "core/Periods.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/Table.h"
#include "periods/BalanceCalculation.h"
#include "periods/PeriodMove.h"
#include "store/PendingOperation.h"
#include "store/ProjectFiles.h"
#include "store/ProjectFolder.h"
#include "store/ProjectHeader.h"
#include "store/ProjectState.h"
#include "store/ScratchFolder.h"
#include "store/ScratchTables.h"
#include "store/SeriesStats.h"
#include "store/TableLayouts.h"
#include "users/UserEntry.h"

namespace kyo::periods
{

namespace
{

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

void exportWindow(const BalanceExportOptions& o, const store::ProjectHeader& header, const QDate& startDate,
    QDate& from, QDate& until)
{
    from = o.from;
    until = o.until;
    if (!from.isValid() || !until.isValid()) {
        app::PeriodScheme scheme;
        scheme.monthsPerPeriod = header.monthsPerPeriod;
        scheme.startDate = startDate;
        const app::PeriodBounds period
            = app::ComputePeriodBounds(store::dateOfDayNumber(header.workingDate), o.today, scheme);
        from = from.isValid() ? from : period.firstDay;
        until = until.isValid() ? until : period.lastDay;
    }
}

BalanceExport exportBalances(const BalanceExportOptions& o, const store::ProjectHeader& header,
                             const store::ProjectState& state)
{
    BalanceExport out;
    const QString folder = engine::FolderPath::withSlash(o.folder);
    try {
        // the calculation rewrites its accounts table: a scratch copy of the project's
        const QString accounts = store::scratchPath(folder, QString::fromLatin1(store::Scratch::kNix1));
        store::copyToScratch(store::projectFile(folder, store::ProjectFile::Accounts),
            folder, QString::fromLatin1(store::Scratch::kNix1));
        engine::Table rates;
        rates.setFolder(folder);
        rates.setFileName(store::projectFileName(store::ProjectFile::Currencies));
        QString selected = header.currency;
        currency::Currencies currencies(rates, selected);
        currencies.LoadCurList();
        const QString target = o.currency.isEmpty() ? currencies.SelCur : engine::upperText(o.currency);
        if (!currencies.find(target)) {
            out.error = kyo::tr("The project has no currency ") + target;
            return out;
        }
        QDate from, until;
        exportWindow(o, header, currencies.StartDate, from, until);

        BalanceJob job;
        job.projectFolder = folder;
        job.programFolder = o.programFolder;
        job.accountsPath = accounts;
        job.firstSeries = 0;
        job.lastSeries = 4;
        job.currency = target.leftJustified(3, QLatin1Char(' ')).left(3);
        job.currencyMode = o.mode;
        job.period = definition::Period::of(o.byValueDate ? QLatin1Char('v') : QLatin1Char('t'), from, until);
        job.seriesCount = state.seriesCount;
        job.currencyCount = currencies.CurCount();
        job.rate = [&currencies](QStringView code, QDate date) { return currencies.CurRate(code, date); };
        job.budgetDate = store::dateOfDayNumber(header.budgetRateDate);
        job.today = o.today;
        job.from = from; // exact, whatever the year: the period holds two digits of it
        job.until = until;
        job.gatherVouchers = false; // the figures alone are printed
        if (o.progress)
            job.display = [&o](DisplayStep step, const QString& text) {
                if (step == DisplayStep::Voucher)
                    o.progress(kyo::tr("Processing voucher ") + text);
            };
        const BalanceResult result = calculateBalances(job);
        if (result.outcome != Completed) {
            out.error = result.error.isEmpty() ? kyo::tr("The calculation was cancelled") : result.error;
            out.error.replace(QLatin1Char('\n'), QStringLiteral(": "));
            return out;
        }

        using namespace store::AccountField;
        QString csv = QStringLiteral("series,account,description,type,currency,period\r\n");
        engine::Table table;
        table.setFolder(folder);
        table.setFileName(QString::fromLatin1(store::Scratch::kNix1));
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            const QStringList row = { table.value(ACCSER).toString(), table.value(ACCCOD).toString().trimmed(),
                table.value(ACCDES).toString().trimmed(), table.value(ACCTYP).toString(),
                table.value(ACCCUR).toString().trimmed(),
                QString::number(table.value(ACCPER).toDouble(), 'f', 4) };
            QStringList fields;
            for (const QString& f : row)
                fields << csvField(f);
            csv += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        table.close();
        out.csv = csv;
    } catch (const engine::EngineError& e) {
        out.error = platform::engineReason(e.message()) + (e.file().isEmpty() ? QString() : QStringLiteral(": ") + e.file());
    }
    return out;
}

} // namespace kyo::periods
