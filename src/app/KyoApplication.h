#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace kyo::app
{

// The program's QApplication. Windows catch the engine's errors where the
// system defines a message for them; an error that still reaches the event
// loop (a damaged record met in some slot) is reported to the user here
// instead of ending the program, and the event is dropped. An Abort that
// gets this far was meant to be silent.
class KyoApplication : public QApplication
{
public:
    KyoApplication(int& argc, char** argv);

    // Shows a failure to the user; until set, failures go to standard error.
    void setReporter(std::function<void(const QString& message)> reporter) { reporter_ = std::move(reporter); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& message);

    std::function<void(const QString&)> reporter_;
    bool reporting_ = false;
};

} // namespace kyo::app
