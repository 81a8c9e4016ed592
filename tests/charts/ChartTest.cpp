// The charts' figures against sums the test makes itself from the dBase
// files, and their drawing read back from the SVG: shapes inside the plot,
// round ticks, bars and points where the printed axis puts their figures,
// no two labels on top of each other.
#include "../reports/RunFixture.h"
#include "support/GuiApplication.h"

#include "charts/ChartExport.h"
#include "charts/ChartFigures.h"
#include "charts/ChartOutput.h"
#include "charts/ChartReport.h"
#include "charts/ChartSelection.h"
#include "currency/Currencies.h"
#include "engine/Table.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SvgExport.h"
#include "definition/ReportDefinition.h"
#include "store/ProjectHeader.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace kyo::test
{
namespace
{

struct RateRow {
    QString code;
    QDate date;
    double rate;
};

struct Booking {
    QDate date, value;
    QString currency;
    double amount;
    std::array<QString, 10> accounts;
};

struct ChartFixture : RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    std::vector<RateRow> rates;
    std::vector<Booking> vouchers;

    ChartFixture()
        : RunFixture(400)
    {
        guiApplication();
        currencies.LoadCurList();
        engine::Table t;
        t.setFolder(demo);
        t.setFileName(QStringLiteral("KyoCur.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            rates.push_back({ t.value(0).toString().trimmed(), t.value(2).toDate(), t.value(3).toDouble() });
        t.close();
        for (const char* file : { "KyoVob.dbf", "KyoVou.dbf" }) {
            engine::Table v;
            v.setFolder(demo);
            v.setFileName(QString::fromLatin1(file));
            v.open();
            for (v.first(); !v.eof(); v.next()) {
                Booking b { v.value(v.fieldIndex(u"VOUDAT")).toDate(), v.value(v.fieldIndex(u"VOUVAL")).toDate(),
                    v.value(v.fieldIndex(u"VOUCUR")).toString().trimmed(), v.value(v.fieldIndex(u"VOUAMT")).toDouble(),
                    {} };
                for (int s = 0; s < 5; ++s) {
                    b.accounts[size_t(2 * s)]
                        = v.value(v.fieldIndex(QStringLiteral("VOUA%1D").arg(s))).toString().trimmed();
                    b.accounts[size_t(2 * s + 1)]
                        = v.value(v.fieldIndex(QStringLiteral("VOUA%1C").arg(s))).toString().trimmed();
                }
                vouchers.push_back(b);
            }
            v.close();
        }
    }

    // the latest row on or before the day (the first row's date for earlier days); 1 without one
    double rate(const QString& code, QDate day) const
    {
        const QDate start = rates.front().date;
        if (day < start)
            day = start;
        double r = 1;
        QDate best;
        for (const RateRow& row : rates)
            if (row.code == code && row.date <= day && (!best.isValid() || row.date >= best)) {
                best = row.date;
                r = row.rate;
            }
        return r;
    }

    // credits - debits of series 0 on the codes, into the target, dated first..last
    double moved(const QStringList& codes, const QDate& first, const QDate& last, const QString& target) const
    {
        double sum = 0;
        for (const Booking& b : vouchers) {
            if (b.date < first || b.date > last)
                continue;
            const double factor = b.currency == target ? 1.0 : rate(b.currency, b.value) / rate(target, b.value);
            if (codes.contains(b.accounts[0]))
                sum -= b.amount * factor;
            if (codes.contains(b.accounts[1]))
                sum += b.amount * factor;
        }
        return sum;
    }

    // the accounts of series 0 under code (itself included)
    QStringList tree(const QString& code)
    {
        QStringList out { code };
        engine::Table t;
        t.setFolder(demo);
        t.setFileName(QStringLiteral("KyoAcc.dbf"));
        t.open();
        std::vector<std::pair<QString, QString>> links;
        for (t.first(); !t.eof(); t.next())
            if (t.value(0).toString() == QLatin1String("0"))
                links.push_back({ t.value(3).toString().trimmed(), t.value(4).toString().trimmed() });
        t.close();
        for (bool grown = true; grown;) {
            grown = false;
            for (const auto& [c, parent] : links)
                if (out.contains(parent) && !out.contains(c)) {
                    out << c;
                    grown = true;
                }
        }
        return out;
    }

    charts::ChartSource source()
    {
        charts::ChartSource s;
        s.projectFolder = app.projectFolder;
        s.programFolder = app.programFolder;
        s.seriesCount = dm->state.seriesCount;
        s.header = &session->header;
        s.currencies = &currencies;
        s.today = app.today;
        return s;
    }

    definition::ReportDefinition definition(int level) const
    {
        auto d = definition::ReportDefinition::fromStored(QStringLiteral("S0001010"));
        d.verticalLevel = definition::ReportDefinition::digit(level);
        d.currency = QStringLiteral("EUR");
        d.currencyMode = QLatin1Char('C');
        d.period = definition::Period::of(QLatin1Char('T'), session->period.firstDay, session->period.lastDay);
        return d;
    }
};

// ---- reading the SVG back -----------------------------------------------

struct SvgText {
    double x, top, width, height;
    QString text;
};
struct SvgShape {
    QString cls;
    std::vector<QPointF> points; // rect: its two corners
};
struct SvgPlot {
    QRectF box;
    std::vector<SvgShape> shapes;
};
struct Svg {
    std::vector<SvgText> texts;
    std::vector<SvgPlot> plots;
};

std::vector<QPointF> pointList(const QString& text)
{
    std::vector<QPointF> out;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto xy = pair.split(QLatin1Char(','));
        out.emplace_back(xy.value(0).toDouble(), xy.value(1).toDouble());
    }
    return out;
}

Svg readSvg(const QByteArray& bytes)
{
    Svg svg;
    QXmlStreamReader xml(bytes);
    SvgPlot* plot = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g"))
            plot = nullptr;
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        const auto d = [&](const char* n) { return a.value(QLatin1String(n)).toDouble(); };
        const QString cls = a.value(QLatin1String("class")).toString();
        if (xml.name() == QLatin1String("g") && cls == QLatin1String("drawing")) {
            // a legend's swatch is a drawing too: the plots are the large ones
            static std::vector<SvgPlot> swatches;
            const QRectF box(d("data-x"), d("data-y"), d("data-width"), d("data-height"));
            if (box.height() > 60) {
                svg.plots.push_back({ box, {} });
                plot = &svg.plots.back();
            } else {
                swatches.push_back({ box, {} });
                plot = &swatches.back();
            }
        } else if (xml.name() == QLatin1String("text")) {
            const double size = d("font-size");
            const double length = d("textLength");
            const QString anchor = a.value(QLatin1String("text-anchor")).toString();
            double left = d("x");
            if (anchor == QLatin1String("middle"))
                left -= length / 2;
            else if (anchor == QLatin1String("end"))
                left -= length;
            svg.texts.push_back({ left, d("data-top"), length, size, xml.readElementText() });
        } else if (plot && xml.name() == QLatin1String("rect")) {
            plot->shapes.push_back({ cls, { { d("x"), d("y") }, { d("x") + d("width"), d("y") + d("height") } } });
        } else if (plot && xml.name() == QLatin1String("line")) {
            plot->shapes.push_back({ cls, { { d("x1"), d("y1") }, { d("x2"), d("y2") } } });
        } else if (plot && (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("polygon"))) {
            if (cls.startsWith(QLatin1String("marker")))
                plot->shapes.push_back({ cls, { { d("data-cx"), d("data-cy") } } });
            else
                plot->shapes.push_back({ cls, pointList(a.value(QLatin1String("points")).toString()) });
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return svg;
}

QByteArray svgOf(const charts::ChartFigures& f, const QString& language = QStringLiteral("EN"))
{
    charts::HeaderInput in;
    in.project = QStringLiteral("Demo");
    in.language = language;
    in.today = QDate(2026, 12, 24);
    charts::ChartReport chart;
    chart.build(f, charts::chartHeader(f, in));
    const reportengine::PreparedReport prepared = reportengine::Prepare(chart.report());
    return reportengine::svgText(prepared);
}

bool isRound(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / power;
    for (double r : { 1.0, 2.0, 2.5, 5.0, 10.0 })
        if (std::abs(m - r) < 1e-6)
            return true;
    return false;
}

// The tick labels under or left of a plot: (position along the axis, value).
std::vector<std::pair<double, double>> ticks(
    const Svg& svg, const SvgPlot& plot, bool horizontal, const QLocale& locale)
{
    std::vector<std::pair<double, double>> out;
    for (const SvgText& t : svg.texts) {
        bool ok = false;
        const double v = locale.toDouble(t.text, &ok);
        if (!ok)
            continue;
        const double mid = t.x + t.width / 2;
        if (horizontal && t.top > plot.box.bottom() && t.top < plot.box.bottom() + 20 && mid >= plot.box.left() - 1
            && mid <= plot.box.right() + 1)
            out.push_back({ mid, v });
        const double middle = t.top + t.height * 0.6;
        if (!horizontal && t.x + t.width <= plot.box.left() && t.x + t.width > plot.box.left() - 12
            && middle >= plot.box.top() - 10 && middle <= plot.box.bottom() + 10)
            out.push_back({ middle, v });
    }
    return out;
}

// The common checks: shapes inside the plot, labels apart, ticks round and
// evenly spaced. Returns the axis: value = a + b * position.
std::pair<double, double> checkPlot(const Svg& svg, const SvgPlot& plot, bool horizontal, const QLocale& locale)
{
    for (const SvgShape& s : plot.shapes)
        for (const QPointF& p : s.points) {
            EXPECT_GE(p.x(), plot.box.left() - 0.02) << s.cls.toStdString();
            EXPECT_LE(p.x(), plot.box.right() + 0.02) << s.cls.toStdString();
            EXPECT_GE(p.y(), plot.box.top() - 0.02) << s.cls.toStdString();
            EXPECT_LE(p.y(), plot.box.bottom() + 0.02) << s.cls.toStdString();
        }
    for (size_t i = 0; i < svg.texts.size(); ++i)
        for (size_t j = i + 1; j < svg.texts.size(); ++j) {
            const SvgText& a = svg.texts[i];
            const SvgText& b = svg.texts[j];
            const bool apart = a.x + a.width <= b.x + 0.01 || b.x + b.width <= a.x + 0.01
                || a.top + a.height <= b.top + 0.01 || b.top + b.height <= a.top + 0.01;
            EXPECT_TRUE(apart) << a.text.toStdString() << " meets " << b.text.toStdString();
        }
    const auto t = ticks(svg, plot, horizontal, locale);
    EXPECT_GE(t.size(), 2u);
    if (t.size() < 2)
        return { 0, 1 };
    const double step = t[1].second - t[0].second;
    EXPECT_TRUE(isRound(std::abs(step))) << step;
    const double b = (t[1].second - t[0].second) / (t[1].first - t[0].first);
    const double a = t[0].second - b * t[0].first;
    for (const auto& [pos, v] : t) {
        EXPECT_NEAR(std::fmod(std::abs(v) + 1e-9, std::abs(step)), 0.0, 1e-6) << v;
        EXPECT_NEAR(a + b * pos, v, std::abs(step) * 0.01) << "a tick off the axis";
    }
    return { a, b };
}

TEST(ChartTest, BudgetBarsAreThePeriodsFiguresAtTheirLevelAndStandWhereTheAxisPutsThem)
{
    ChartFixture fx;
    const QDate budgetDate = store::dateOfDayNumber(fx.session->header.budgetRateDate);
    std::map<QString, std::tuple<QChar, QString, double, QString, int, QString>>
        accounts; // code: type, currency, budget, sub, level, desc
    {
        engine::Table t;
        t.setFolder(fx.demo);
        t.setFileName(QStringLiteral("KyoAcc.dbf"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t.value(0).toString() == QLatin1String("0"))
                accounts[t.value(3).toString().trimmed()]
                    = { t.value(1).toString().at(0), t.value(t.fieldIndex(u"ACCCUR")).toString().trimmed(),
                          t.value(t.fieldIndex(u"ACCBUD")).toDouble(), t.value(4).toString().trimmed(),
                          int(t.value(5).toInt()), t.value(t.fieldIndex(u"ACCDES")).toString().trimmed() };
        t.close();
    }
    for (int level : { 9, 2 }) {
        SCOPED_TRACE(level);
        charts::ChartRequest request;
        request.definition = fx.definition(level);
        const charts::ChartOutcome out = charts::computeChart(fx.source(), request);
        ASSERT_TRUE(out.completed) << out.error.toStdString();
        int checked = 0;
        for (const auto* bars : { &out.figures.income, &out.figures.expense })
            for (const charts::BudgetBar& bar : *bars) {
                // every account at or below the bar's account whose level is deeper than the chart's
                // an account at the chart's level stands for its whole tree, one above it for itself
                const bool atLevel = std::get<4>(accounts[bar.code]) == level;
                QStringList members;
                double budget = 0;
                for (const QString& c : atLevel ? fx.tree(bar.code) : QStringList { bar.code }) {
                    const auto& [type, currency, accBudget, sub, accLevel, desc] = accounts[c];
                    if (type != QLatin1Char('I') && type != QLatin1Char('E'))
                        continue;
                    members << c;
                    budget += accBudget * fx.rate(currency, budgetDate) / fx.rate(QStringLiteral("EUR"), budgetDate);
                }
                const double sign = std::get<0>(accounts[bar.code]) == QLatin1Char('I') ? -1 : 1;
                EXPECT_NEAR(bar.actual,
                    sign
                        * fx.moved(
                            members, fx.session->period.firstDay, fx.session->period.lastDay, QStringLiteral("EUR")),
                    0.01)
                    << bar.code.toStdString();
                EXPECT_NEAR(bar.budget, budget, 0.01) << bar.code.toStdString();
                EXPECT_EQ(bar.over(), bar.actual > bar.budget && bar.budget > 0);
                ++checked;
            }
        EXPECT_GT(checked, level == 9 ? 20 : 3);
        if (level != 9)
            continue;

        // the drawing: bar ends where the printed axis puts the figures
        const Svg svg = readSvg(svgOf(out.figures));
        ASSERT_EQ(svg.plots.size(), 2u);
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        const std::vector<const std::vector<charts::BudgetBar>*> sections { &out.figures.income, &out.figures.expense };
        for (size_t p = 0; p < 2; ++p) {
            const SvgPlot& plot = svg.plots[p];
            const auto [a, b] = checkPlot(svg, plot, true, english);
            std::vector<const SvgShape*> actual, budget;
            for (const SvgShape& s : plot.shapes) {
                if (s.cls == QLatin1String("rect s0"))
                    actual.push_back(&s);
                if (s.cls == QLatin1String("rect s1"))
                    budget.push_back(&s);
            }
            ASSERT_EQ(actual.size(), sections[p]->size());
            ASSERT_EQ(budget.size(), sections[p]->size());
            const double zero = -a / b;
            for (size_t i = 0; i < actual.size(); ++i) {
                const charts::BudgetBar& bar = (*sections[p])[i];
                const double end = std::abs(actual[i]->points[1].x() - zero) > std::abs(actual[i]->points[0].x() - zero)
                    ? actual[i]->points[1].x()
                    : actual[i]->points[0].x();
                EXPECT_NEAR(a + b * end, bar.actual, std::abs(b) * 0.6) << bar.code.toStdString();
                EXPECT_NEAR(a + b * budget[i]->points[1].x(), std::max(0.0, bar.budget), std::abs(b) * 0.6);
            }
        }
        // the longest description of the sample stands in its row, cut to its column if need be
        QString longest;
        for (const auto& [code, acc] : accounts)
            if ((std::get<0>(acc) == QLatin1Char('E') || std::get<0>(acc) == QLatin1Char('I'))
                && std::get<5>(acc).size() > longest.size())
                longest = std::get<5>(acc);
        bool found = false;
        for (const SvgText& t : svg.texts)
            found = found || (t.text.contains(longest.left(12)) && t.x + t.width <= svg.plots[0].box.left());
        EXPECT_TRUE(found) << longest.toStdString();
    }
}

TEST(ChartTest, BalancesAreEachMonthsEndBalanceAndThePointsSitOnTheAxis)
{
    ChartFixture fx;
    charts::ChartRequest request;
    request.kind = charts::ChartKind::Balances;
    request.definition = fx.definition(9);
    request.codes = { QStringLiteral("1110"), QStringLiteral("1510"), QStringLiteral("1000") };
    request.from = fx.currencies.StartDate;
    request.until = fx.session->period.lastDay;
    const charts::ChartOutcome out = charts::computeChart(fx.source(), request);
    ASSERT_TRUE(out.completed) << out.error.toStdString();
    ASSERT_EQ(out.figures.lines.size(), 3u);
    const int months
        = (request.until.year() - request.from.year()) * 12 + request.until.month() - request.from.month() + 1;
    ASSERT_EQ(out.figures.monthEnds.size(), size_t(months));
    EXPECT_EQ(
        out.figures.monthEnds.front(), QDate(request.from.year(), request.from.month(), 1).addMonths(1).addDays(-1));
    EXPECT_EQ(out.figures.monthEnds.back(), request.until);
    const QDate first = QDate(request.from.year(), request.from.month(), 1).addDays(-10000);
    for (const charts::BalanceLine& line : out.figures.lines) {
        const QStringList members = fx.tree(line.code);
        for (size_t m = 0; m < out.figures.monthEnds.size(); ++m)
            EXPECT_NEAR(line.values[m], fx.moved(members, first, out.figures.monthEnds[m], QStringLiteral("EUR")), 0.01)
                << line.code.toStdString() << " " << m;
    }
    EXPECT_NE(out.figures.lines[2].values.back(), 0.0);

    // the drawing in German: the labels read as German numbers, the points where they say
    const Svg svg = readSvg(svgOf(out.figures, QStringLiteral("DE")));
    ASSERT_EQ(svg.plots.size(), 1u);
    const auto [a, b] = checkPlot(svg, svg.plots[0], false, QLocale(QLocale::German, QLocale::Germany));
    size_t lines = 0;
    for (const SvgShape& s : svg.plots[0].shapes) {
        if (!s.cls.startsWith(QLatin1String("polyline s")))
            continue;
        const int l = s.cls.mid(10).toInt();
        ASSERT_EQ(s.points.size(), out.figures.monthEnds.size());
        for (size_t m = 0; m < s.points.size(); ++m)
            EXPECT_NEAR(a + b * s.points[m].y(), out.figures.lines[size_t(l)].values[m], std::abs(b) * 0.6);
        ++lines;
    }
    EXPECT_EQ(lines, 3u);

    // stacked: the children of 1000 one on the other
    request.codes = { QStringLiteral("1000") };
    request.stacked = true;
    const charts::ChartOutcome stacked = charts::computeChart(fx.source(), request);
    ASSERT_TRUE(stacked.completed) << stacked.error.toStdString();
    double total = 0;
    for (const charts::BalanceLine& l : stacked.figures.lines)
        total += l.values.back();
    EXPECT_NEAR(total, out.figures.lines[2].values.back(), 0.05);
    const Svg stackedSvg = readSvg(svgOf(stacked.figures));
    ASSERT_EQ(stackedSvg.plots.size(), 1u);
    checkPlot(stackedSvg, stackedSvg.plots[0], false, QLocale(QLocale::English, QLocale::UnitedKingdom));
}

TEST(ChartTest, RatesStepAtEachDatedRateOfTheCurrencyTable)
{
    ChartFixture fx;
    charts::ChartRequest request;
    request.kind = charts::ChartKind::Rates;
    request.definition = fx.definition(9);
    request.from = fx.currencies.StartDate.addDays(40);
    request.until = fx.session->period.lastDay;
    const charts::ChartOutcome out = charts::computeChart(fx.source(), request);
    ASSERT_TRUE(out.completed) << out.error.toStdString();
    ASSERT_EQ(out.figures.rates.size(), fx.currencies.CurList.size());
    for (const charts::RateLine& line : out.figures.rates) {
        EXPECT_EQ(line.steps.front().date, request.from);
        // every day of the period: the step in force is the rate the table gives
        for (QDate d = request.from; d <= request.until; d = d.addDays(7)) {
            double shown = line.steps.front().rate;
            for (const charts::RateStep& s : line.steps)
                if (s.date <= d)
                    shown = s.rate;
            EXPECT_NEAR(shown, fx.rate(line.code, d), 1e-9)
                << line.code.toStdString() << " " << d.toString().toStdString();
        }
    }
    // rates far apart (the yen beside the euro) each get a plot of their own,
    // and every step sits where its plot's axis puts the rate
    const Svg svg = readSvg(svgOf(out.figures));
    ASSERT_GE(svg.plots.size(), 2u);
    size_t steps = 0;
    for (const SvgPlot& plot : svg.plots) {
        const auto [a, b] = checkPlot(svg, plot, false, QLocale(QLocale::English, QLocale::UnitedKingdom));
        for (const SvgShape& s : plot.shapes) {
            if (!s.cls.startsWith(QLatin1String("polyline s")))
                continue;
            const charts::RateLine& line = out.figures.rates[size_t(s.cls.mid(10).toInt())];
            // the step line: a point at each change, then across to the end
            ASSERT_EQ(s.points.size(), 2 * line.steps.size());
            for (size_t i = 0; i < line.steps.size(); ++i)
                EXPECT_NEAR(a + b * s.points[i == 0 ? 0 : 2 * i].y(), line.steps[i].rate, std::abs(b) * 0.6)
                    << line.code.toStdString();
            ++steps;
        }
    }
    EXPECT_EQ(steps, out.figures.rates.size());
}

TEST(ChartTest, TheFiguresGoToCsvAndTheRequestsThatCannotBeMetSayWhy)
{
    ChartFixture fx;
    charts::ChartRequest request;
    request.kind = charts::ChartKind::Balances;
    request.definition = fx.definition(9);
    request.codes = { QStringLiteral("9999") };
    charts::ChartOutcome out = charts::computeChart(fx.source(), request);
    EXPECT_FALSE(out.completed);
    EXPECT_TRUE(out.error.contains(QStringLiteral("9999")));
    request.codes = {};
    EXPECT_FALSE(charts::computeChart(fx.source(), request).error.isEmpty());

    request.kind = charts::ChartKind::Budget;
    charts::ChartRequest none = request;
    none.definition.setTypes(false, true, false); // transfer accounts alone: no budget chart
    out = charts::computeChart(fx.source(), none);
    EXPECT_FALSE(out.completed);
    EXPECT_FALSE(out.error.isEmpty());
    out = charts::computeChart(fx.source(), request);
    ASSERT_TRUE(out.completed);
    const QStringList csv = QString::fromUtf8(charts::figureCsv(charts::figureTable(out.figures)))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), int(out.figures.income.size() + out.figures.expense.size()) + 1);
    const charts::BudgetBar& bar = out.figures.expense.front();
    EXPECT_TRUE(csv.at(int(out.figures.income.size()) + 1)
                    .startsWith(QStringLiteral("Expense,") + bar.code + QLatin1Char(',')));
    EXPECT_TRUE(csv.at(int(out.figures.income.size()) + 1).contains(QString::number(bar.actual, 'f', 2)));

    // an XLSX with its chart; a folder that does not exist leaves nothing
    const QString xlsx = fx.root.path() + QStringLiteral("/chart.xlsx");
    QString error;
    ASSERT_TRUE(charts::writeFigureXlsx(out.figures, QStringLiteral("Budget"), xlsx, &error)) << error.toStdString();
    QFile file(xlsx);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("xl/charts/chart1.xml"));
    EXPECT_FALSE(charts::writeFigureXlsx(
        out.figures, QStringLiteral("Budget"), fx.root.path() + QStringLiteral("/no/such/x.xlsx"), &error));
    EXPECT_FALSE(QFile::exists(fx.root.path() + QStringLiteral("/no/such/x.xlsx")));
}

TEST(ChartTest, ATagListDrawsTheTaggedAccountsAlone)
{
    ChartFixture fx;
    definition::ReportDefinition d = fx.definition(9);
    const QChar tag(0xBB);
    d.savedUnder = QLatin1Char(' ');
    d.setSides(QStringLiteral("@TAG") + tag + QStringLiteral("04110  ") + tag + QStringLiteral("06110  ") + tag
        + QStringLiteral("06210  "));
    charts::ChartRequest request;
    request.definition = d;
    const charts::ChartOutcome out = charts::computeChart(fx.source(), request);
    ASSERT_TRUE(out.completed) << out.error.toStdString();
    ASSERT_EQ(out.figures.income.size(), 1u);
    ASSERT_EQ(out.figures.expense.size(), 2u);
    EXPECT_EQ(out.figures.income[0].code, QStringLiteral("4110"));
    EXPECT_EQ(out.figures.expense[0].code, QStringLiteral("6110"));
    EXPECT_EQ(out.figures.expense[1].code, QStringLiteral("6210"));
    EXPECT_NEAR(out.figures.expense[1].actual,
        fx.moved(
            { QStringLiteral("6210") }, fx.session->period.firstDay, fx.session->period.lastDay, QStringLiteral("EUR")),
        0.01);
}

TEST(ChartTest, AnAccountOverItsBudgetIsMarkedAtTheBudgetAndInItsShare)
{
    guiApplication();
    charts::ChartFigures f;
    f.kind = charts::ChartKind::Budget;
    f.currency = QStringLiteral("EUR");
    f.from = QDate(2025, 1, 1);
    f.until = QDate(2025, 3, 31);
    f.expense = { { QStringLiteral("6110"), QStringLiteral("Salaries"), 1500, 1000 },
        { QStringLiteral("6120"), QStringLiteral("Rent"), 400, 1000 },
        { QStringLiteral("6130"), QStringLiteral("Refunds"), -200, 0 } };
    const Svg svg = readSvg(svgOf(f));
    ASSERT_EQ(svg.plots.size(), 1u);
    const auto [a, b] = checkPlot(svg, svg.plots[0], true, QLocale(QLocale::English, QLocale::UnitedKingdom));
    std::vector<const SvgShape*> marks;
    for (const SvgShape& s : svg.plots[0].shapes)
        if (s.cls == QLatin1String("line over"))
            marks.push_back(&s);
    ASSERT_EQ(marks.size(), 1u); // the one over its budget
    EXPECT_NEAR(a + b * marks[0]->points[0].x(), 1000, std::abs(b) * 0.6);
    bool share = false, plain = false;
    for (const SvgText& t : svg.texts) {
        share = share || t.text == QStringLiteral("150 % over");
        plain = plain || t.text == QStringLiteral("40 %");
    }
    EXPECT_TRUE(share);
    EXPECT_TRUE(plain);
    // a negative actual runs left of zero, within the axis
    EXPECT_LE(a + b * svg.plots[0].box.left(), -200 + 1e-6);
}

TEST(ChartTest, MonthEndsRunToTheLastDayOfThePeriod)
{
    const std::vector<QDate> ends = charts::monthEnds(QDate(2024, 1, 15), QDate(2024, 4, 10));
    EXPECT_EQ(
        ends, (std::vector<QDate> { QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31), QDate(2024, 4, 10) }));
    EXPECT_TRUE(charts::monthEnds(QDate(2024, 5, 1), QDate(2024, 4, 1)).empty());
    EXPECT_EQ(charts::monthEnds(QDate(2024, 12, 31), QDate(2024, 12, 31)), std::vector<QDate> { QDate(2024, 12, 31) });
}

TEST(ChartTest, TheSettingsKeepTheSelectionAsItWasAndTheOtherKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Kyo.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Kyo]\r\nsLang=DE\r\nsChrKnd=rates\r\n[Prjs]\r\nDemo=/x/\r\n");
    file.close();
    charts::ChartSettings s;
    s.kind = QStringLiteral("balances");
    auto d = definition::ReportDefinition::fromStored(QStringLiteral("S10010190EURC"));
    d.period = definition::Period::of(QLatin1Char('T'), QDate(2025, 1, 1), QDate(2025, 3, 31));
    d.savedUnder = QLatin1Char(' ');
    d.setSides(QStringLiteral("@TAG") + QChar(0xBB) + QStringLiteral("06110  "));
    s.definition = d.stored();
    s.codes = QStringLiteral("1110,1510");
    s.stacked = true;
    QString error;
    ASSERT_TRUE(charts::writeChartSettings(ini, s, &error)) << error.toStdString();
    const charts::ChartSettings back = charts::readChartSettings(ini);
    EXPECT_EQ(back.kind, s.kind);
    EXPECT_EQ(back.definition, s.definition);
    EXPECT_EQ(back.codes, s.codes);
    EXPECT_TRUE(back.stacked);
    d.setSides(QStringLiteral("AccTyp = 'E' AND AccCod >= \"6\""));
    s.definition = d.stored().trimmed();
    ASSERT_TRUE(charts::writeChartSettings(ini, s, &error));
    EXPECT_EQ(charts::readChartSettings(ini).definition, s.definition);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("sLang=DE"));
    EXPECT_TRUE(text.contains("Demo=/x/"));
    EXPECT_EQ(text.count("sChrKnd="), 1);
    // a file that is none reads as no settings
    EXPECT_TRUE(charts::readChartSettings(dir.filePath(QStringLiteral("none.ini"))).kind.isEmpty());
}

TEST(ChartTest, TicksAreRound)
{
    struct Case {
        double low, high;
        int max;
    };
    for (const Case& c : { Case { 0, 118000, 10 }, Case { -3.2, 7.9, 6 }, Case { 0.0061, 1.0, 10 }, Case { 5, 5, 4 },
             Case { 0.91, 0.98, 8 }, Case { -250000, -1000, 5 } }) {
        const charts::Ticks t = charts::roundTicks(c.low, c.high, c.max);
        EXPECT_TRUE(isRound(t.step)) << t.step;
        EXPECT_LE(t.first, c.low + 1e-9);
        EXPECT_GE(t.last(), c.high - 1e-9);
        EXPECT_LE(t.count - 1, std::max(c.max, 1));
        EXPECT_NEAR(std::remainder(t.first, t.step), 0.0, 1e-9);
    }
}

} // namespace
} // namespace kyo::test
