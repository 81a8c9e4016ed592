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
    std::vector<LineKind> kinds; // what each row is
};

// The caption of an export's first column and the words in it.
QString kindCaption();
QString lineKindText(LineKind kind);

ExportTable exportTable(const PreparedReport& report);

// RFC 4180: UTF-8, CRLF line ends, a field quoted when it holds a comma, a
// quote or a line break (quotes doubled); the header row first, and first in
// every row what the line is (heading, detail, subtotal, total). Numbers are
// written with a '.' and the decimals they print with, without grouping,
// dates as yyyy-mm-dd, so that a spreadsheet reads them as values. A text
// beginning with '=', '+', '-' or '@' goes out quoted behind an apostrophe,
// so that a spreadsheet shows it as the text and never runs it.
QByteArray csvText(const ExportTable& table);

// Both write beside the target and rename it into place: on failure nothing
// is left at the target (an older file stays as it was). The message of a
// failure in error.
bool writeCsv(const PreparedReport& report, const QString& path, QString* error = nullptr);
// An XLSX workbook of one sheet named after the report: above the table the
// report's name, project, period, currency and print date (also the file's
// properties), then the header row, bold, frozen and with an autofilter,
// and the rows; numbers as numbers with their column's decimals and
// grouping as the cell format, dates as dates, the columns as wide as
// their contents.
bool writeXlsx(const PreparedReport& report, const QString& path, QString* error = nullptr);

} // namespace kyo::reportengine
