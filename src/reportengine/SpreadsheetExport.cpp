#include "reportengine/SpreadsheetExport.h"
#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <map>
#include <xlsxwriter.h>

namespace kyo::reportengine {

namespace {

using Line = std::vector<ExportTable::Cell>; // cells by report column

// Calls visit(line) for every exported line of the report with text, in
// print order, one page in memory at a time. A band prints on one page, so
// a line never spans two.
void forEachLine(const PreparedReport& report, const std::function<void(Line&)>& visit)
{
    const std::size_t columns = report.columns().size();
    std::map<int, Line> lines;
    for (int p = 0; p < report.pageCount(); ++p) {
        lines.clear();
        for (const PrintedItem& item : report.page(p).items) {
            if (item.line < 0 || item.column < 0)
                continue;
            Line& line = lines[item.line];
            if (line.empty())
                line.resize(columns);
            ExportTable::Cell& cell = line[std::size_t(item.column)];
            cell.text = item.text;
            cell.value = item.text.isEmpty() ? engine::Value() : item.value;
            cell.decimals = item.decimals;
        }
        for (auto& [number, line] : lines) {
            const bool anyText = std::any_of(
                line.begin(), line.end(), [](const ExportTable::Cell& c) { return !c.text.trimmed().isEmpty(); });
            if (anyText)
                visit(line);
        }
    }
}

// The columns that print any text, left to right, with their captions and
// decimals: what a writer needs before the first row. The rows then come
// from a second pass.
struct ExportColumns {
    std::vector<int> order;
    QStringList captions;
    std::vector<int> decimals;
};

ExportColumns exportColumns(const PreparedReport& report)
{
    const std::vector<ExportColumn>& columns = report.columns();
    std::vector<bool> used(columns.size(), false);
    std::vector<int> decimals(columns.size(), -1);
    forEachLine(report, [&](Line& line) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            if (!line[c].text.trimmed().isEmpty())
                used[c] = true;
            if (line[c].value.isNumber())
                decimals[c] = std::max(decimals[c], int(line[c].decimals));
        }
    });
    ExportColumns out;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (used[c])
            out.order.push_back(int(c));
    std::stable_sort(out.order.begin(), out.order.end(),
        [&](int a, int b) { return columns[std::size_t(a)].left < columns[std::size_t(b)].left; });
    for (int c : out.order) {
        out.captions << columns[std::size_t(c)].caption;
        out.decimals.push_back(decimals[std::size_t(c)]);
    }
    return out;
}

// The rows of the export in order, each with the cells of the columns.
void forEachRow(const PreparedReport& report, const ExportColumns& columns,
    const std::function<void(std::vector<ExportTable::Cell>&)>& visit)
{
    std::vector<ExportTable::Cell> row;
    forEachLine(report, [&](Line& line) {
        row.clear();
        for (int c : columns.order)
            row.push_back(std::move(line[std::size_t(c)]));
        visit(row);
    });
}

} // namespace

ExportTable exportTable(const PreparedReport& report)
{
    const ExportColumns columns = exportColumns(report);
    ExportTable out;
    out.captions = columns.captions;
    out.columnDecimals = columns.decimals;
    forEachRow(report, columns, [&](std::vector<ExportTable::Cell>& row) { out.rows.push_back(std::move(row)); });
    return out;
}

namespace {

QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString cellCsv(const ExportTable::Cell& cell)
{
    if (cell.value.isNumber())
        return QString::number(cell.value.toDouble(), 'f', std::max(0, cell.decimals));
    if (cell.value.isDate())
        return cell.value.toDate().toString(Qt::ISODate);
    return csvField(cell.text.trimmed());
}

QString excelNumberFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#,##0");
}

} // namespace

namespace {

QByteArray csvHeader(const QStringList& captions)
{
    QStringList header;
    for (const QString& c : captions)
        header << csvField(c);
    return (header.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

QByteArray csvRow(const std::vector<ExportTable::Cell>& row)
{
    QStringList fields;
    for (const auto& cell : row)
        fields << cellCsv(cell);
    return (fields.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

} // namespace

QByteArray csvText(const ExportTable& table)
{
    QByteArray out = csvHeader(table.captions);
    for (const auto& row : table.rows)
        out += csvRow(row);
    return out;
}

bool writeCsv(const PreparedReport& report, const QString& path, QString* error)
{
    try {
        const ExportColumns columns = exportColumns(report);
        engine::AtomicFile::write(path, [&](int fd) {
            QByteArray chunk = csvHeader(columns.captions);
            long long offset = 0;
            auto flush = [&] {
                engine::AtomicFile::writeAll(fd, chunk.constData(), size_t(chunk.size()), offset, path);
                offset += chunk.size();
                chunk.clear();
            };
            forEachRow(report, columns, [&](std::vector<ExportTable::Cell>& row) {
                chunk += csvRow(row);
                if (chunk.size() >= (1 << 20))
                    flush();
            });
            flush();
        });
        return true;
    } catch (const engine::EngineError& e) {
        if (error)
            *error = platform::engineReason(e.message()) + QLatin1String(": ") + path;
    }
    return false;
}

bool writeXlsx(const PreparedReport& report, const QString& path, QString* error)
{
    ExportColumns columns;
    try {
        columns = exportColumns(report);
    } catch (const engine::EngineError& e) {
        if (error)
            *error = platform::engineReason(e.message());
        return false;
    }
    const QString temp = engine::AtomicFile::besideName(path);
    const QByteArray tempName = QFile::encodeName(temp);
    // rows go out one by one and leave memory as they do
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        if (error)
            *error = kyo::tr(N_("The spreadsheet cannot be written: ")) + path;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    std::map<int, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals) {
        auto it = numberFormats.find(decimals);
        if (it != numberFormats.end())
            return it->second;
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, excelNumberFormat(decimals).toLatin1().constData());
        numberFormats[decimals] = f;
        return f;
    };
    worksheet_freeze_panes(sheet, 1, 0);
    for (int c = 0; c < columns.captions.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.captions.at(c).toUtf8().constData(), bold);
    lxw_row_t row = 1;
    QString failure;
    try {
        forEachRow(report, columns, [&](std::vector<ExportTable::Cell>& cells) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const ExportTable::Cell& cell = cells[c];
                const lxw_col_t col = lxw_col_t(c);
                if (cell.value.isNumber()) {
                    const int decimals = std::max(0, columns.decimals[c]);
                    worksheet_write_number(sheet, row, col, cell.value.toDouble(), numberFormat(decimals));
                } else if (cell.value.isDate()) {
                    const QDate d = cell.value.toDate();
                    lxw_datetime when { d.year(), d.month(), d.day(), 0, 0, 0 };
                    worksheet_write_datetime(sheet, row, col, &when, dateFormat);
                } else {
                    const QString text = cell.text.trimmed();
                    if (!text.isEmpty())
                        worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
                }
            }
            ++row;
        });
    } catch (const engine::EngineError& e) {
        failure = platform::engineReason(e.message());
    }
    if (!failure.isEmpty()) {
        workbook_close(book);
        QFile::remove(temp);
        if (error)
            *error = failure;
        return false;
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(temp);
        if (error)
            *error = kyo::tr(N_("The spreadsheet cannot be written: ")) + path + QLatin1String(" (")
                + QString::fromUtf8(lxw_strerror(result)) + QLatin1Char(')');
        return false;
    }
    try {
        engine::AtomicFile::commit(temp, path);
        return true;
    } catch (const engine::EngineError& e) {
        if (error)
            *error = platform::engineReason(e.message()) + QLatin1String(": ") + path;
    }
    return false;
}

} // namespace kyo::reportengine
