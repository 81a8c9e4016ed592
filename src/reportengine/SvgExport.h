#pragma once

#include "reportengine/PreparedReport.h"

#include <QByteArray>
#include <QString>

namespace kyo::reportengine
{

// The pages of a prepared report as one SVG picture, the pages one below the
// other, in layout units (the picture's size is the paper's in millimetres;
// on paper narrower than A4 the content is drawn at contentScale, as on paper).
// Texts are <text> elements whose textLength is the width the text takes in
// its font, lines and frames are lines and rectangles, and a drawing's
// shapes are SVG shapes of their own (rect, polyline, polygon, line) inside
// a group clipped to the drawing's rectangle, classed by what they are
// ("rect", "polyline", "area", "marker", "line") and by style ("s0".. for a
// series, "axis", "grid", "over").
QByteArray svgText(const PreparedReport& report);

// Writes svgText through the output writer (core/OutputFile.h), so a
// failure leaves no file (and any older file untouched).
bool writeSvg(const PreparedReport& report, const QString& path, QString* error = nullptr);

} // namespace kyo::reportengine
