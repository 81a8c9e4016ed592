#pragma once

#include <QColor>
#include <QStatusBar>

class QLabel;

namespace kyo::app
{

// The main window's status bar Stat1: a panel of 250 pixels for the hint of
// the menu item under the mouse and one of 170 for the status text, on a
// background that turns yellow while work is in progress.
class StatusBarPanels : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int kHintWidth = 250;
    static constexpr int kStatusWidth = 170;

    explicit StatusBarPanels(QWidget* parent = nullptr);

    void setHint(const QString& hint);
    // Sets the colour and the status text and repaints at once, so progress
    // shows even while the work keeps the event loop waiting.
    void setStatus(const QColor& colour, const QString& text);

    QString hint() const;
    QString statusText() const;
    QColor colour() const;

private:
    QLabel* hint_;
    QLabel* status_;
};

} // namespace kyo::app
