#include "reports/TFrmQ1L.h"

#include "reportengine/Controls.h"

namespace kyo::reports {

using namespace reportengine;

namespace {

double u(double inch96)
{
    return inch96 * TFrmQ1L::kUnitsPer96;
}

// A control of one line; left and width in 1/96 inch.
Control text(const QString& name, ControlKind kind, double left, double width, double pointSize)
{
    return textControl(name, kind, u(left), 0, u(width), pointSize);
}

} // namespace

TFrmQ1L::TFrmQ1L()
{
    report_.name = QStringLiteral("TFrmQ1L");
    report_.orientation = Orientation::Portrait;

    Band& columns = report_.addBand(QStringLiteral("QRCol"), BandKind::ColumnHeader, u(22));
    Band& group = report_.addBand(QStringLiteral("QRGrp"), BandKind::GroupHeader, u(26));
    group.keepWithNext = true; // a heading never ends a page
    Band& detail = report_.addBand(QStringLiteral("QRDet"), BandKind::Detail, u(16));
    for (int i = 0; i < kColumns; ++i) {
        Control h = text(QStringLiteral("QRLbl%1").arg(i), ControlKind::Label, 0, 0, 8);
        h.top = u(4);
        h.bottomRule = true;
        columns.add(h);
        Control d = text(QStringLiteral("QRExpr%1").arg(i), ControlKind::Expression, 0, 0, 9);
        d.headerLabel = h.name;
        detail.add(d);
    }
    Control hd1 = text(QStringLiteral("XprHd1"), ControlKind::Expression, 48, 100, 9);
    hd1.top = u(6);
    hd1.frame = true;
    hd1.alignment = HAlign::Center;
    group.add(hd1);
    Control hd2 = text(QStringLiteral("XprHd2"), ControlKind::Expression, 160, 400, 7);
    hd2.top = u(8);
    group.add(hd2);
    group.beforePrint = [this](Band&, bool& print) { print = groupEnabled_; };

    Band& bottom = report_.addBand(QStringLiteral("QRBot"), BandKind::Summary, u(30));
    bottom.add(rule(QStringLiteral("QRRul"), 0, u(2), report_.usableWidth(), 2));
    Control company = text(QStringLiteral("LblCmp"), ControlKind::Label, 0, 698, 8);
    company.top = u(8);
    bottom.add(company);

    Band& footer = report_.addBand(QStringLiteral("QRFot"), BandKind::PageFooter, u(20));
    Control date = text(QStringLiteral("LblDat"), ControlKind::Label, 0, 400, 8);
    date.top = u(4);
    footer.add(date);
    Control pages = text(QStringLiteral("XprPag"), ControlKind::Expression, 498, 200, 8);
    pages.top = u(4);
    pages.alignment = HAlign::Right;
    footer.add(pages);

    report_.setDataset(&query_);
}

Control& TFrmQ1L::caption(int i)
{
    return report_.control(QStringLiteral("QRLbl%1").arg(i));
}

Control& TFrmQ1L::column(int i)
{
    return report_.control(QStringLiteral("QRExpr%1").arg(i));
}

void TFrmQ1L::setGroup(bool enabled, const QString& expression)
{
    groupEnabled_ = enabled;
    report_.band(QStringLiteral("QRGrp"))->groupExpression = enabled ? expression : QString();
}

void TFrmQ1L::applyColumns(const QString& s, const QString& tablePrefix)
{
    const int k = std::clamp(s.left(1).toInt(), 0, kColumns);
    double left = 8;
    for (int i = 0; i < kColumns; ++i) {
        const double width = s.mid(1 + 3 * i, 3).toInt();
        for (Control* c : { &caption(i), &column(i) }) {
            c->left = u(left);
            c->width = u(width);
            c->visible = i < k;
        }
        column(i).expression = i < k ? QLatin1Char('[') + tablePrefix + s.mid(19 + 3 * i, 3) + QLatin1Char(']') : QString();
        left += width;
    }
}

} // namespace kyo::reports
