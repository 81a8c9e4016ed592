#pragma once

#include "reportengine/Layout.h"

#include <QString>

namespace kyo::reportengine {

// The controls every layout is made of, made in one place so that a label
// of a given size has the same height in every layout.

// The height of one line of text at a font size: the font's height and the
// three units of room the layouts leave below it.
inline double lineHeight(double points)
{
    return points * kUnitsPerPoint + 3;
}

// A label of one line of text at a font size, in layout units.
inline Control label(const QString& name, double left, double top, double width, double points)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Label;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = lineHeight(points);
    c.font.pointSize = points;
    return c;
}

// A control of another kind with a label's place and font (a data field or
// an expression of one line).
inline Control textControl(const QString& name, ControlKind kind, double left, double top, double width, double points)
{
    Control c = label(name, left, top, width, points);
    c.kind = kind;
    return c;
}

// Sets a control's font size and makes it one line of that size high.
inline void setFontSize(Control& c, double points)
{
    c.font.pointSize = points;
    c.height = lineHeight(points);
}

// A horizontal rule across width, height units high.
inline Control rule(const QString& name, double left, double top, double width, double height)
{
    Control c;
    c.name = name;
    c.kind = ControlKind::Line;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

} // namespace kyo::reportengine
