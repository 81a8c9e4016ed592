#include "reports/TFrmQ1C.h"

#include "core/Translation.h"
#include "reportengine/Controls.h"
#include "store/TableLayouts.h"

#include <cmath>

namespace kyo::reports {

using namespace reportengine;

namespace {

constexpr double kPageWidth = 837;
constexpr double kDetailPoints = 7;

// a rule across the page
Control rule(const QString& name, double top)
{
    return reportengine::rule(name, 0, top, kPageWidth, 1);
}

QString text(int column)
{
    return QStringLiteral("QRLbl%1").arg(column);
}

QString data(int column)
{
    return QStringLiteral("QRExpr%1").arg(column + 1);
}

} // namespace

CrosstabGeometry crosstabGeometry(int n, int decimals)
{
    CrosstabGeometry g;
    const int half = decimals / 2;
    const int base = 8 - half;
    // the description column of the first slice takes one place
    g.slices = (n + 1 + base - 1) / base;
    for (int i = 1; i <= 3; ++i) {
        g.perSlice = 5 + i - half;
        g.fontSize = 10 - i;
        if (g.perSlice * g.slices > n)
            break;
    }
    g.pitch = int(std::lround((decimals * 1.1 + 14) * g.fontSize));
    g.codeWidth = int(std::lround(g.fontSize * 6.7));
    return g;
}

TFrmQ1C::TFrmQ1C()
{
    report_.name = QStringLiteral("TFrmQ1C");
    report_.orientation = Orientation::Portrait;

    Band& page = report_.addBand(QStringLiteral("QRBPgH"), BandKind::PageHeader, 40);
    Control title = label(QStringLiteral("LblPrj"), 0, 0, 445, 10);
    title.elide = true;
    page.add(title);
    page.add(label(QStringLiteral("LblRep"), 0, 20, kPageWidth, 8));
    Control projectCode = label(QStringLiteral("LblFos"), 450, 0, 105, 10);
    projectCode.elide = true;
    page.add(projectCode);
    // wide enough for the print date in the longest date format
    Control date = label(QStringLiteral("LblDat"), kPageWidth - 272, 0, 272, 10);
    date.alignment = HAlign::Right;
    page.add(date);
    page.beforePrint = [this](Band&, bool& print) { beforePageHeader(print); };

    Band& columns = report_.addBand(QStringLiteral("QRBCol"), BandKind::ColumnHeader, lineHeight(9) + 4);
    columns.add(rule(QStringLiteral("QRShpTop"), 0));
    columns.add(label(QStringLiteral("QRLbCdC"), 0, 2, 60, 9));
    for (int k = 0; k < kTextColumns; ++k) {
        Control c = label(text(k), 0, 2, 0, 9);
        c.alignment = HAlign::Right;
        columns.add(c);
    }
    columns.add(rule(QStringLiteral("QRShpBot"), columns.height - 1));
    columns.beforePrint = [this](Band& band, bool&) { beforeColumnHeader(band); };

    Band& detail = report_.addBand(QStringLiteral("QRBDet"), BandKind::Detail, lineHeight(kDetailPoints) + 1);
    Control code = label(QStringLiteral("QRExprA"), 0, 0, 60, kDetailPoints);
    code.kind = ControlKind::DataField;
    code.field = QStringLiteral("ACOD");
    code.headerLabel = QStringLiteral("QRLbCdC");
    detail.add(code);
    for (int k = 0; k < kTextColumns; ++k) {
        Control c = label(data(k), 0, 0, 0, kDetailPoints);
        c.kind = ControlKind::DataField;
        c.field = QStringLiteral("AMT%1").arg(k);
        c.alignment = HAlign::Right;
        c.headerLabel = text(k);
        // the amounts are kept in machine form and go out as numbers
        c.exportsNumber = true;
        detail.add(c);
    }
    detail.beforePrint = [this](Band&, bool& print) { beforeDetail(print); };

    Band& footer = report_.addBand(QStringLiteral("QRBPgF"), BandKind::PageFooter, lineHeight(8) + 4);
    // "Page", the slice and the page in the slice, each with its own room
    footer.add(label(QStringLiteral("LblPag"), 0, 4, 40, 8));
    footer.add(label(QStringLiteral("LblPgH"), 46, 4, 36, 8));
    footer.add(label(QStringLiteral("LblPgV"), 88, 4, 36, 8));
    footer.add(label(QStringLiteral("LblCmp"), 130, 4, kPageWidth - 130, 8));

    report_.setDataset(&table_);
}

void TFrmQ1C::setGeometry(const CrosstabGeometry& g)
{
    Band& columns = *report_.band(QStringLiteral("QRBCol"));
    columns.height = lineHeight(g.fontSize) + 4;
    columns.control(QStringLiteral("QRShpBot")).top = columns.height - 1;
    Control& codeLabel = report_.control(QStringLiteral("QRLbCdC"));
    codeLabel.width = g.codeWidth;
    setFontSize(codeLabel, g.fontSize);
    report_.control(QStringLiteral("QRExprA")).width = g.codeWidth;
    double left = g.codeWidth;
    for (int k = 0; k < kTextColumns; ++k) {
        const double width = k < g.perSlice ? g.pitch - 1 : 0;
        Control& h = report_.control(text(k));
        h.left = left;
        h.width = width;
        setFontSize(h, g.fontSize);
        Control& d = report_.control(data(k));
        d.left = left;
        d.width = width;
        left += g.pitch;
    }
}

void TFrmQ1C::readCaptions()
{
    for (int k = 0; k < kTextColumns; ++k)
        captions_[std::size_t(k)] = table_.field(QStringLiteral("AMT%1").arg(k)).asString().trimmed();
}

PreparedReport TFrmQ1C::prepare()
{
    slice_ = 0;
    pageInSlice_ = 0;
    headings_ = true;
    firstSlice_ = false;
    report_.control(text(0)).alignment = HAlign::Left;
    report_.control(data(0)).alignment = HAlign::Left;
    captions_.fill(QString());
    if (!table_.isOpen())
        table_.open();
    // the headings of the first page are those of the first slice line
    table_.first();
    if (!table_.eof())
        readCaptions();
    return Prepare(report_);
}

void TFrmQ1C::beforePageHeader(bool& print)
{
    ++pageInSlice_;
    report_.control(QStringLiteral("LblPgV")).caption = QStringLiteral("V ") + QString::number(pageInSlice_);
    print = pageInSlice_ == 1;
}

void TFrmQ1C::beforeColumnHeader(Band& band)
{
    // in a spreadsheet each slice after the first is headed by its own row
    // (the first by the sheet's header line); repeated pages are not
    band.exported = false;
    if (!headings_)
        return;
    for (int k = 0; k < kTextColumns; ++k)
        report_.control(text(k)).caption = captions_[std::size_t(k)];
    ++slice_;
    report_.control(QStringLiteral("LblPgH")).caption = QStringLiteral("H ") + QString::number(slice_);
    headings_ = false;
    if (slice_ > 1) {
        band.exported = true;
        // from the second slice on the first text column holds amounts
        report_.control(text(0)).alignment = HAlign::Right;
        report_.control(data(0)).alignment = HAlign::Right;
    }
}

void TFrmQ1C::beforeDetail(bool& print)
{
    if (table_.field(u"ACOD").asString().trimmed() != QLatin1String(kSliceMarker))
        return;
    print = false;
    readCaptions();
    // the first column of the first slice holds the rows' descriptions
    report_.control(data(0)).exportsNumber = firstSlice_;
    if (firstSlice_) {
        headings_ = true;
        pageInSlice_ = 0;
        report_.newPage();
    }
    firstSlice_ = true;
}

} // namespace kyo::reports
