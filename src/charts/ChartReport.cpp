#include "charts/ChartReport.h"

#include "core/DateFormats.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "reportengine/Controls.h"
#include "reportengine/Drawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kyo::charts
{

using reportengine::Band;
using reportengine::BandKind;
using reportengine::Control;
using reportengine::ControlKind;
using reportengine::DrawingShape;
using reportengine::HAlign;

namespace
{

constexpr double kHeaderHeight = 64;
constexpr double kTickLabelPoints = 7.5;
constexpr double kLabelPoints = 8;

using reportengine::lineHeight;

DrawingShape shape(DrawingShape::Kind kind, int style, std::vector<QPointF> points, double pen = 0.75)
{
    DrawingShape s;
    s.kind = kind;
    s.style = style;
    s.pen = pen;
    s.points = std::move(points);
    return s;
}

QLocale localeOf(const QString& language)
{
    return language.compare(QLatin1String("DE"), Qt::CaseInsensitive) == 0
        ? QLocale(QLocale::German, QLocale::Germany)
        : QLocale(QLocale::English, QLocale::UnitedKingdom);
}

} // namespace

QString chartTitle(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Balances:
        return kyo::tr(N_("Balances over time"));
    case ChartKind::Rates:
        return kyo::tr(N_("Exchange rates over time"));
    case ChartKind::Budget:
        break;
    }
    return kyo::tr(N_("Budget against actual"));
}

Ticks roundTicks(double low, double high, int maxTicks)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        low = high = 0;
    if (low > high)
        std::swap(low, high);
    if (high - low < 1e-9) {
        // one value: a range around it
        const double m = std::max(std::abs(high), 1.0);
        high += m * 0.5;
        low -= low == 0 ? 0 : m * 0.5;
        if (low == high)
            high = low + 1;
    }
    maxTicks = std::max(1, maxTicks);
    const double raw = (high - low) / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    Ticks t;
    for (double m : { 1.0, 2.0, 2.5, 5.0, 10.0 }) {
        t.step = m * power;
        t.first = std::floor(low / t.step + 1e-9) * t.step;
        const double lastTick = std::ceil(high / t.step - 1e-9) * t.step;
        t.count = int(std::llround((lastTick - t.first) / t.step)) + 1;
        if (t.count - 1 <= maxTicks)
            break;
    }
    const double stepPower = std::floor(std::log10(t.step) + 1e-9);
    const double mantissa = t.step / std::pow(10.0, stepPower);
    t.decimals = std::max(0, int(-stepPower) + (std::abs(mantissa - 2.5) < 1e-9 ? 1 : 0));
    return t;
}

ChartReport::ChartReport()
{
    report_.name = QStringLiteral("TFrmChr");
    report_.orientation = reportengine::Orientation::Landscape;
}

QString ChartReport::number(double value, int decimals) const
{
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    // the language's separators, as the reports print amounts
    const QString picture = decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#,##0");
    return platform::formatNumber(value, picture, platform::NumberSeparators::forLanguage(language_));
}

double ChartReport::textWidth(const QString& text, double points, bool bold) const
{
    // measured at ten times the size, as the SVG writer measures
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(points * reportengine::kUnitsPerPoint * 10 + 0.5)));
    font.setBold(bold);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(font).horizontalAdvance(text) / 10.0;
}

QString ChartReport::fit(const QString& text, double width, double points, bool bold) const
{
    if (textWidth(text, points, bold) <= width)
        return text;
    QString cut = text;
    const QString ellipsis = QStringLiteral("…");
    while (!cut.isEmpty() && textWidth(cut + ellipsis, points, bold) > width)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut.trimmed() + ellipsis;
}

Control& ChartReport::label(
    Band& band, const QString& text, double left, double top, double width, double points, HAlign align, bool bold)
{
    Control c = reportengine::label(QStringLiteral("ChrL") + QString::number(++names_), left, top, width, points);
    c.font.bold = bold;
    c.alignment = align;
    c.caption = fit(text, width, points, bold);
    return band.add(c);
}

void ChartReport::header(const ChartFigures& f, const ChartHeader& h)
{
    Band& page = report_.addBand(QStringLiteral("QRBPgH"), BandKind::PageHeader, kHeaderHeight);
    page.exported = false;
    const double w = report_.usableWidth();
    label(page, h.project, 0, 0, 560);
    label(page, h.projectCode, 570, 0, 150);
    label(page, h.printDate, 730, 0, 330);
    Control pages
        = reportengine::textControl(QStringLiteral("XprPag"), ControlKind::Expression, w - 160, 0, 160, kLabelPoints);
    pages.alignment = HAlign::Right;
    pages.expression
        = QStringLiteral("'") + kyo::tr(N_("Page ")) + QStringLiteral("' + Str(PageNumber) + ' / ' + Str(PageCount)");
    page.add(pages);
    label(page, chartTitle(f.kind), 0, 18, 420, 11, HAlign::Left, true);
    label(page, h.series, 430, 20, 360);
    label(page, h.period, w - 430, 20, 430, kLabelPoints, HAlign::Right);
    label(page, h.currency, w - 430, 38, 430, kLabelPoints, HAlign::Right);
    page.add(reportengine::rule(QStringLiteral("QLinH"), 0, kHeaderHeight - 6, w, 2));
}

void ChartReport::plot(Band& band, const std::vector<DrawingShape>& shapes, double left, double top, double width,
    double height)
{
    Control c;
    c.name = QStringLiteral("ChrPlot") + QString::number(panels_);
    c.kind = ControlKind::Drawing;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.caption = reportengine::encodeDrawing(shapes);
    band.add(c);
}

Band& ChartReport::newPanel()
{
    ++panels_;
    Band& b = report_.addBand(QStringLiteral("QRBChr") + QString::number(panels_), BandKind::Summary,
        std::floor(report_.usableHeight() - kHeaderHeight - 1));
    b.exported = false;
    b.forceNewPage = true;
    return b;
}

void ChartReport::legend(
    Band& band, double left, double top, double right, const std::vector<std::pair<int, QString>>& entries, bool bars)
{
    double x = left;
    double y = top;
    const double h = lineHeight(kLabelPoints);
    for (const auto& [style, text] : entries) {
        const double swatch = bars ? 16 : 26;
        const QString shown = fit(text, 300, kLabelPoints);
        const double width = swatch + 4 + textWidth(shown, kLabelPoints) * 1.1 + 4;
        if (x > left && x + width > right) {
            x = left;
            y += h + 2;
        }
        std::vector<DrawingShape> shapes;
        if (style == DrawingShape::kOver)
            shapes.push_back(
                shape(DrawingShape::Kind::Line, DrawingShape::kOver, { { swatch / 2, 0 }, { swatch / 2, h - 2 } }, 1));
        else if (bars)
            shapes.push_back(shape(DrawingShape::Kind::Rect, style, { { 0.5, 2 }, { swatch - 0.5, h - 3 } }, 0.5));
        else {
            shapes.push_back(
                shape(DrawingShape::Kind::Polyline, style, { { 0, (h - 1) / 2 }, { swatch, (h - 1) / 2 } }, 1.25));
            shapes.push_back(shape(DrawingShape::Kind::Marker, style, { { swatch / 2, (h - 1) / 2 } }, 0.5));
        }
        Control d;
        d.name = QStringLiteral("ChrG") + QString::number(++names_);
        d.kind = ControlKind::Drawing;
        d.left = x;
        d.top = y;
        d.width = swatch;
        d.height = h - 1;
        d.caption = reportengine::encodeDrawing(shapes);
        band.add(d);
        label(band, shown, x + swatch + 4, y, width - swatch - 4);
        x += width + 14;
    }
}

void ChartReport::valueAxis(
    Band& band, const Ticks& t, double plotLeft, double plotTop, double plotWidth, double plotHeight, bool horizontal)
{
    const double h = lineHeight(kTickLabelPoints);
    for (int i = 0; i < t.count; ++i) {
        const double v = t.first + i * t.step;
        const QString text = number(v, t.decimals);
        const double share = (v - t.first) / (t.last() - t.first);
        if (horizontal) {
            const double x = plotLeft + share * plotWidth;
            const double w = textWidth(text, kTickLabelPoints) * 1.1 + 4;
            label(band, text, x - w / 2, plotTop + plotHeight + 4, w, kTickLabelPoints, HAlign::Center);
        } else {
            const double y = plotTop + plotHeight - share * plotHeight;
            label(band, text, plotLeft - 104, y - h / 2, 98, kTickLabelPoints, HAlign::Right);
        }
    }
}

void ChartReport::build(const ChartFigures& f, const ChartHeader& h)
{
    figures_ = &f;
    header_ = &h;
    StepBuilder::build();
    figures_ = nullptr;
    header_ = nullptr;
}

// A chart starts from an empty report each time.
bool ChartReport::plan()
{
    report_.bands().clear();
    panels_ = 0;
    names_ = 0;
    language_ = header_->language;
    report_.title = chartTitle(figures_->kind);
    return true;
}

// The page header, then the panels of the kind.
bool ChartReport::layOut()
{
    const ChartFigures& f = *figures_;
    header(f, *header_);
    switch (f.kind) {
    case ChartKind::Budget:
        budgetPanels(f);
        break;
    case ChartKind::Balances:
        balancesPanel(f);
        break;
    case ChartKind::Rates:
        ratesPanel(f);
        break;
    }
    if (panels_ == 0) {
        Band& b = newPanel();
        label(b, kyo::tr(N_("No figures to draw")), 0, 40, 600, 10);
    }
    return true;
}

// ---- Budget against actual --------------------------------------------

namespace
{
constexpr double kBudgetNames = 330; // the account column
constexpr double kBudgetShare = 110; // the share column on the right
constexpr double kRow = 26;
constexpr double kPlotTopBudget = 48;
constexpr double kTickRoom = 26;
} // namespace

void ChartReport::budgetPanels(const ChartFigures& f)
{
    const double panelHeight = std::floor(report_.usableHeight() - kHeaderHeight - 1);
    const double plotHeight = panelHeight - kPlotTopBudget - kTickRoom;
    const size_t rowsPerPage = std::max<size_t>(1, size_t(plotHeight / kRow));
    const double plotWidth = report_.usableWidth() - kBudgetNames - 10 - kBudgetShare;
    for (const auto& [title, bars] :
        { std::pair { kyo::tr(N_("Income")), &f.income }, std::pair { kyo::tr(N_("Expense")), &f.expense } }) {
        if (bars->empty())
            continue;
        double low = 0, high = 0;
        for (const BudgetBar& b : *bars) {
            low = std::min({ low, b.actual, b.budget });
            high = std::max({ high, b.actual, b.budget });
        }
        // as many round ticks as their labels leave room for
        Ticks ticks;
        for (int n = 10; n >= 1; --n) {
            ticks = roundTicks(low, high, n);
            double widest = 0;
            for (int i = 0; i < ticks.count; ++i)
                widest = std::max(widest,
                    textWidth(number(ticks.first + i * ticks.step, ticks.decimals), kTickLabelPoints) * 1.1 + 4);
            if (widest + 8 <= plotWidth / std::max(1, ticks.count - 1))
                break;
        }
        const int pages = int((bars->size() + rowsPerPage - 1) / rowsPerPage);
        for (int p = 0; p < pages; ++p)
            budgetPanel(title, *bars, size_t(p) * rowsPerPage,
                std::min(rowsPerPage, bars->size() - size_t(p) * rowsPerPage), ticks, p, pages);
    }
}

void ChartReport::budgetPanel(const QString& title, const std::vector<BudgetBar>& bars, size_t first, size_t count,
    const Ticks& t, int page, int pages)
{
    Band& band = newPanel();
    const double w = report_.usableWidth();
    QString heading = title;
    if (pages > 1)
        heading += QStringLiteral(" (") + QString::number(page + 1) + QStringLiteral("/") + QString::number(pages)
            + QLatin1Char(')');
    label(band, heading, 0, 0, kBudgetNames, 10, HAlign::Left, true);
    legend(band, kBudgetNames + 10, 2, w,
        { { 0, kyo::tr(N_("Actual")) }, { 1, kyo::tr(N_("Budget")) },
            { DrawingShape::kOver, kyo::tr(N_("over budget")) } },
        true);
    label(band, kyo::tr(N_("Used")), w - kBudgetShare, kPlotTopBudget - 18, kBudgetShare, kLabelPoints, HAlign::Right,
        true);

    const double plotLeft = kBudgetNames + 10;
    const double plotWidth = w - plotLeft - kBudgetShare;
    const double plotHeight = double(count) * kRow;
    const double plotTop = kPlotTopBudget;
    const auto x = [&](double v) { return (v - t.first) / (t.last() - t.first) * plotWidth; };
    std::vector<DrawingShape> shapes;
    for (int i = 0; i < t.count; ++i) {
        const double gx = x(t.first + i * t.step);
        shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kGrid, { { gx, 0 }, { gx, plotHeight } }, 0.5));
    }
    const double lh = lineHeight(kLabelPoints);
    for (size_t r = 0; r < count; ++r) {
        const BudgetBar& b = bars[first + r];
        const double top = double(r) * kRow;
        label(band, b.code + QStringLiteral("  ") + b.description, 0, plotTop + top + (kRow - lh) / 2, kBudgetNames,
            kLabelPoints);
        const double zero = x(0);
        shapes.push_back(shape(DrawingShape::Kind::Rect, 0,
            { { std::min(zero, x(b.actual)), top + 3 }, { std::max(zero, x(b.actual)), top + 12 } }, 0.5));
        shapes.push_back(shape(DrawingShape::Kind::Rect, 1,
            { { std::min(zero, x(b.budget)), top + 13 }, { std::max(zero, x(b.budget)), top + 22 } }, 0.5));
        if (b.over())
            shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kOver,
                { { x(b.budget), top + 1 }, { x(b.budget), top + 24 } }, 1));
        const double share = b.share();
        if (share >= 0) {
            QString text = number(share, 0) + QStringLiteral(" %");
            if (b.over())
                text += QLatin1Char(' ') + kyo::tr(N_("over"));
            label(band, text, w - kBudgetShare, plotTop + top + (kRow - lh) / 2, kBudgetShare, kLabelPoints,
                HAlign::Right, b.over());
        }
    }
    // the axes: the zero line and the foot
    shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis, { { x(0), 0 }, { x(0), plotHeight } }));
    shapes.push_back(shape(
        DrawingShape::Kind::Line, DrawingShape::kAxis, { { 0, plotHeight - 0.4 }, { plotWidth, plotHeight - 0.4 } }));
    plot(band, shapes, plotLeft, plotTop, plotWidth, plotHeight);
    valueAxis(band, t, plotLeft, plotTop, plotWidth, plotHeight, true);
}

// ---- Balances over time -----------------------------------------------

namespace
{
constexpr double kAxisRoom = 110; // the value labels left of the plot
}

// The balance lines as drawn: stacked, each area stands on the ones before
// it; else each line stands on zero. low and high take in every point.
struct Stack {
    std::vector<std::vector<double>> lower, upper; // by line, then month
    double low = 0, high = 0;
};

namespace
{

Stack stackLines(const ChartFigures& f)
{
    const size_t n = f.monthEnds.size();
    Stack s;
    s.lower.assign(f.lines.size(), std::vector<double>(n, 0.0));
    s.upper.assign(f.lines.size(), std::vector<double>(n, 0.0));
    for (size_t m = 0; m < n; ++m) {
        double base = 0;
        for (size_t l = 0; l < f.lines.size(); ++l) {
            const double v = f.lines[l].values[m];
            s.lower[l][m] = f.stacked ? base : v;
            s.upper[l][m] = f.stacked ? base + v : v;
            if (f.stacked)
                base += v;
            s.low = std::min({ s.low, s.lower[l][m], s.upper[l][m] });
            s.high = std::max({ s.high, s.lower[l][m], s.upper[l][m] });
        }
    }
    return s;
}

} // namespace

void ChartReport::balancesPanel(const ChartFigures& f)
{
    if (f.lines.empty() || f.monthEnds.empty())
        return;
    Band& band = newPanel();
    const double w = report_.usableWidth();
    double top = 0;
    if (f.stacked) {
        label(band, f.parent + QStringLiteral("  ") + f.parentDescription, 0, 0, w, 10, HAlign::Left, true);
        top = 20;
    }
    std::vector<std::pair<int, QString>> entries;
    for (size_t i = 0; i < f.lines.size(); ++i)
        entries.push_back({ int(i), f.lines[i].code + QStringLiteral("  ") + f.lines[i].description });
    legend(band, 0, top, w, entries, f.stacked);
    // the legend's rows: as the legend laid them out
    double legendBottom = top;
    for (const Control& c : band.controls)
        legendBottom = std::max(legendBottom, c.top + c.height);
    const Stack stack = stackLines(f);
    Plot p;
    p.left = kAxisRoom;
    p.top = legendBottom + 14;
    p.width = w - p.left - 10;
    p.height = band.height - p.top - kTickRoom;
    const int maxTicks = std::max(2, int(p.height / (lineHeight(kTickLabelPoints) * 2.5)));
    p.ticks = roundTicks(stack.low, stack.high, std::min(10, maxTicks));
    p.slot = p.width / double(f.monthEnds.size());
    std::vector<DrawingShape> shapes;
    for (int i = 0; i < p.ticks.count; ++i) {
        const double gy = p.y(p.ticks.first + i * p.ticks.step);
        shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kGrid, { { 0, gy }, { p.width, gy } }, 0.5));
    }
    monthLabels(band, f, p, shapes);
    balanceShapes(f, stack, p, shapes);
    shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis, { { 0.4, 0 }, { 0.4, p.height } }));
    shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis, { { 0, p.y(0) }, { p.width, p.y(0) } }));
    plot(band, shapes, p.left, p.top, p.width, p.height);
    valueAxis(band, p.ticks, p.left, p.top, p.width, p.height, false);
}

// The month labels under the plot: every k-th, so that they do not meet.
void ChartReport::monthLabels(Band& band, const ChartFigures& f, const Plot& p, std::vector<DrawingShape>& shapes)
{
    const QLocale locale = localeOf(language_);
    double widest = 0;
    for (const QDate& d : f.monthEnds)
        widest = std::max(widest, textWidth(app::formatDate(d, QStringLiteral("MMM yy"), locale), kTickLabelPoints) * 1.1 + 4);
    const size_t every = std::max<size_t>(1, size_t(std::ceil((widest + 8) / p.slot)));
    for (size_t m = 0; m < f.monthEnds.size(); ++m) {
        if (m % every != 0)
            continue;
        const QString text = app::formatDate(f.monthEnds[m], QStringLiteral("MMM yy"), locale);
        const double lw = textWidth(text, kTickLabelPoints) * 1.1 + 4;
        label(band, text, p.left + p.x(m) - lw / 2, p.top + p.height + 4, lw, kTickLabelPoints, HAlign::Center);
        shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis,
            { { p.x(m), p.height - 4 }, { p.x(m), p.height } }, 0.5));
    }
}

// Each balance line as a polyline with markers, or stacked as an area.
void ChartReport::balanceShapes(
    const ChartFigures& f, const Stack& stack, const Plot& p, std::vector<DrawingShape>& shapes) const
{
    const size_t n = f.monthEnds.size();
    const size_t markEvery = std::max<size_t>(1, (n + 35) / 36);
    for (size_t l = 0; l < f.lines.size(); ++l) {
        std::vector<QPointF> line;
        for (size_t m = 0; m < n; ++m)
            line.emplace_back(p.x(m), p.y(stack.upper[l][m]));
        if (f.stacked) {
            std::vector<QPointF> area = line;
            for (size_t m = n; m-- > 0;)
                area.emplace_back(p.x(m), p.y(stack.lower[l][m]));
            shapes.push_back(shape(DrawingShape::Kind::Area, int(l), area, 0.5));
        } else {
            shapes.push_back(shape(DrawingShape::Kind::Polyline, int(l), line, 1.25));
            for (size_t m = 0; m < n; m += markEvery)
                shapes.push_back(shape(DrawingShape::Kind::Marker, int(l), { line[m] }, 0.5));
        }
    }
}

// ---- Exchange rates over time -----------------------------------------

void ChartReport::ratesPanel(const ChartFigures& f)
{
    if (f.rates.empty())
        return;
    // currencies whose rates lie far apart get plots of their own, so that
    // each one's steps show; up to three plots a page
    struct Range {
        size_t line;
        double low, high;
    };
    std::vector<Range> ranges;
    for (size_t i = 0; i < f.rates.size(); ++i) {
        Range r { i, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest() };
        for (const RateStep& s : f.rates[i].steps) {
            r.low = std::min(r.low, s.rate);
            r.high = std::max(r.high, s.rate);
        }
        ranges.push_back(r);
    }
    std::vector<Range> sorted = ranges;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.high > b.high; });
    std::vector<std::vector<size_t>> groups;
    double groupLow = 0;
    for (const Range& r : sorted) {
        const double low = std::min(groupLow, r.low);
        if (groups.empty() || low <= 0 || sorted.front().high <= 0 || r.high <= 0
            || ranges[groups.back().front()].high / std::max(low, 1e-12) > 20) {
            groups.push_back({ r.line });
            groupLow = r.low;
        } else {
            groups.back().push_back(r.line);
            groupLow = low;
        }
    }
    for (size_t first = 0; first < groups.size(); first += 3) {
        const size_t count = std::min<size_t>(3, groups.size() - first);
        Band& band = newPanel();
        const double w = report_.usableWidth();
        std::vector<std::pair<int, QString>> entries;
        for (size_t g = first; g < first + count; ++g)
            for (size_t line : groups[g])
                entries.push_back({ int(line), f.rates[line].code });
        legend(band, 0, 0, w, entries, false);
        double legendBottom = 0;
        for (const Control& c : band.controls)
            legendBottom = std::max(legendBottom, c.top + c.height);
        const double slice = (band.height - legendBottom) / double(count);
        for (size_t g = 0; g < count; ++g)
            ratesPlot(band, f, groups[first + g], legendBottom + double(g) * slice, slice);
    }
}

void ChartReport::ratesPlot(
    Band& band, const ChartFigures& f, const std::vector<size_t>& lines, double top, double height)
{
    const double w = report_.usableWidth();
    double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
    for (size_t l : lines)
        for (const RateStep& s : f.rates[l].steps) {
            low = std::min(low, s.rate);
            high = std::max(high, s.rate);
        }
    const double plotLeft = kAxisRoom;
    const double plotTop = top + 14;
    const double plotWidth = w - plotLeft - 10;
    const double plotHeight = height - 14 - kTickRoom;
    const int maxTicks = std::max(2, int(plotHeight / (lineHeight(kTickLabelPoints) * 2.5)));
    // a little room above and below, so that no step runs along an axis
    const double pad = (high - low) * 0.03;
    const Ticks t = roundTicks(low - pad, high + pad, std::min(10, maxTicks));
    const double span = std::max<qint64>(1, f.from.daysTo(f.until));
    const auto x = [&](const QDate& d) { return double(f.from.daysTo(d)) / span * plotWidth; };
    const auto y = [&](double v) { return plotHeight - (v - t.first) / (t.last() - t.first) * plotHeight; };
    std::vector<DrawingShape> shapes;
    for (int i = 0; i < t.count; ++i) {
        const double gy = y(t.first + i * t.step);
        shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kGrid, { { 0, gy }, { plotWidth, gy } }, 0.5));
    }
    // date ticks on the first day of every k-th month, k as the labels allow
    const QLocale locale = localeOf(language_);
    const QString format = QStringLiteral("MMM yy");
    for (int months : { 1, 2, 3, 6, 12, 24, 60, 120 }) {
        std::vector<QDate> days;
        QDate d(f.from.year(), f.from.month(), 1);
        if (d < f.from)
            d = d.addMonths(1);
        while (d <= f.until) {
            if ((d.month() - 1) % std::min(months, 12) == 0 && (months <= 12 || d.year() % (months / 12) == 0))
                days.push_back(d);
            d = d.addMonths(1);
        }
        double needed = 0;
        for (const QDate& day : days)
            needed = std::max(needed, textWidth(app::formatDate(day, format, locale), kTickLabelPoints) * 1.1 + 12);
        double closest = plotWidth;
        for (size_t i = 1; i < days.size(); ++i)
            closest = std::min(closest, x(days[i]) - x(days[i - 1]));
        if (closest < needed && months != 120)
            continue;
        for (const QDate& day : days) {
            const QString text = app::formatDate(day, format, locale);
            const double lw = textWidth(text, kTickLabelPoints) * 1.1 + 4;
            if (plotLeft + x(day) - lw / 2 < plotLeft - 8 || x(day) + lw / 2 > plotWidth + 8)
                continue;
            label(
                band, text, plotLeft + x(day) - lw / 2, plotTop + plotHeight + 4, lw, kTickLabelPoints, HAlign::Center);
            shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis,
                { { x(day), plotHeight - 4 }, { x(day), plotHeight } }, 0.5));
        }
        break;
    }
    for (size_t l : lines) {
        const RateLine& r = f.rates[l];
        std::vector<QPointF> line;
        for (size_t i = 0; i < r.steps.size(); ++i) {
            const double yy = y(r.steps[i].rate);
            if (i > 0)
                line.emplace_back(x(r.steps[i].date), line.back().y());
            line.emplace_back(x(r.steps[i].date), yy);
        }
        line.emplace_back(x(f.until), line.back().y());
        shapes.push_back(shape(DrawingShape::Kind::Polyline, int(l), line, 1.25));
        const size_t markEvery = std::max<size_t>(1, (r.steps.size() + 35) / 36);
        for (size_t i = 0; i < r.steps.size(); i += markEvery)
            shapes.push_back(
                shape(DrawingShape::Kind::Marker, int(l), { QPointF(x(r.steps[i].date), y(r.steps[i].rate)) }, 0.5));
    }
    shapes.push_back(shape(DrawingShape::Kind::Line, DrawingShape::kAxis, { { 0.4, 0 }, { 0.4, plotHeight } }));
    shapes.push_back(shape(
        DrawingShape::Kind::Line, DrawingShape::kAxis, { { 0, plotHeight - 0.4 }, { plotWidth, plotHeight - 0.4 } }));
    plot(band, shapes, plotLeft, plotTop, plotWidth, plotHeight);
    valueAxis(band, t, plotLeft, plotTop, plotWidth, plotHeight, false);
}

} // namespace kyo::charts
