#include "reportengine/Drawing.h"

#include "reportengine/Layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <array>
#include <cmath>

namespace kyo::reportengine
{

SeriesStyle seriesStyle(int style)
{
    // colours apart for the colour-blind too, patterns and markers apart in grey
    static const std::array<SeriesStyle, kSeriesStyles> styles { {
        { QColor(0x1f, 0x77, 0xb4), Qt::SolidPattern, 0, Qt::SolidLine },
        { QColor(0xff, 0x7f, 0x0e), Qt::BDiagPattern, 1, Qt::DashLine },
        { QColor(0x2c, 0xa0, 0x2c), Qt::FDiagPattern, 2, Qt::DotLine },
        { QColor(0xd6, 0x27, 0x28), Qt::CrossPattern, 3, Qt::DashDotLine },
        { QColor(0x94, 0x67, 0xbd), Qt::HorPattern, 4, Qt::DashDotDotLine },
        { QColor(0x8c, 0x56, 0x4b), Qt::VerPattern, 5, Qt::SolidLine },
        { QColor(0xe3, 0x77, 0xc2), Qt::DiagCrossPattern, 6, Qt::DashLine },
        { QColor(0x7f, 0x7f, 0x7f), Qt::Dense5Pattern, 7, Qt::DotLine },
        { QColor(0xbc, 0xbd, 0x22), Qt::Dense3Pattern, 0, Qt::DashDotLine },
        { QColor(0x17, 0xbe, 0xcf), Qt::Dense6Pattern, 1, Qt::DashDotDotLine },
    } };
    if (style < 0)
        return { QColor(Qt::black), Qt::NoBrush, 0, style == DrawingShape::kGrid ? Qt::DotLine : Qt::SolidLine };
    return styles[static_cast<size_t>(style) % styles.size()];
}

QString encodeDrawing(const std::vector<DrawingShape>& shapes)
{
    QString out;
    for (const DrawingShape& s : shapes) {
        out += QChar(QLatin1Char(static_cast<char>(s.kind)));
        out += QLatin1Char(' ') + QString::number(s.style) + QLatin1Char(' ') + QString::number(s.pen, 'f', 2);
        for (const QPointF& p : s.points)
            out += QLatin1Char(' ') + QString::number(p.x(), 'f', 2) + QLatin1Char(' ')
                + QString::number(p.y(), 'f', 2);
        out += QLatin1Char(';');
    }
    return out;
}

std::vector<DrawingShape> decodeDrawing(QStringView text)
{
    std::vector<DrawingShape> shapes;
    for (QStringView part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 3 || words.at(0).size() != 1)
            continue;
        DrawingShape s;
        const char k = words.at(0).at(0).toLatin1();
        if (k != 'R' && k != 'P' && k != 'A' && k != 'M' && k != 'L')
            continue;
        s.kind = DrawingShape::Kind(k);
        s.style = words.at(1).toInt();
        s.pen = words.at(2).toDouble();
        for (qsizetype i = 3; i + 1 < words.size(); i += 2)
            s.points.emplace_back(words.at(i).toDouble(), words.at(i + 1).toDouble());
        const size_t needed = s.kind == DrawingShape::Kind::Marker ? 1 : 2;
        if (s.points.size() >= needed)
            shapes.push_back(std::move(s));
    }
    return shapes;
}

std::vector<QPointF> markerOutline(int marker, QPointF c, double size)
{
    const double h = size / 2;
    switch (marker % 8) {
    case 1:
        return { { c.x() - h, c.y() - h }, { c.x() + h, c.y() - h }, { c.x() + h, c.y() + h },
            { c.x() - h, c.y() + h } };
    case 2:
        return { { c.x(), c.y() - h }, { c.x() + h, c.y() + h }, { c.x() - h, c.y() + h } };
    case 3:
        return { { c.x(), c.y() - h }, { c.x() + h, c.y() }, { c.x(), c.y() + h }, { c.x() - h, c.y() } };
    case 4: {
        const double t = h / 3;
        return { { c.x() - h, c.y() - h + t }, { c.x() - h + t, c.y() - h }, { c.x(), c.y() - t },
            { c.x() + h - t, c.y() - h }, { c.x() + h, c.y() - h + t }, { c.x() + t, c.y() },
            { c.x() + h, c.y() + h - t }, { c.x() + h - t, c.y() + h }, { c.x(), c.y() + t },
            { c.x() - h + t, c.y() + h }, { c.x() - h, c.y() + h - t }, { c.x() - t, c.y() } };
    }
    case 5: {
        const double t = h / 3;
        return { { c.x() - t, c.y() - h }, { c.x() + t, c.y() - h }, { c.x() + t, c.y() - t }, { c.x() + h, c.y() - t },
            { c.x() + h, c.y() + t }, { c.x() + t, c.y() + t }, { c.x() + t, c.y() + h }, { c.x() - t, c.y() + h },
            { c.x() - t, c.y() + t }, { c.x() - h, c.y() + t }, { c.x() - h, c.y() - t }, { c.x() - t, c.y() - t } };
    }
    case 6:
        return { { c.x() - h, c.y() - h }, { c.x() + h, c.y() - h }, { c.x(), c.y() + h } };
    case 7:
        return { { c.x() - h, c.y() - h / 3 }, { c.x() + h, c.y() - h / 3 }, { c.x() + h, c.y() + h / 3 },
            { c.x() - h, c.y() + h / 3 } };
    default: {
        std::vector<QPointF> circle;
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8;
            circle.emplace_back(c.x() + h * std::cos(a), c.y() + h * std::sin(a));
        }
        return circle;
    }
    }
}

namespace
{

// A fill pattern drawn as lines (vectors in a PDF, as the SVG's patterns are)
// inside the polygon: one family of parallel lines per direction.
void hatch(QPainter& painter, const QPolygonF& area, Qt::BrushStyle pattern, double devicePerUnit)
{
    struct Family {
        double dx, dy; // the lines' direction
    };
    std::vector<Family> families;
    double spacing = 6;
    switch (pattern) {
    case Qt::BDiagPattern:
        families = { { 1, -1 } };
        break;
    case Qt::FDiagPattern:
        families = { { 1, 1 } };
        break;
    case Qt::CrossPattern:
        families = { { 1, 0 }, { 0, 1 } };
        break;
    case Qt::HorPattern:
        families = { { 1, 0 } };
        break;
    case Qt::VerPattern:
        families = { { 0, 1 } };
        break;
    case Qt::DiagCrossPattern:
        families = { { 1, 1 }, { 1, -1 } };
        break;
    case Qt::Dense5Pattern:
        families = { { 1, 0 }, { 0, 1 } };
        spacing = 3;
        break;
    case Qt::Dense3Pattern:
        families = { { 2, 1 } };
        spacing = 4;
        break;
    default:
        families = { { 1, 2 } };
        break;
    }
    painter.save();
    QPainterPath clip;
    clip.addPolygon(area);
    clip.closeSubpath();
    painter.setClipPath(clip, Qt::IntersectClip);
    QPen pen(Qt::black);
    pen.setWidthF(0.35 * kUnitsPerPoint * devicePerUnit);
    painter.setPen(pen);
    const QRectF box = area.boundingRect();
    const double step = spacing * devicePerUnit;
    const double reach = box.width() + box.height();
    for (const Family& f : families) {
        const double length = std::hypot(f.dx, f.dy);
        const QPointF along(f.dx / length, f.dy / length);
        const QPointF across(-along.y(), along.x());
        // lines through the box, spaced across the direction, from the box's
        // centre out, so they stay put when the box moves on the page grid
        const QPointF centre = box.center();
        const double origin = std::floor((centre.x() * across.x() + centre.y() * across.y()) / step) * step;
        for (double d = -reach; d <= reach; d += step) {
            const double offset = origin + d - (centre.x() * across.x() + centre.y() * across.y());
            const QPointF p = centre + across * offset;
            painter.drawLine(p - along * reach, p + along * reach);
        }
    }
    painter.restore();
}

} // namespace

void paintDrawing(QPainter& painter, const QRectF& rect, double devicePerUnit, QStringView text)
{
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [&](const QPointF& p) {
        return QPointF(rect.left() + p.x() * devicePerUnit, rect.top() + p.y() * devicePerUnit);
    };
    for (const DrawingShape& s : decodeDrawing(text)) {
        const SeriesStyle style = seriesStyle(s.style);
        QPen pen(s.style == DrawingShape::kGrid ? QColor(0xb0, 0xb0, 0xb0)
                : s.style < 0                   ? QColor(Qt::black)
                                                : style.colour);
        pen.setWidthF(s.pen * kUnitsPerPoint * devicePerUnit);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        QPolygonF poly;
        for (const QPointF& p : s.points)
            poly << at(p);
        switch (s.kind) {
        case DrawingShape::Kind::Line:
            pen.setStyle(s.style == DrawingShape::kGrid ? Qt::DotLine
                    : s.style == DrawingShape::kOver    ? Qt::DashLine
                                                        : Qt::SolidLine);
            painter.setPen(pen);
            painter.drawLine(poly.at(0), poly.at(1));
            break;
        case DrawingShape::Kind::Polyline:
            pen.setStyle(style.dash);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(poly);
            break;
        case DrawingShape::Kind::Rect:
        case DrawingShape::Kind::Area: {
            if (s.kind == DrawingShape::Kind::Rect)
                poly = QPolygonF(QRectF(poly.at(0), poly.at(1)).normalized());
            // a pale ground in the colour, the pattern over it in black
            QColor pale = style.colour;
            pale.setAlphaF(0.45);
            painter.setPen(Qt::NoPen);
            painter.setBrush(pale);
            painter.drawPolygon(poly);
            if (style.pattern != Qt::SolidPattern && s.style >= 0)
                hatch(painter, poly, style.pattern, devicePerUnit);
            pen.setColor(Qt::black);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(poly);
            break;
        }
        case DrawingShape::Kind::Marker: {
            QPolygonF outline;
            for (const QPointF& p : markerOutline(style.marker, s.points.front(), kMarkerSize))
                outline << at(p);
            pen.setColor(Qt::black);
            painter.setPen(pen);
            painter.setBrush(style.colour);
            painter.drawPolygon(outline);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace kyo::reportengine
