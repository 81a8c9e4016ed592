#include "reportengine/SpreadsheetExport.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <xlsxwriter.h>

namespace kyo::reportengine {

ExportTable exportTable(const PreparedReport& report)
{
    ExportTable out;
    const std::vector<ExportColumn>& columns = report.columns();
    // rows by line number; cells by report column
    std::vector<std::vector<ExportTable::Cell>> lines(std::size_t(report.lineCount()));
    std::vector<bool> used(columns.size(), false);
    for (int p = 0; p < report.pageCount(); ++p)
        for (const PrintedItem& item : report.page(p).items) {
            if (item.line < 0 || item.column < 0)
                continue;
            auto& line = lines[std::size_t(item.line)];
            if (line.empty())
                line.resize(columns.size());
            ExportTable::Cell& cell = line[std::size_t(item.column)];
            cell.text = item.text;
            cell.value = item.text.isEmpty() ? engine::Value() : item.value;
            cell.decimals = item.decimals;
            if (!item.text.trimmed().isEmpty())
                used[std::size_t(item.column)] = true;
        }
    std::vector<int> order;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (used[c])
            order.push_back(int(c));
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return columns[std::size_t(a)].left < columns[std::size_t(b)].left; });
    for (int c : order)
        out.captions << columns[std::size_t(c)].caption;
    out.columnDecimals.assign(order.size(), -1);
    for (auto& line : lines) {
        if (line.empty())
            continue;
        bool anyText = false;
        std::vector<ExportTable::Cell> row;
        row.reserve(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            ExportTable::Cell& cell = line[std::size_t(order[k])];
            if (!cell.text.trimmed().isEmpty())
                anyText = true;
            if (cell.value.isNumber())
                out.columnDecimals[k] = std::max(out.columnDecimals[k], int(cell.decimals));
            row.push_back(std::move(cell));
        }
        if (anyText)
            out.rows.push_back(std::move(row));
    }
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

QByteArray csvText(const ExportTable& table)
{
    QString out;
    QStringList header;
    for (const QString& c : table.captions)
        header << csvField(c);
    out += header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const auto& row : table.rows) {
        QStringList fields;
        for (const auto& cell : row)
            fields << cellCsv(cell);
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

bool writeCsv(const PreparedReport& report, const QString& path, QString* error)
{
    try {
        engine::AtomicFile::writeBytes(path, csvText(exportTable(report)));
        return true;
    } catch (const engine::EngineError& e) {
        if (error)
            *error = e.message() + QLatin1String(": ") + path;
    }
    return false;
}

bool writeXlsx(const PreparedReport& report, const QString& path, QString* error)
{
    ExportTable table;
    try {
        table = exportTable(report);
    } catch (const engine::EngineError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    const QString temp = engine::AtomicFile::besideName(path);
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook* book = workbook_new(tempName.constData());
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
    for (int c = 0; c < table.captions.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.captions.at(c).toUtf8().constData(), bold);
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const auto& cells : table.rows) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const ExportTable::Cell& cell = cells[c];
            const lxw_col_t col = lxw_col_t(c);
            if (cell.value.isNumber()) {
                const int decimals = std::max(0, table.columnDecimals[c]);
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
            *error = e.message() + QLatin1String(": ") + path;
    }
    return false;
}

} // namespace kyo::reportengine
