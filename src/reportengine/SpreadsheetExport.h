#pragma once

#include "reportengine/PreparedReport.h"

#include <QString>
#include <vector>

namespace kyo::reportengine {

// A prepared report as a table: one row per printed line of its exported
// bands (detail lines, group headings, subtotal lines), the printed columns
// left to right with their header captions. Lines that print no text at all
// (rules, empty lines) are left out. Numbers and dates keep their type.
struct ExportTable {
    struct Cell {
        QString text;         // as printed
        engine::Value value;  // number, date or text
        int decimals = -1;    // a number's decimals as printed
    };
    QStringList captions;
    std::vector<int> columnDecimals; // the most decimals a column's numbers print with; -1 none
    std::vector<std::vector<Cell>> rows;
};

ExportTable exportTable(const PreparedReport& report);

// RFC 4180: UTF-8, CRLF line ends, a field quoted when it holds a comma, a
// quote or a line break (quotes doubled); the header row first. Numbers are
// written with a '.' and the decimals they print with, without grouping,
// dates as yyyy-mm-dd, so that a spreadsheet reads them as values.
QByteArray csvText(const ExportTable& table);

// Both write beside the target and rename it into place: on failure nothing
// is left at the target (an older file stays as it was). The message of a
// failure in error.
bool writeCsv(const PreparedReport& report, const QString& path, QString* error = nullptr);
// An XLSX workbook of one sheet: the header row bold and frozen, numbers as
// numbers with their column's decimals as the cell format, dates as dates.
bool writeXlsx(const PreparedReport& report, const QString& path, QString* error = nullptr);

} // namespace kyo::reportengine
