#include "app/KyoApplication.h"
#include "core/EngineMessages.h"
#include "platform/ScreenFit.h"

#include "engine/EngineError.h"

#include <cstdio>
#include <exception>

namespace kyo::app
{

KyoApplication::KyoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    platform::ScreenFit::install();
}

void KyoApplication::report(const QString& message)
{
    // a failure while the box of an earlier one is up goes to stderr only
    if (!reporter_ || reporting_) {
        std::fprintf(stderr, "kyo: %s\n", message.toLocal8Bit().constData());
        return;
    }
    reporting_ = true;
    reporter_(message);
    reporting_ = false;
}

bool KyoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const engine::EngineError& e) {
        report(e.file().isEmpty() ? platform::engineReason(e.message()) : platform::engineReason(e.message()) + QLatin1Char('\n') + e.file());
    } catch (const engine::Abort&) {
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    }
    return true;
}

} // namespace kyo::app
