#include "app/StatusBarPanels.h"
#include "platform/Named.h"

#include <QFrame>
#include <QLabel>

namespace kyo::app
{

namespace
{

QLabel* panel(const QString& name, int width, QWidget* parent)
{
    auto* label = platform::named<QLabel>(parent, name);
    label->setFixedWidth(width);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(3, 0, 3, 0);
    return label;
}

} // namespace

StatusBarPanels::StatusBarPanels(QWidget* parent)
    : QStatusBar(parent)
    , hint_(panel(QStringLiteral("Stat1Hint"), kHintWidth, this))
    , status_(panel(QStringLiteral("Stat1Text"), kStatusWidth, this))
{
    setObjectName(QStringLiteral("Stat1"));
    setAutoFillBackground(true);
    addWidget(hint_);
    addWidget(status_);
}

void StatusBarPanels::setHint(const QString& hint)
{
    hint_->setText(hint);
}

void StatusBarPanels::setStatus(const QColor& colour, const QString& text)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    status_->setText(text);
    repaint();
}

QString StatusBarPanels::hint() const
{
    return hint_->text();
}

QString StatusBarPanels::statusText() const
{
    return status_->text();
}

QColor StatusBarPanels::colour() const
{
    return palette().color(QPalette::Window);
}

} // namespace kyo::app
