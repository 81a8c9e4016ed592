#include "charts/ChartExport.h"

#include "charts/ChartReport.h"
#include "core/Translation.h"
#include "core/OutputFile.h"
#include "engine/EngineError.h"
#include "reportengine/XlsxCells.h"

#include <QFile>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace kyo::charts
{

namespace
{

using Cell = FigureTable::Cell;

Cell text(const QString& t)
{
    Cell c;
    c.text = t;
    return c;
}

Cell number(double v, int decimals = 2)
{
    Cell c;
    c.type = Cell::Type::Number;
    c.number = v;
    c.decimals = decimals;
    return c;
}

Cell date(const QDate& d)
{
    Cell c;
    c.type = Cell::Type::Date;
    c.date = d;
    return c;
}

QString csvField(const QString& t)
{
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n'))
        && !t.contains(QLatin1Char('\r')))
        return t;
    QString q = t;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString plain(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    return s.startsWith(QLatin1Char('-')) && s.toDouble() == 0 ? s.mid(1) : s;
}

} // namespace

FigureTable figureTable(const ChartFigures& f)
{
    FigureTable t;
    switch (f.kind) {
    case ChartKind::Budget: {
        t.captions = { kyo::tr(N_("Section")), kyo::tr(N_("Account ")).trimmed(), kyo::tr(N_("Description")),
            kyo::tr(N_("Actual")), kyo::tr(N_("Budget")), kyo::tr(N_("Used")) + QStringLiteral(" %"),
            kyo::tr(N_("over budget")) };
        for (const auto& [section, bars] :
            { std::pair { kyo::tr(N_("Income")), &f.income }, std::pair { kyo::tr(N_("Expense")), &f.expense } }) {
            if (bars->empty())
                continue;
            t.sections.push_back({ int(t.rows.size()), int(bars->size()) });
            for (const BudgetBar& b : *bars)
                t.rows.push_back({ text(section), text(b.code), text(b.description), number(b.actual), number(b.budget),
                    b.share() >= 0 ? number(b.share(), 1) : text({}),
                    text(b.over() ? QStringLiteral("1") : QStringLiteral("0")) });
        }
        break;
    }
    case ChartKind::Balances:
        t.captions << kyo::tr(N_("Month end"));
        for (const BalanceLine& l : f.lines)
            t.captions << l.code + QLatin1Char(' ') + l.description;
        for (size_t m = 0; m < f.monthEnds.size(); ++m) {
            std::vector<Cell> row { date(f.monthEnds[m]) };
            for (const BalanceLine& l : f.lines)
                row.push_back(number(l.values[m]));
            t.rows.push_back(std::move(row));
        }
        break;
    case ChartKind::Rates: {
        t.captions << kyo::tr(N_("Date"));
        std::set<QDate> dates;
        for (const RateLine& r : f.rates) {
            t.captions << r.code;
            for (const RateStep& s : r.steps)
                dates.insert(s.date);
        }
        // each currency's rate in force on every date a rate changes
        for (const QDate& d : dates) {
            std::vector<Cell> row { date(d) };
            for (const RateLine& r : f.rates) {
                double rate = r.steps.front().rate;
                for (const RateStep& s : r.steps)
                    if (s.date <= d)
                        rate = s.rate;
                row.push_back(number(rate, 6));
            }
            t.rows.push_back(std::move(row));
        }
        break;
    }
    }
    return t;
}

QByteArray figureCsv(const FigureTable& table)
{
    QStringList lines;
    QStringList head;
    for (const QString& c : table.captions)
        head << csvField(c);
    lines << head.join(QLatin1Char(','));
    for (const auto& row : table.rows) {
        QStringList fields;
        for (const Cell& c : row) {
            switch (c.type) {
            case Cell::Type::Number:
                fields << plain(c.number, c.decimals);
                break;
            case Cell::Type::Date:
                fields << c.date.toString(Qt::ISODate);
                break;
            case Cell::Type::Text:
                fields << csvField(c.text);
                break;
            }
        }
        lines << fields.join(QLatin1Char(','));
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool writeFigureCsv(const ChartFigures& figures, const QString& path, QString* error)
{
    return platform::OutputFile::write(path, [&](const QString& written, QString& failure) {
        const QByteArray bytes = figureCsv(figureTable(figures));
        QFile file(written);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
            failure = kyo::tr(N_("The file cannot be written: ")) + path;
            return false;
        }
        return true;
    }, error);
}

namespace {
bool writeBook(const FigureTable& table, const ChartFigures& figures, const QString& title, const QString& written,
    const QString& path, QString& failure);
}

bool writeFigureXlsx(const ChartFigures& figures, const QString& title, const QString& path, QString* error)
{
    const FigureTable table = figureTable(figures);
    return platform::OutputFile::write(path, [&](const QString& written, QString& failure) {
        return writeBook(table, figures, title, written, path, failure);
    }, error);
}

namespace {

bool writeBook(const FigureTable& table, const ChartFigures& figures, const QString& title, const QString& written,
    const QString& path, QString& failure)
{
    const QByteArray tempName = QFile::encodeName(written);
    lxw_workbook* book = workbook_new(tempName.constData());
    auto fail = [&](const QString& why) {
        failure = why;
        return false;
    };
    if (!book)
        return fail(kyo::tr(N_("The spreadsheet cannot be written: ")) + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    reportengine::XlsxCells cells(book, sheet);
    worksheet_freeze_panes(sheet, 1, 0);
    for (int c = 0; c < table.captions.size(); ++c) {
        cells.caption(0, lxw_col_t(c), table.captions.at(c));
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), c == 0 ? 12 : 16, nullptr);
    }
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (size_t c = 0; c < table.rows[r].size(); ++c) {
            const Cell& cell = table.rows[r][c];
            const lxw_col_t col = lxw_col_t(c);
            switch (cell.type) {
            case Cell::Type::Number:
                cells.number(row, col, cell.number, cell.decimals);
                break;
            case Cell::Type::Date:
                cells.date(row, col, cell.date);
                break;
            case Cell::Type::Text:
                cells.text(row, col, cell.text);
                break;
            }
        }
    }
    // the chart itself, beside the table
    const QByteArray sheetName = "Sheet1";
    const lxw_row_t rows = lxw_row_t(table.rows.size());
    const lxw_col_t chartColumn = lxw_col_t(table.captions.size() + 1);
    const QByteArray titleText = title.toUtf8();
    auto series = [&](lxw_chart* chart, lxw_row_t first, lxw_row_t last, lxw_col_t categories, lxw_col_t values) {
        lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(s, sheetName.constData(), first, categories, last, categories);
        chart_series_set_values(s, sheetName.constData(), first, values, last, values);
        chart_series_set_name_range(s, sheetName.constData(), 0, values);
        return s;
    };
    if (rows > 0) {
        switch (figures.kind) {
        case ChartKind::Budget: {
            int place = 1;
            for (const auto& [first, count] : table.sections) {
                lxw_chart* chart = workbook_add_chart(book, LXW_CHART_BAR);
                const lxw_row_t a = lxw_row_t(first + 1);
                const lxw_row_t b = lxw_row_t(first + count);
                series(chart, a, b, 2, 3);
                lxw_chart_series* budget = series(chart, a, b, 2, 4);
                lxw_chart_pattern hatch { LXW_COLOR_BLACK, LXW_COLOR_WHITE, LXW_CHART_PATTERN_WIDE_UPWARD_DIAGONAL };
                chart_series_set_pattern(budget, &hatch);
                const QByteArray sectionTitle
                    = (title + QStringLiteral(": ") + table.rows[size_t(first)][0].text).toUtf8();
                chart_title_set_name(chart, sectionTitle.constData());
                worksheet_insert_chart(sheet, lxw_row_t(place), chartColumn, chart);
                place += 20;
            }
            break;
        }
        case ChartKind::Balances: {
            lxw_chart* chart = workbook_add_chart(book, figures.stacked ? LXW_CHART_AREA_STACKED : LXW_CHART_LINE);
            for (size_t l = 0; l < figures.lines.size(); ++l) {
                lxw_chart_series* s = series(chart, 1, rows, 0, lxw_col_t(l + 1));
                if (!figures.stacked)
                    chart_series_set_marker_type(s, uint8_t(LXW_CHART_MARKER_SQUARE + l % 9));
            }
            chart_title_set_name(chart, titleText.constData());
            worksheet_insert_chart(sheet, 1, chartColumn, chart);
            break;
        }
        case ChartKind::Rates: {
            lxw_chart* chart = workbook_add_chart(book, LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS);
            for (size_t l = 0; l < figures.rates.size(); ++l)
                series(chart, 1, rows, 0, lxw_col_t(l + 1));
            chart_title_set_name(chart, titleText.constData());
            worksheet_insert_chart(sheet, 1, chartColumn, chart);
            break;
        }
        }
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR)
        return fail(kyo::tr(N_("The spreadsheet cannot be written: ")) + path + QLatin1String(" (")
            + QString::fromUtf8(lxw_strerror(result)) + QLatin1Char(')'));
    return true;
}

} // namespace

} // namespace kyo::charts
