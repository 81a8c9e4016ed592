#pragma once

#include <QObject>

class QSocketNotifier;

namespace kyo::platform
{

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface
// thread, so ending the program from outside (kill, Ctrl+C in the terminal,
// the session closing) runs the same orderly end as closing the window.
// One instance at a time; the previous handlers return when it is destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return notifier_ != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kyo::platform
