#pragma once

#include "charts/ChartFigures.h"
#include "core/StepBuilder.h"
#include "reportengine/Drawing.h"
#include "reportengine/Layout.h"

#include <QString>
#include <vector>

namespace kyo::charts
{

// The header every chart page prints, as the reports print theirs.
struct ChartHeader {
    QString project; // the project's title
    QString projectCode;
    QString printDate; // the print-date text
    QString period; // the period text
    QString currency; // the currency text
    QString series; // series name and level
    QString language = QStringLiteral("EN"); // numbers and dates on the axes in its format
};

// The chart's title: "Budget against actual", "Balances over time",
// "Exchange rates over time" (translated).
QString chartTitle(ChartKind kind);

// Round ticks over [low, high]: steps of 1, 2, 2.5 or 5 times a power of ten,
// at most maxTicks + 1 of them, covering both ends.
struct Ticks {
    double first = 0;
    double step = 1;
    int count = 2; // ticks first, first + step, ...
    int decimals = 0; // the decimals a label needs
    double last() const { return first + step * (count - 1); }
};
Ticks roundTicks(double low, double high, int maxTicks);

// A chart laid out as a report (A4 landscape): the page header, then one
// panel a page, each a plot (a Drawing control whose rectangle is the plot
// area) with its axes, tick labels, legend and captions as labels. A budget
// chart draws income and expense apart, as many pages as their accounts
// need on one scale each. The lay-out step of a chart (app::StepBuilder):
// the figures come from computeChart, the report goes to the preview or
// writeChart.
struct Stack;

class ChartReport : public app::StepBuilder
{
public:
    ChartReport();

    reportengine::Report& report() { return report_; }
    void build(const ChartFigures& figures, const ChartHeader& header);

    // The plot areas drawn, in page order (layout units from the printable
    // area's top-left corner of their page), for the window's checks.
    int panels() const { return panels_; }

protected:
    bool plan() override;
    bool layOut() override;

private:
    void header(const ChartFigures& figures, const ChartHeader& h);
    void budgetPanels(const ChartFigures& f);
    void budgetPanel(const QString& title, const std::vector<BudgetBar>& bars, size_t first, size_t count,
        const Ticks& ticks, int page, int pages);
    // A plot area of the balances: its place, its value ticks and the width
    // of a month.
    struct Plot {
        double left = 0, top = 0, width = 0, height = 0;
        Ticks ticks;
        double slot = 1;
        double y(double v) const { return height - (v - ticks.first) / (ticks.last() - ticks.first) * height; }
        double x(size_t month) const { return slot * (double(month) + 0.5); }
    };
    void balancesPanel(const ChartFigures& f);
    void monthLabels(reportengine::Band& band, const ChartFigures& f, const Plot& p,
        std::vector<reportengine::DrawingShape>& shapes);
    void balanceShapes(const ChartFigures& f, const Stack& stack, const Plot& p,
        std::vector<reportengine::DrawingShape>& shapes) const;
    void ratesPanel(const ChartFigures& f);
    void ratesPlot(
        reportengine::Band& band, const ChartFigures& f, const std::vector<size_t>& lines, double top, double height);
    reportengine::Band& newPanel();
    // The plot area of the current panel: the drawing of its shapes.
    void plot(reportengine::Band& band, const std::vector<reportengine::DrawingShape>& shapes, double left, double top,
        double width, double height);
    reportengine::Control& label(reportengine::Band& band, const QString& text, double left, double top, double width,
        double points = 8, reportengine::HAlign align = reportengine::HAlign::Left, bool bold = false);
    // The text cut to width with an ellipsis, in the font of points.
    QString fit(const QString& text, double width, double points, bool bold = false) const;
    double textWidth(const QString& text, double points, bool bold = false) const;
    QString number(double value, int decimals) const;
    void legend(reportengine::Band& band, double left, double top, double right,
        const std::vector<std::pair<int, QString>>& entries, bool bars);
    void valueAxis(reportengine::Band& band, const Ticks& ticks, double plotLeft, double plotTop, double plotWidth,
        double plotHeight, bool horizontal);

    const ChartFigures* figures_ = nullptr; // while build() runs
    const ChartHeader* header_ = nullptr;
    reportengine::Report report_;
    QString language_ = QStringLiteral("EN");
    int panels_ = 0;
    int names_ = 0;
};

} // namespace kyo::charts
