#include "reportengine/SvgExport.h"

#include "core/Translation.h"
#include "core/OutputFile.h"
#include "engine/EngineError.h"
#include "reportengine/Drawing.h"
#include "reportengine/PagePainter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>

namespace kyo::reportengine
{

namespace
{

// Text is measured at ten times its size in layout units, then scaled back.
constexpr double kMeasureScale = 10;

QString n(double v)
{
    QString s = QString::number(v, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString colour(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QString styleClass(int style)
{
    switch (style) {
    case DrawingShape::kAxis:
        return QStringLiteral("axis");
    case DrawingShape::kGrid:
        return QStringLiteral("grid");
    case DrawingShape::kOver:
        return QStringLiteral("over");
    default:
        return QStringLiteral("s") + QString::number(style);
    }
}

// The hatches of the fill patterns, one pattern element each.
QString patternPath(Qt::BrushStyle pattern)
{
    switch (pattern) {
    case Qt::BDiagPattern:
        return QStringLiteral("M0,6 L6,0");
    case Qt::FDiagPattern:
        return QStringLiteral("M0,0 L6,6");
    case Qt::CrossPattern:
        return QStringLiteral("M0,3 L6,3 M3,0 L3,6");
    case Qt::HorPattern:
        return QStringLiteral("M0,3 L6,3");
    case Qt::VerPattern:
        return QStringLiteral("M3,0 L3,6");
    case Qt::DiagCrossPattern:
        return QStringLiteral("M0,0 L6,6 M0,6 L6,0");
    case Qt::Dense5Pattern:
        return QStringLiteral("M0,1.5 L6,1.5 M0,4.5 L6,4.5 M1.5,0 L1.5,6 M4.5,0 L4.5,6");
    case Qt::Dense3Pattern:
        return QStringLiteral("M1,1 L2,1 M4,4 L5,4");
    case Qt::Dense6Pattern:
        return QStringLiteral("M1,1 L1.5,1");
    default:
        return {};
    }
}

QString dashArray(Qt::PenStyle dash, double width)
{
    const double w = std::max(width, 0.5);
    switch (dash) {
    case Qt::DashLine:
        return n(4 * w) + QLatin1Char(',') + n(2 * w);
    case Qt::DotLine:
        return n(w) + QLatin1Char(',') + n(2 * w);
    case Qt::DashDotLine:
        return n(4 * w) + QLatin1Char(',') + n(2 * w) + QLatin1Char(',') + n(w) + QLatin1Char(',') + n(2 * w);
    case Qt::DashDotDotLine:
        return n(4 * w) + QLatin1Char(',') + n(2 * w) + QLatin1Char(',') + n(w) + QLatin1Char(',') + n(2 * w)
            + QLatin1Char(',') + n(w) + QLatin1Char(',') + n(2 * w);
    default:
        return {};
    }
}

QString points(const std::vector<QPointF>& pts, QPointF origin)
{
    QStringList out;
    for (const QPointF& p : pts)
        out << n(p.x() + origin.x()) + QLatin1Char(',') + n(p.y() + origin.y());
    return out.join(QLatin1Char(' '));
}

void drawing(QString& out, const PrintedItem& item, QPointF origin, double k, int& clips)
{
    const QRectF r(origin.x() + item.rect.left() * k, origin.y() + item.rect.top() * k, item.rect.width() * k,
        item.rect.height() * k);
    const QString clip = QStringLiteral("c") + QString::number(++clips);
    out += QStringLiteral("<clipPath id=\"%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/></clipPath>\n")
               .arg(clip, n(r.left()), n(r.top()), n(r.width()), n(r.height()));
    out += QStringLiteral("<g class=\"drawing\" data-x=\"%1\" data-y=\"%2\" data-width=\"%3\" data-height=\"%4\" "
                          "clip-path=\"url(#%5)\">\n")
               .arg(n(r.left()), n(r.top()), n(r.width()), n(r.height()), clip);
    const QPointF at = r.topLeft();
    for (DrawingShape s : decodeDrawing(item.text)) {
        // on paper narrower than the layouts' A4 the page is drawn smaller
        for (QPointF& p : s.points)
            p *= k;
        s.pen *= k;
        const SeriesStyle style = seriesStyle(s.style);
        const QString cls = styleClass(s.style);
        const QString stroke = s.style == DrawingShape::kGrid ? QStringLiteral("#b0b0b0")
            : s.style < 0                                     ? QStringLiteral("#000000")
                                                              : colour(style.colour);
        const double width = s.pen * kUnitsPerPoint;
        switch (s.kind) {
        case DrawingShape::Kind::Line: {
            const QString dash = s.style == DrawingShape::kGrid ? dashArray(Qt::DotLine, width)
                : s.style == DrawingShape::kOver                ? dashArray(Qt::DashLine, width)
                                                                : QString();
            out += QStringLiteral("<line class=\"line %1\" x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\" stroke=\"%6\" "
                                  "stroke-width=\"%7\"%8/>\n")
                       .arg(cls, n(s.points[0].x() + at.x()), n(s.points[0].y() + at.y()), n(s.points[1].x() + at.x()),
                           n(s.points[1].y() + at.y()), stroke, n(width),
                           dash.isEmpty() ? QString()
                                          : QStringLiteral(" stroke-dasharray=\"") + dash + QLatin1Char('"'));
            break;
        }
        case DrawingShape::Kind::Polyline: {
            const QString dash = dashArray(style.dash, width);
            out += QStringLiteral(
                "<polyline class=\"polyline %1\" points=\"%2\" fill=\"none\" stroke=\"%3\" stroke-width=\"%4\"%5/>\n")
                       .arg(cls, points(s.points, at), stroke, n(width),
                           dash.isEmpty() ? QString()
                                          : QStringLiteral(" stroke-dasharray=\"") + dash + QLatin1Char('"'));
            break;
        }
        case DrawingShape::Kind::Rect:
        case DrawingShape::Kind::Area: {
            const QString pattern = s.style >= 0 ? patternPath(style.pattern) : QString();
            QString shape;
            if (s.kind == DrawingShape::Kind::Rect) {
                const QRectF box = QRectF(s.points[0], s.points[1]).normalized().translated(at);
                shape = QStringLiteral("<rect class=\"rect %1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"")
                            .arg(cls, n(box.left()), n(box.top()), n(box.width()), n(box.height()));
            } else {
                shape = QStringLiteral("<polygon class=\"area %1\" points=\"%2\"").arg(cls, points(s.points, at));
            }
            const QString fill = s.style >= 0 ? colour(style.colour) : QStringLiteral("none");
            out += shape
                + QStringLiteral(" fill=\"%1\" fill-opacity=\"0.45\" stroke=\"#000000\" stroke-width=\"%2\"/>\n")
                      .arg(fill, n(width));
            if (!pattern.isEmpty())
                out += shape.replace(QStringLiteral("class=\"rect "), QStringLiteral("class=\"hatch rect "))
                           .replace(QStringLiteral("class=\"area "), QStringLiteral("class=\"hatch area "))
                    + QStringLiteral(" fill=\"url(#h%1)\" stroke=\"none\"/>\n").arg(int(style.pattern));
            break;
        }
        case DrawingShape::Kind::Marker:
            out += QStringLiteral("<polygon class=\"marker %1\" data-cx=\"%2\" data-cy=\"%3\" points=\"%4\" "
                                  "fill=\"%5\" stroke=\"#000000\" stroke-width=\"%6\"/>\n")
                       .arg(cls, n(s.points[0].x() + at.x()), n(s.points[0].y() + at.y()),
                           points(markerOutline(style.marker, s.points[0], kMarkerSize), at), colour(style.colour),
                           n(width));
            break;
        }
    }
    out += QStringLiteral("</g>\n");
}

} // namespace

QByteArray svgText(const PreparedReport& report)
{
    const QSizeF page = report.pageSize();
    const double margin = report.margin();
    const int pages = std::max(1, report.pageCount());
    const double height = page.height() * pages;
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1mm\" height=\"%2mm\" "
                          "viewBox=\"0 0 %3 %4\">\n")
               .arg(n(page.width() / kUnitsPerInch * kMillimetresPerInch),
                   n(height / kUnitsPerInch * kMillimetresPerInch), n(page.width()), n(height));
    out += QStringLiteral("<title>") + report.report().title.toHtmlEscaped() + QStringLiteral("</title>\n<defs>\n");
    for (Qt::BrushStyle p : { Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::HorPattern, Qt::VerPattern,
             Qt::DiagCrossPattern, Qt::Dense5Pattern, Qt::Dense3Pattern, Qt::Dense6Pattern })
        out += QStringLiteral("<pattern id=\"h%1\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\"><path "
                              "d=\"%2\" stroke=\"#000000\" stroke-width=\"0.6\" fill=\"none\"/></pattern>\n")
                   .arg(int(p))
                   .arg(patternPath(p));
    out += QStringLiteral("</defs>\n");
    std::vector<QFont> fonts;
    for (const FontSpec& f : report.fonts()) {
        QFont font(f.family);
        font.setPixelSize(std::max(1, int(f.pointSize * kUnitsPerPoint * kMeasureScale + 0.5)));
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferNoHinting);
        fonts.push_back(font);
    }
    int clips = 0;
    const double k = contentScale(report);
    for (int p = 0; p < report.pageCount(); ++p) {
        const QPointF origin(margin, margin + p * page.height());
        out += QStringLiteral("<g class=\"page\" data-page=\"%1\">\n").arg(p + 1);
        out += QStringLiteral("<rect class=\"paper\" x=\"0\" y=\"%1\" width=\"%2\" height=\"%3\" fill=\"#ffffff\"/>\n")
                   .arg(n(p * page.height()), n(page.width()), n(page.height()));
        for (const PrintedItem& item : report.page(p).items) {
            const QRectF r(origin.x() + item.rect.left() * k, origin.y() + item.rect.top() * k, item.rect.width() * k,
                item.rect.height() * k);
            switch (item.kind) {
            case PrintedItem::Kind::Line: {
                const double y = r.top() + r.height() / 2;
                out += QStringLiteral("<line class=\"rule\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#000000\" "
                                      "stroke-width=\"%4\"/>\n")
                           .arg(n(r.left()), n(y), n(r.right()), n(item.penWidth * kUnitsPerPoint * k));
                continue;
            }
            case PrintedItem::Kind::Frame:
                out += QStringLiteral("<rect class=\"frame\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                      "fill=\"none\" stroke=\"#000000\" stroke-width=\"%5\"/>\n")
                           .arg(
                               n(r.left()), n(r.top()), n(r.width()), n(r.height()), n(item.penWidth * kUnitsPerPoint * k));
                continue;
            case PrintedItem::Kind::Drawing:
                drawing(out, item, origin, k, clips);
                continue;
            case PrintedItem::Kind::Text:
            case PrintedItem::Kind::PageExpression:
                break;
            }
            const QString text
                = item.kind == PrintedItem::Kind::PageExpression ? pageExpressionText(report, item, p) : item.text;
            if (text.trimmed().isEmpty())
                continue;
            const FontSpec& face = report.fonts().at(item.font);
            const QFontMetricsF metrics(fonts.at(item.font));
            const double advance = metrics.horizontalAdvance(text) / kMeasureScale * k;
            const double length = std::min(advance, r.width());
            QString anchor = QStringLiteral("start");
            double x = r.left();
            if (item.alignment == HAlign::Center) {
                anchor = QStringLiteral("middle");
                x = r.center().x();
            } else if (item.alignment == HAlign::Right) {
                anchor = QStringLiteral("end");
                x = r.right();
            }
            const double baseline = r.top() + metrics.ascent() / kMeasureScale * k;
            out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"%3\" font-size=\"%4\"%5%6 text-anchor=\"%7\" "
                                  "textLength=\"%8\" lengthAdjust=\"spacingAndGlyphs\" data-top=\"%9\">")
                       .arg(n(x), n(baseline), face.family.toHtmlEscaped(), n(face.pointSize * kUnitsPerPoint * k),
                           face.bold ? QStringLiteral(" font-weight=\"bold\"") : QString(),
                           face.italic ? QStringLiteral(" font-style=\"italic\"") : QString(), anchor, n(length),
                           n(r.top()))
                + text.toHtmlEscaped() + QStringLiteral("</text>\n");
        }
        out += QStringLiteral("</g>\n");
    }
    out += QStringLiteral("</svg>\n");
    return out.toUtf8();
}

bool writeSvg(const PreparedReport& report, const QString& path, QString* error)
{
    return platform::OutputFile::write(path, [&](const QString& written, QString& failure) {
        const QByteArray bytes = svgText(report);
        QFile file(written);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
            failure = kyo::tr(N_("The file cannot be written: ")) + path;
            return false;
        }
        return true;
    }, error);
}

} // namespace kyo::reportengine
