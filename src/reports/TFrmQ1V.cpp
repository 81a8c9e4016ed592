#include "reports/TFrmQ1V.h"

#include "reportengine/Controls.h"

#include <algorithm>

namespace kyo::reports {

using namespace reportengine;

namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

const QStringList& TFrmQ1V::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("VOUNUM"), QStringLiteral("VOUDAT"), QStringLiteral("VOUCUR"), QStringLiteral("VOUAMT"),
        QStringLiteral("VOUWHO"), QStringLiteral("VOUDES"), QStringLiteral("VOURFC"), QStringLiteral("VOUA0C"),
        QStringLiteral("VOUB0C"), QStringLiteral("VOUA1C"), QStringLiteral("VOUB1C"), QStringLiteral("VOUA2C"),
        QStringLiteral("VOUB2C"), QStringLiteral("VOUA3C"), QStringLiteral("VOUB3C"), QStringLiteral("VOUA4C"),
        QStringLiteral("VOUB4C"), QStringLiteral("VOUVAL"), QStringLiteral("VOUUSR"), QStringLiteral("VOUA0D"),
        QStringLiteral("VOUA1D"), QStringLiteral("VOUA2D"), QStringLiteral("VOUA3D"), QStringLiteral("VOUA4D"),
        QStringLiteral("VOURFD"),
    };
    return names;
}

TFrmQ1V::TFrmQ1V()
{
    report_.name = QStringLiteral("TFrmQ1V");
    report_.orientation = Orientation::Landscape;

    Band& page = report_.addBand(QStringLiteral("QRBPgH"), BandKind::PageHeader, 76);
    Control title = label(QStringLiteral("LblPrj"), 0, 0, 355, 10);
    title.elide = true;
    page.add(title);
    Control code = label(QStringLiteral("LblFos"), 360, 0, 130, 10);
    code.elide = true;
    page.add(code);
    page.add(label(QStringLiteral("LblDat"), 500, 0, 300, 10));
    Control pages = label(QStringLiteral("XprPag"), 1132, 0, 100, 10);
    pages.kind = ControlKind::Expression;
    pages.alignment = HAlign::Right;
    page.add(pages);
    page.add(label(QStringLiteral("LblRep"), 0, 19, 295, 10));
    page.add(label(QStringLiteral("LblCur"), 300, 19, 400, 10));
    Control period = label(QStringLiteral("LblPer"), 760, 19, 472, 10);
    period.alignment = HAlign::Right;
    page.add(period);
    Control filter = label(QStringLiteral("LblFlt"), 0, 38, 600, 10);
    filter.height = 2 * (10 * kUnitsPerPoint + 2);
    filter.wordWrap = true;
    page.add(filter);

    Band& columns = report_.addBand(QStringLiteral("QRBCol"), BandKind::ColumnHeader, 18);
    Band& detail = report_.addBand(QStringLiteral("QRBDet"), BandKind::Detail, 14);
    for (int n = 0; n < kColumns; ++n) {
        Control h = label(QStringLiteral("Lbl") + two(n), 0, 0, 0, 8);
        h.bottomRule = true;
        columns.add(h);
        Control d = label(QStringLiteral("Txt") + two(n), 0, 0, 0, 8);
        d.kind = ControlKind::DataField;
        d.field = fieldNames().at(n);
        d.headerLabel = h.name;
        if (n == 3)
            d.alignment = HAlign::Right;
        detail.add(d);
    }
    Control line = rule(QStringLiteral("QLin01"), 0, 0, report_.usableWidth(), 14);
    line.visible = false;
    detail.add(line);
    detail.beforePrint = [this](Band& b, bool& print) { beforeDetail(b, print); };
    detail.afterPrint = [this](Band& b) { afterDetail(b); };

    Band& last = report_.addBand(QStringLiteral("QRLast"), BandKind::Summary, 24);
    last.add(label(QStringLiteral("LblCmp"), 0, 6, 837, 10));

    report_.setDataset(&table_);
    for (int n = 0; n < kColumns; ++n) {
        headers_.push_back(&report_.control(QStringLiteral("Lbl") + two(n)));
        data_.push_back(&report_.control(QStringLiteral("Txt") + two(n)));
    }
    line_ = &report_.control(QStringLiteral("QLin01"));
}

Control& TFrmQ1V::header(int column)
{
    return *headers_.at(std::size_t(column));
}

Control& TFrmQ1V::data(int column)
{
    return *data_.at(std::size_t(column));
}

void TFrmQ1V::hideAllColumns()
{
    figureWidth_.assign(kColumns, -1);
    figureLeft_.assign(kColumns, 0);
    for (int n = 0; n < kColumns; ++n)
        header(n).width = 0;
}

void TFrmQ1V::placeColumn(int column, double left, double width)
{
    if (column < 0 || column >= kColumns)
        return;
    if (figureWidth_.size() != size_t(kColumns)) {
        figureWidth_.assign(kColumns, -1);
        figureLeft_.assign(kColumns, 0);
    }
    Control& h = header(column);
    const double gap = std::min(kCaptionGap, width / 4);
    h.left = h.alignment == HAlign::Right ? left + gap : left;
    h.width = std::max(0.0, width - gap);
    h.elide = true;
    figureLeft_[size_t(column)] = left;
    figureWidth_[size_t(column)] = width;
}

void TFrmQ1V::placeColumns(const QString& numbers, const QString& widths, int extraAfterColumn, double extra)
{
    hideAllColumns();
    double left = 0;
    for (int k = 0; 2 * k + 1 < numbers.size() && 3 * k + 2 < widths.size(); ++k) {
        const int column = numbers.mid(2 * k, 2).toInt();
        const double width = widths.mid(3 * k, 3).toInt();
        if (column < 0 || column >= kColumns)
            continue;
        Control& h = header(column);
        h.left = left;
        h.width = width;
        left += width;
        if (column == extraAfterColumn)
            left += extra;
    }
}

void TFrmQ1V::beforeDetail(Band& band, bool& print)
{
    Q_UNUSED(band);
    Q_UNUSED(print);
    for (int n = 0; n < kColumns; ++n) {
        const Control& h = header(n);
        Control& d = data(n);
        const bool placed = size_t(n) < figureWidth_.size() && figureWidth_[size_t(n)] >= 0 && h.width > 0;
        d.left = placed ? figureLeft_[size_t(n)] : h.left;
        d.width = placed ? figureWidth_[size_t(n)] : h.width;
        d.font.bold = false;
        d.font.italic = false;
    }
    data(12).alignment = family_ == QLatin1Char('B') ? HAlign::Right : HAlign::Left;
    int markerIndex = table_.isOpen() ? table_.fieldIndex(fieldNames().at(kMarkerField)) : -1;
    // a table of another layout (the cheques write the voucher layout)
    // carries its marker in field 16 all the same
    if (markerIndex < 0 && table_.isOpen() && table_.fieldCount() > kMarkerField)
        markerIndex = kMarkerField;
    if (markerIndex >= 0)
        applyLineMarker(table_.value(markerIndex).toString());
}

// What the line is in a spreadsheet export: headings, subtotals ({S) and
// totals ({T) print as they stand otherwise; an amount line ({n) is a
// subtotal, or a total with a "T" after its position and width.
void TFrmQ1V::setLineKind(const QString& marker)
{
    switch (marker.at(1).unicode()) {
    case u'B':
    case u'N':
    case u'H':
        report_.setLineKind(LineKind::Heading);
        break;
    case u'n':
        report_.setLineKind(marker.mid(10, 1) == QLatin1String("T") ? LineKind::Total : LineKind::Subtotal);
        break;
    case u'S':
        report_.setLineKind(LineKind::Subtotal);
        break;
    case u'T':
        report_.setLineKind(LineKind::Total);
        break;
    default:
        break;
    }
}

void TFrmQ1V::applyLineMarker(const QString& marker)
{
    if (marker.size() <= 1 || marker.at(0) != QLatin1Char('{'))
        return;
    // a marker is an instruction, never printed itself
    data(kMarkerField).visible = false;
    auto hideAll = [this] {
        for (int n = 0; n < kColumns; ++n)
            data(n).visible = false;
    };
    Control& line = *line_;
    setLineKind(marker);
    switch (marker.at(1).unicode()) {
    case u'E':
        hideAll();
        break;
    case u'l':
    case u'L':
        hideAll();
        line.visible = true;
        line.penWidth = marker.at(1) == QLatin1Char('l') ? 1 : 2;
        break;
    case u'N':
    case u'n': {
        hideAll();
        Control& des = data(5);
        des.visible = true;
        des.left = marker.mid(2, 4).toInt();
        des.width = marker.mid(6, 4).toInt();
        if (marker.at(1) == QLatin1Char('n')) {
            data(3).visible = true;
            data(2).visible = true;
        }
        break;
    }
    case u'B':
        for (int n = 0; n < kColumns; ++n)
            data(n).font.bold = true;
        data(12).width = 182;
        data(12).alignment = HAlign::Left;
        data(24).left += 70;
        break;
    case u'b':
        data(14).font.italic = true;
        break;
    default:
        break;
    }
}

void TFrmQ1V::afterDetail(Band& band)
{
    Q_UNUSED(band);
    for (int n = 0; n < kColumns; ++n)
        data(n).visible = true;
    line_->visible = false;
}

} // namespace kyo::reports
