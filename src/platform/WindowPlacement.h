#pragma once

#include <QPoint>

class QWidget;

namespace kyo::platform
{

// Moves a window to `wanted` (its frame's top-left corner), then as little
// as needed to keep its frame, title bar included, on the available part of
// the screen the point lies on: a window placed beside the main window never
// reaches past the screen's bottom or right edge. A window taller or wider
// than the screen keeps its top-left corner on it.
void placeOnScreen(QWidget* window, QPoint wanted);

// placeOnScreen at the main window's frame corner plus offset.
void placeBeside(QWidget* window, const QWidget* mainWindow, QPoint offset);

} // namespace kyo::platform
