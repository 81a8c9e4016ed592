#pragma once

#include "charts/ChartFigures.h"
#include "charts/ChartReport.h"

#include <QString>
#include <array>

namespace kyo::charts
{

enum class ChartFormat { Pdf, Svg, Csv, Xlsx };

// What the header is made of, from the open project and the user's formats.
struct HeaderInput {
    QString project;
    QString projectCode;
    std::array<QString, 5> seriesNames;
    QString shortDateFormat = QStringLiteral("dd/MM/yy");
    QString language = QStringLiteral("EN");
    QDate today;
    QChar currencyMode = QLatin1Char('C'); // C converted, S selected
};
ChartHeader chartHeader(const ChartFigures& figures, const HeaderInput& input);

// Writes the chart: PDF and SVG as the report engine draws it (vectors),
// CSV and XLSX its figures (the XLSX with a native chart). Written through
// the output writer (core/OutputFile.h): a failure leaves no file.
bool writeChart(const ChartFigures& figures, const ChartHeader& header, ChartFormat format, const QString& path,
    QString* error = nullptr);

} // namespace kyo::charts
