#include "app/KyoApplication.h"
#include "engine/EngineError.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

// An object whose event handler fails as a slot meeting a damaged table would.
class Failing : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw engine::EngineError(QStringLiteral("damaged header: record length 7"), QStringLiteral("KyoCur.dbf"));
        return QObject::event(e);
    }
};

} // namespace

TEST(KyoApplication, AnEngineErrorReachingTheEventLoopIsReportedAndTheProgramGoesOn)
{
    auto* app = dynamic_cast<app::KyoApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList reported;
    app->setReporter([&](const QString& message) { reported << message; });
    Failing failing;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&failing);
    app->setReporter({});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QStringLiteral("damaged header: record length 7\nKyoCur.dbf"));
    // the event loop still runs
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
