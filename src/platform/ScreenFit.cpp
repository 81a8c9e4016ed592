#include "platform/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kyo::platform
{

namespace
{

// What a window manager adds around a window: a title bar and borders.
constexpr int kTitleBar = 30;
constexpr int kBorder = 4;
const char* const kScrollName = "ScrFit";

// The client area a window may use on its screen.
QSize room(const QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    return { available.width() - 2 * kBorder, available.height() - kTitleBar - 2 * kBorder };
}

// A button box at the end of the layout stays below the scroll area.
QDialogButtonBox* trailingButtons(QLayout* layout)
{
    const int count = layout->count();
    if (count < 2)
        return nullptr;
    QLayoutItem* last = layout->itemAt(count - 1);
    return last && last->widget() ? qobject_cast<QDialogButtonBox*>(last->widget()) : nullptr;
}

} // namespace

void ScreenFit::install()
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(new ScreenFit(app));
}

bool ScreenFit::fit(QWidget* window)
{
    QLayout* layout = window ? window->layout() : nullptr;
    if (!layout)
        return false;
    const QSize limit = room(window);
    if (limit.isEmpty())
        return false;
    if (window->findChild<QScrollArea*>(QLatin1String(kScrollName), Qt::FindDirectChildrenOnly)) {
        // already scrolling: grow with the contents up to the screen
        const QSize wanted = window->sizeHint().boundedTo(limit);
        if (wanted.height() > window->height() || wanted.width() > window->width())
            window->resize(wanted.expandedTo(window->size()).boundedTo(limit));
        return true;
    }
    const QSize needed = layout->totalMinimumSize().expandedTo(window->minimumSizeHint());
    if (needed.height() <= limit.height() && needed.width() <= limit.width()) {
        // it fits when it gives up what it only prefers
        if (window->height() > limit.height() || window->width() > limit.width())
            window->resize(window->size().boundedTo(limit));
        return false;
    }

    QDialogButtonBox* buttons = trailingButtons(layout);
    if (buttons)
        layout->removeWidget(buttons);
    const QMargins margins = layout->contentsMargins();
    const QLayout::SizeConstraint constraint = layout->sizeConstraint();
    // a fixed size would keep the window as tall as its contents
    if (constraint == QLayout::SetFixedSize || constraint == QLayout::SetMinimumSize)
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("ScrFitContents"));
    inner->setLayout(layout); // takes the layout and the widgets in it
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QLatin1String(kScrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, buttons ? margins.bottom() : 0);
    outer->addWidget(scroll, 1);
    if (buttons) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(margins.left(), 0, margins.right(), 0);
        row->addWidget(buttons);
        outer->addLayout(row);
    }
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    QSize wanted = inner->sizeHint() + QSize(bar, bar);
    if (buttons)
        wanted.rheight() += buttons->sizeHint().height() + margins.bottom();
    window->resize(wanted.expandedTo(window->size()).boundedTo(limit));
    return true;
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::LayoutRequest)
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && dialog->isWindow() && dialog->isVisible())
        fit(dialog);
    return false;
}

} // namespace kyo::platform
