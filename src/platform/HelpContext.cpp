#include "platform/HelpContext.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace kyo::platform
{

namespace
{

constexpr const char* kProperty = "kyoHelpContext";

int ownContext(const QObject* object)
{
    const QVariant value = object->property(kProperty);
    return value.isValid() && value.toInt() > 0 ? value.toInt() : 0;
}

} // namespace

void setHelpContext(QObject* widgetOrAction, int helpContext)
{
    if (widgetOrAction)
        widgetOrAction->setProperty(kProperty, helpContext);
}

int helpContextOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* menu = qobject_cast<const QMenu*>(w); menu && menu->activeAction()) {
            if (const int context = ownContext(menu->activeAction()))
                return context;
        }
        if (const int context = ownContext(w))
            return context;
    }
    return 0;
}

} // namespace kyo::platform
