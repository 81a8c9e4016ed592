#include "reportengine/SpreadsheetExport.h"
#include "core/EngineMessages.h"

#include "core/OutputFile.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "reportengine/XlsxCells.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <map>
#include <xlsxwriter.h>

namespace kyo::reportengine {

namespace {

using Line = std::vector<ExportTable::Cell>; // cells by report column

} // namespace

QString kindCaption()
{
    return kyo::tr(N_("Kind"));
}

QString lineKindText(LineKind kind)
{
    switch (kind) {
    case LineKind::Heading:
        return kyo::tr(N_("heading"));
    case LineKind::Subtotal:
        return kyo::tr(N_("subtotal"));
    case LineKind::Total:
        return kyo::tr(N_("total"));
    default:
        return kyo::tr(N_("detail"));
    }
}

namespace {

// Calls visit(line, number) for every exported line of the report with
// text, in print order, one page in memory at a time. A band prints on one
// page, so a line never spans two.
void forEachLine(const PreparedReport& report, const std::function<void(Line&, int)>& visit)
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
                visit(line, number);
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
    std::vector<int> widths; // the longest text of each column, in characters
    int kindWidth = 0;
    int rows = 0;
};

ExportColumns exportColumns(const PreparedReport& report)
{
    const std::vector<ExportColumn>& columns = report.columns();
    std::vector<bool> used(columns.size(), false);
    std::vector<int> decimals(columns.size(), -1);
    std::vector<int> widths(columns.size(), 0);
    ExportColumns out;
    for (const LineKind kind : { LineKind::Heading, LineKind::Detail, LineKind::Subtotal, LineKind::Total })
        out.kindWidth = std::max(out.kindWidth, int(lineKindText(kind).size()));
    forEachLine(report, [&](Line& line, int) {
        ++out.rows;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const QString text = line[c].text.trimmed();
            if (!text.isEmpty())
                used[c] = true;
            widths[c] = std::max(widths[c], int(text.size()));
            if (line[c].value.isNumber())
                decimals[c] = std::max(decimals[c], int(line[c].decimals));
        }
    });
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (used[c])
            out.order.push_back(int(c));
    std::stable_sort(out.order.begin(), out.order.end(),
        [&](int a, int b) { return columns[std::size_t(a)].left < columns[std::size_t(b)].left; });
    for (int c : out.order) {
        out.captions << columns[std::size_t(c)].caption;
        out.decimals.push_back(decimals[std::size_t(c)]);
        out.widths.push_back(std::max(widths[std::size_t(c)], int(columns[std::size_t(c)].caption.size())));
    }
    return out;
}

// The rows of the export in order, each with what the line is and the
// cells of the columns.
void forEachRow(const PreparedReport& report, const ExportColumns& columns,
    const std::function<void(LineKind, std::vector<ExportTable::Cell>&)>& visit)
{
    std::vector<ExportTable::Cell> row;
    forEachLine(report, [&](Line& line, int number) {
        row.clear();
        for (int c : columns.order)
            row.push_back(std::move(line[std::size_t(c)]));
        visit(report.lineKind(number), row);
    });
}

} // namespace

ExportTable exportTable(const PreparedReport& report)
{
    const ExportColumns columns = exportColumns(report);
    ExportTable out;
    out.captions = columns.captions;
    out.columnDecimals = columns.decimals;
    forEachRow(report, columns, [&](LineKind kind, std::vector<ExportTable::Cell>& row) {
        out.kinds.push_back(kind);
        out.rows.push_back(std::move(row));
    });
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

// A text a spreadsheet would take for a formula ("=1+2", "@SUM(A1)", "-2+3")
// goes out with an apostrophe before it, quoted, and shows as the text.
bool startsLikeFormula(const QString& s)
{
    if (s.isEmpty())
        return false;
    const QChar c = s.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

QString csvText(const QString& s)
{
    if (!startsLikeFormula(s))
        return csvField(s);
    QString quoted = QLatin1Char('\'') + s;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString cellCsv(const ExportTable::Cell& cell)
{
    if (cell.value.isNumber())
        return QString::number(cell.value.toDouble(), 'f', std::max(0, cell.decimals));
    if (cell.value.isDate())
        return cell.value.toDate().toString(Qt::ISODate);
    return csvText(cell.text.trimmed());
}

} // namespace

namespace {

QByteArray csvHeader(const QStringList& captions)
{
    QStringList header { csvText(kindCaption()) };
    for (const QString& c : captions)
        header << csvText(c);
    return (header.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

QByteArray csvRow(LineKind kind, const std::vector<ExportTable::Cell>& row)
{
    QStringList fields { csvText(lineKindText(kind)) };
    for (const auto& cell : row)
        fields << cellCsv(cell);
    return (fields.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

} // namespace

QByteArray csvText(const ExportTable& table)
{
    QByteArray out = csvHeader(table.captions);
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        out += csvRow(r < table.kinds.size() ? table.kinds[r] : LineKind::Detail, table.rows[r]);
    return out;
}

bool writeCsv(const PreparedReport& report, const QString& path, QString* error)
{
    return platform::OutputFile::write(path, [&](const QString& written, QString& failure) {
        try {
            const ExportColumns columns = exportColumns(report);
            const int fd = ::open(QFile::encodeName(written).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0)
                throw engine::EngineError(QString::fromLocal8Bit(std::strerror(errno)), path);
            struct Closer {
                int fd;
                ~Closer() { ::close(fd); }
            } closer { fd };
            QByteArray chunk = csvHeader(columns.captions);
            long long offset = 0;
            auto flush = [&] {
                engine::AtomicFile::writeAll(fd, chunk.constData(), size_t(chunk.size()), offset, path);
                offset += chunk.size();
                chunk.clear();
            };
            forEachRow(report, columns, [&](LineKind kind, std::vector<ExportTable::Cell>& row) {
                chunk += csvRow(kind, row);
                if (chunk.size() >= (1 << 20))
                    flush();
            });
            flush();
            return true;
        } catch (const engine::EngineError& e) {
            failure = platform::engineReason(e.message()) + QLatin1String(": ") + path;
        }
        return false;
    }, error);
}

namespace {

// A sheet's name: at most 31 characters, none of []:*?/\, not beginning or
// ending with an apostrophe.
QString sheetName(const QString& title)
{
    QString name;
    for (QChar c : title.simplified())
        name += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char(' ') : c;
    name = name.simplified();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    name = name.left(31);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? kyo::tr(N_("Report")).left(31) : name;
}

// The width of a column for its longest text, in characters.
double columnWidth(int characters)
{
    return std::clamp(characters * 1.1 + 2, 6.0, 80.0);
}

} // namespace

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
    std::optional<platform::OutputFile> target;
    try {
        target.emplace(path);
    } catch (const engine::EngineError& e) {
        if (error)
            *error = platform::engineReason(e.message());
        return false;
    }
    const QString temp = target->writePath();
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
    const Report& layout = report.report();
    const Report::ExportInfo& info = layout.exportInfo;
    const QString title = layout.title.isEmpty() ? layout.name : layout.title;
    // the strings the library keeps pointers to until the book is closed
    const QByteArray titleText = title.toUtf8(), projectText = info.project.toUtf8(),
                     periodText = info.period.toUtf8(), currencyText = info.currency.toUtf8(),
                     dateText = info.printDate.toUtf8(), creator = QByteArrayLiteral("KYO");
    lxw_doc_properties properties {};
    properties.title = const_cast<char*>(titleText.constData());
    properties.subject = const_cast<char*>(periodText.constData());
    properties.company = const_cast<char*>(projectText.constData());
    properties.author = const_cast<char*>(creator.constData());
    properties.comments = const_cast<char*>(dateText.constData());
    properties.keywords = const_cast<char*>(currencyText.constData());
    workbook_set_properties(book, &properties);
    const std::pair<const char*, const QByteArray*> custom[] = {
        { "Report", &titleText }, { "Project", &projectText }, { "Period", &periodText },
        { "Currency", &currencyText }, { "Print date", &dateText } };
    for (const auto& [name, value] : custom)
        if (!value->isEmpty())
            workbook_set_custom_property_string(book, name, value->constData());

    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName(title).toUtf8().constData());
    XlsxCells cells(book, sheet);
    // above the table: the report's name, then what it covers
    lxw_row_t row = 0;
    cells.caption(row++, 0, title);
    for (const QByteArray* line : { &projectText, &periodText, &currencyText, &dateText })
        if (!line->isEmpty())
            worksheet_write_string(sheet, row++, 0, line->constData(), nullptr);
    ++row;
    const lxw_row_t headerRow = row;
    const auto lastColumn = lxw_col_t(columns.captions.size());
    worksheet_set_column(sheet, 0, 0, columnWidth(std::max(columns.kindWidth, int(kindCaption().size()))), nullptr);
    for (int c = 0; c < columns.captions.size(); ++c) {
        const auto col = lxw_col_t(c + 1);
        worksheet_set_column(sheet, col, col, columnWidth(columns.widths[std::size_t(c)]), nullptr);
    }
    worksheet_freeze_panes(sheet, headerRow + 1, 0);
    worksheet_autofilter(sheet, headerRow, 0, headerRow + lxw_row_t(std::max(columns.rows, 1)), lastColumn);
    cells.caption(headerRow, 0, kindCaption());
    for (int c = 0; c < columns.captions.size(); ++c)
        cells.caption(headerRow, lxw_col_t(c + 1), columns.captions.at(c));
    row = headerRow + 1;
    QString failure;
    try {
        forEachRow(report, columns, [&](LineKind kind, std::vector<ExportTable::Cell>& line) {
            worksheet_write_string(sheet, row, 0, lineKindText(kind).toUtf8().constData(), nullptr);
            for (std::size_t c = 0; c < line.size(); ++c) {
                const ExportTable::Cell& cell = line[c];
                const lxw_col_t col = lxw_col_t(c + 1);
                if (cell.value.isNumber())
                    cells.number(row, col, cell.value.toDouble(), std::max(0, columns.decimals[c]));
                else if (cell.value.isDate())
                    cells.date(row, col, cell.value.toDate());
                else
                    cells.text(row, col, cell.text.trimmed());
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
        target->commit();
        return true;
    } catch (const engine::EngineError& e) {
        if (error)
            *error = platform::engineReason(e.message());
    }
    return false;
}

} // namespace kyo::reportengine
