#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <vector>

class QPainter;

namespace kyo::reportengine
{

// A vector drawing printed by a control of kind Drawing: shapes in layout
// units from the control's top-left corner. The control's caption holds
// them as text (encodeDrawing), so a prepared page keeps a drawing like any
// printed text and draws it again at any scale; nothing is drawn outside the
// control.
struct DrawingShape {
    enum class Kind : char {
        Rect = 'R', // points[0] top-left, points[1] bottom-right: filled with the style's colour and pattern, outlined
        Polyline = 'P', // an open line in the style's colour and dash
        Area = 'A', // a closed polygon filled with the style's colour and pattern
        Marker = 'M', // the style's marker centred on points[0]
        Line = 'L' // a straight line, points[0] to points[1], in the style's pen
    };
    Kind kind = Kind::Line;
    // kAxis: black, solid; kGrid: light grey, dotted; 0 and up: a series'
    // colour, fill pattern, marker and dash (seriesStyle).
    int style = kAxis;
    double pen = 0.75; // points
    std::vector<QPointF> points;

    static constexpr int kAxis = -1;
    static constexpr int kGrid = -2;
    static constexpr int kOver = -3; // a mark for a figure over its limit: black, dashed
};

// How a series looks: distinct in colour and, for black and white, in fill
// pattern, marker and dash as well.
struct SeriesStyle {
    QColor colour;
    Qt::BrushStyle pattern = Qt::SolidPattern;
    int marker = 0; // 0 circle, 1 square, 2 triangle, 3 diamond, 4 cross, 5 plus, 6 triangle down, 7 bar
    Qt::PenStyle dash = Qt::SolidLine;
};
SeriesStyle seriesStyle(int style);
inline constexpr int kSeriesStyles = 10;
inline constexpr double kMarkerSize = 7; // layout units across

QString encodeDrawing(const std::vector<DrawingShape>& shapes);
std::vector<DrawingShape> decodeDrawing(QStringView text);

// Draws the drawing in rect (device pixels), devicePerUnit device pixels for
// each layout unit, clipped to rect.
void paintDrawing(QPainter& painter, const QRectF& rect, double devicePerUnit, QStringView text);

// The points of a marker's outline (closed) around centre, in the same units.
std::vector<QPointF> markerOutline(int marker, QPointF centre, double size);

} // namespace kyo::reportengine
