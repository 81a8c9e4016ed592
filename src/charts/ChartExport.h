#pragma once

#include "charts/ChartFigures.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kyo::charts
{

// A chart's figures as a table: the captions, then one row per bar pair,
// month end or rate date. Cells are numbers, dates (ISO) or texts.
struct FigureTable {
    QStringList captions;
    struct Cell {
        enum class Type { Text, Number, Date } type = Type::Text;
        QString text;
        double number = 0;
        QDate date;
        int decimals = 2;
    };
    std::vector<std::vector<Cell>> rows;
    // Budget: the rows of each section (first row and count), for the chart.
    std::vector<std::pair<int, int>> sections;
};
FigureTable figureTable(const ChartFigures& figures);

// The table as CSV (RFC 4180, UTF-8, CRLF), numbers plainly.
QByteArray figureCsv(const FigureTable& table);

// Writes the figures through the output writer (core/OutputFile.h); a
// failure leaves no file. The XLSX holds the table with typed cells and a
// native chart of the same kind beside it (bars per section, lines or a
// stacked area, rate steps). The message of a failure in error.
bool writeFigureCsv(const ChartFigures& figures, const QString& path, QString* error = nullptr);
bool writeFigureXlsx(const ChartFigures& figures, const QString& title, const QString& path, QString* error = nullptr);

} // namespace kyo::charts
