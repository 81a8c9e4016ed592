#include "charts/ChartOutput.h"

#include "charts/ChartExport.h"
#include "core/DateFormats.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SvgExport.h"

namespace kyo::charts
{

ChartHeader chartHeader(const ChartFigures& f, const HeaderInput& in)
{
    ChartHeader h;
    h.project = in.project;
    h.projectCode = in.projectCode;
    h.language = in.language;
    // the user's date order with the year in full, as the reports print a period
    QString format = in.shortDateFormat;
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QLocale locale(in.language.toLower());
    h.printDate = kyo::tr(N_("Printed ")) + app::formatDate(in.today, format, locale);
    h.period = kyo::tr(N_("over period ")) + app::formatDate(f.from, format, locale) + QStringLiteral(" - ")
        + app::formatDate(f.until, format, locale);
    if (f.kind != ChartKind::Rates) {
        h.currency = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + f.currency
            + (in.currencyMode == QLatin1Char('S') ? kyo::tr(N_(" (Selected)")) : kyo::tr(N_(" (Converted)")));
        const QString name = in.seriesNames[size_t(std::clamp(f.series, 0, 4))].trimmed();
        h.series = kyo::tr(N_("Series")) + QLatin1Char(' ') + QString::number(f.series)
            + (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
        if (f.kind == ChartKind::Budget)
            h.series += QLatin1Char(' ') + kyo::tr(N_("Level")).toLower() + QLatin1Char(' ') + QString::number(f.level);
    }
    return h;
}

bool writeChart(
    const ChartFigures& figures, const ChartHeader& header, ChartFormat format, const QString& path, QString* error)
{
    if (format == ChartFormat::Csv)
        return writeFigureCsv(figures, path, error);
    if (format == ChartFormat::Xlsx)
        return writeFigureXlsx(figures, chartTitle(figures.kind), path, error);
    try {
        ChartReport chart;
        chart.build(figures, header);
        const reportengine::PreparedReport prepared = reportengine::Prepare(chart.report());
        return format == ChartFormat::Pdf ? reportengine::writePdf(prepared, path, error)
                                          : reportengine::writeSvg(prepared, path, error);
    } catch (const engine::EngineError& e) {
        if (error)
            *error = e.message();
    }
    return false;
}

} // namespace kyo::charts
