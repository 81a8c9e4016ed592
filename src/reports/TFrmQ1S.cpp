#include "reports/TFrmQ1S.h"

#include "reportengine/Controls.h"

namespace kyo::reports {

using namespace reportengine;

namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// the header's labels are of 10 points
Control label(const QString& name, double left, double top, double width, double points = 10)
{
    return reportengine::label(name, left, top, width, points);
}

} // namespace

TFrmQ1S::TFrmQ1S()
{
    report_.name = QStringLiteral("TFrmQ1S");
    report_.orientation = Orientation::Portrait;
    buildPageHeader();
    buildDetail();
    buildSummary();
    report_.setDataset(&table_);
}

void TFrmQ1S::buildPageHeader()
{
    Band& page = report_.addBand(QStringLiteral("QRBPgH"), BandKind::PageHeader, 90);
    // each label keeps its own room and a gap: a text too long for its
    // room is cut with an ellipsis, never run into its neighbour
    Control title = label(QStringLiteral("LblPrj"), 0, 0, 330);
    title.elide = true;
    page.add(title);
    Control code = label(QStringLiteral("LblFos"), 340, 0, 130);
    code.elide = true;
    page.add(code);
    page.add(label(QStringLiteral("LblDat"), 480, 0, 250));
    Control pages = label(QStringLiteral("XprPag"), 737, 0, 100);
    pages.kind = ControlKind::Expression;
    pages.alignment = HAlign::Right;
    pages.expression = QStringLiteral("''");
    page.add(pages);
    page.add(label(QStringLiteral("LblRep"), 0, 19, 215));
    page.add(label(QStringLiteral("LblSer"), 221, 19, 300));
    Control period = label(QStringLiteral("LblPer"), 527, 19, 310);
    period.alignment = HAlign::Right;
    page.add(period);
    page.add(label(QStringLiteral("LblPre"), 0, 38, 215));
    page.add(label(QStringLiteral("LblTyp"), 221, 38, 300));
    Control cua = label(QStringLiteral("LblCuA"), 527, 38, 310);
    cua.alignment = HAlign::Right;
    page.add(cua);
    for (int n = 1; n <= kColumns; ++n) {
        Control c = label(QStringLiteral("Lb") + two(n), 0, 67, 0, 9);
        // the currency column has no caption on the page; its label only
        // names the column of a spreadsheet
        if (n == 3)
            c.visible = false;
        if (n >= 4)
            c.alignment = HAlign::Right;
        if (n >= 9)
            c.caption = QStringLiteral("%");
        page.add(c);
    }
    page.add(rule(QStringLiteral("QLinH"), 0, 84, 837, 2));
}

void TFrmQ1S::buildDetail()
{
    static const char* const fields[] = { "AccCod", "AcDes", "AcCur", "AcPer", "AcBal" };
    Band& detail = report_.addBand(QStringLiteral("QRBDet"), BandKind::Detail, 17);
    for (int n = 1; n <= kColumns; ++n) {
        Control c = label(QStringLiteral("Ct") + two(n), 0, 1, 0, 10);
        if (n <= 5) {
            c.kind = ControlKind::DataField;
            c.field = QString::fromLatin1(fields[n - 1]);
        } else if (n == 7) {
            c.kind = ControlKind::DataField;
            c.field = QStringLiteral("AcBud");
        } else {
            c.kind = ControlKind::Expression;
            c.expression = n == 6 ? QStringLiteral("AcPer + AcBal")
                : n == 8          ? QStringLiteral("AcBud - AcPer - AcBal")
                                  : QStringLiteral("0");
            if (n >= 9)
                c.mask = QStringLiteral("#0;;#");
        }
        if (n >= 4)
            c.alignment = HAlign::Right;
        c.headerLabel = QStringLiteral("Lb") + two(n);
        detail.add(c);
    }
    Control line = rule(QStringLiteral("QLin01"), 0, 0, 837, 17);
    line.visible = false;
    detail.add(line);
    for (int n = 1; n <= kColumns; ++n)
        detail_.push_back(&detail.control(QStringLiteral("Ct") + two(n)));
    detail_.push_back(&detail.control(QStringLiteral("QLin01")));
    detail.beforePrint = [this](Band&, bool& print) { beforeDetail(print); };
    detail.afterPrint = [this](Band&) { afterDetail(); };
}

void TFrmQ1S::buildSummary()
{
    Band& sum = report_.addBand(QStringLiteral("QRSum"), BandKind::Summary, 30);
    sum.add(rule(QStringLiteral("QLinS"), 0, 2, 837, 2));
    sum.add(label(QStringLiteral("LblCmp"), 0, 8, 837));
}

Control& TFrmQ1S::data(int n)
{
    return *detail_.at(std::size_t(n - 1));
}

Control* TFrmQ1S::caption(int n)
{
    return report_.find(QStringLiteral("Lb") + two(n));
}

bool TFrmQ1S::applyColumnString(const QString& columns)
{
    if (columns.size() < 46)
        return false;
    for (QChar c : columns.left(46))
        if (!c.isDigit())
            return false;
    const double size = columns.left(2).toInt();
    for (int n = 1; n <= kColumns; ++n) {
        const QString four = columns.mid(4 * n - 2, 4);
        const double left = four.left(2).toInt() * 10;
        const double width = four.mid(2, 2).toInt() * 10;
        Control& d = data(n);
        d.left = left;
        d.width = width;
        setFontSize(d, size);
        if (Control* c = caption(n)) {
            c->left = left;
            c->width = width;
            setFontSize(*c, size);
        }
    }
    Band& detail = *report_.band(QStringLiteral("QRBDet"));
    detail.height = size * kUnitsPerPoint + 5;
    data(kColumns + 1).height = detail.height;
    return true;
}

void TFrmQ1S::beforeDetail(bool& print)
{
    Q_UNUSED(print);
    if (markerField_ < 0 || !table_.isOpen())
        markerField_ = table_.isOpen() ? table_.fieldIndex(u"ACCCOD") : -1;
    if (markerField_ < 0)
        return;
    const QString code = table_.value(markerField_).toString();
    if (afterRule_)
        report_.setLineKind(reportengine::LineKind::Total);
    if (!code.startsWith(QLatin1String("{*")))
        return;
    for (int n = 1; n <= kColumns; ++n)
        data(n).visible = false;
    if (code.startsWith(QLatin1String("{*Des"))) {
        data(2).visible = true;
        report_.setLineKind(reportengine::LineKind::Heading);
    } else if (code.startsWith(QLatin1String("{*Lin"))) {
        data(kColumns + 1).visible = true;
        afterRule_ = true;
    }
}

void TFrmQ1S::afterDetail()
{
    for (int n = 1; n <= kColumns; ++n)
        data(n).visible = true;
    data(kColumns + 1).visible = false;
}

} // namespace kyo::reports
