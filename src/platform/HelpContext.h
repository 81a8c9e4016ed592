#pragma once

class QObject;
class QWidget;

namespace kyo::platform
{

// Every window, box and menu item may carry the number of its help page; F1
// shows the page of the nearest widget, from the one with the focus outwards,
// that has one; in an open menu, the page of the highlighted item when it has
// one. Windows of KYO set theirs when they are made; boxes take it from their
// request.
void setHelpContext(QObject* widgetOrAction, int helpContext);
// The help context of the widget or its nearest ancestor that has one (for a
// menu, its highlighted item first); 0 when none has.
int helpContextOf(const QWidget* widget);

} // namespace kyo::platform
