#include "platform/JobWindow.h"

#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/Named.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <thread>

namespace kyo::platform
{

JobWindow::JobWindow(const jobs::JobRequest& request, QWidget* parent)
    : QDialog(parent)
    , over_(parent ? parent->window() : nullptr)
{
    setObjectName(request.name.isEmpty() ? QStringLiteral("FrmJob") : request.name);
    setWindowTitle(request.title);
    if (request.helpContext != 0)
        setHelpContext(this, request.helpContext);
    setWindowModality(Qt::ApplicationModal);
    // no close box hint of its own: closing is Cancel
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);
    const QStringList names = request.lineNames.isEmpty() ? QStringList { QStringLiteral("LblTxt") } : request.lineNames;
    for (const QString& name : names) {
        auto* label = named<QLabel>(this, name);
        label->setMinimumWidth(320);
        // the window keeps its size and place when a line hides
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        layout->addWidget(label);
        lines_.push_back(label);
    }
    PrgJob = named<QProgressBar>(this, "PrgJob");
    PrgJob->setRange(0, 0); // busy until the job tells its share
    PrgJob->setTextVisible(false);
    layout->addWidget(PrgJob);
    BtnEsc = named<QPushButton>(this, "BtnEsc", kyo::tr(N_("Cancel")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnEsc);
    buttons->addStretch();
    layout->addSpacing(6);
    layout->addLayout(buttons);
    connect(BtnEsc, &QPushButton::clicked, this, &JobWindow::reject);
}

void JobWindow::showProgress(const jobs::Progress& progress)
{
    if (lines_.size() == 1) {
        lines_.front()->setText(progress.text);
    } else {
        const QStringList texts = progress.text.split(QLatin1Char('\n'));
        for (size_t i = 0; i < lines_.size(); ++i) {
            const QString text = i < static_cast<size_t>(texts.size()) ? texts[static_cast<qsizetype>(i)] : QString();
            lines_[i]->setText(text);
            lines_[i]->setVisible(!text.isEmpty());
        }
    }
    if (progress.fraction >= 0) {
        PrgJob->setRange(0, 1000);
        PrgJob->setValue(static_cast<int>(std::clamp(progress.fraction, 0.0, 1.0) * 1000));
    }
}

void JobWindow::reject()
{
    // the job ends at its next point of stopping; the window waits for it
    if (cancelled_)
        return;
    cancelled_ = true;
    BtnEsc->setEnabled(false);
    BtnEsc->setText(kyo::tr(N_("Stopping")));
    if (onCancel_)
        onCancel_();
}

void JobWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

void JobWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (over_) {
        // centred over the window that started the job, halves rounded toward zero
        const QRect main = over_->frameGeometry();
        placeOnScreen(this, QPoint(main.left() + (main.width() - frameGeometry().width()) / 2,
            main.top() + (main.height() - frameGeometry().height()) / 2));
    }
}

namespace
{

// Until the progress window shows, no other window takes a click or a key:
// the short delay must not let a second operation start.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || widget->window() == window_)
            return false;
        // popups and tooltips close as they always do
        if (event->type() == QEvent::Close && (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
            return false;
        return true;
    }

private:
    const QWidget* window_;
};

} // namespace

QtJobRunner::QtJobRunner(std::function<QWidget*()> parent)
    : parent_(std::move(parent))
{
}

int QtJobRunner::delayMs()
{
    bool given = false;
    const int ms = qEnvironmentVariableIntValue("KYO_JOB_WINDOW_DELAY", &given);
    return given && ms >= 0 ? ms : 400;
}

jobs::Outcome QtJobRunner::run(const jobs::JobRequest& request, const jobs::Work& work)
{
    if (jobs::JobControl* outer = jobs::JobControl::current())
        return jobs::execute(*outer, work); // part of the job running on this thread
    if (window_) {
        // a second request that reached the window thread meanwhile (a timer,
        // a queued call) does nothing: the job running is brought to the front
        if (window_->isVisible()) {
            window_->raise();
            window_->activateWindow();
        }
        return { jobs::Outcome::Kind::Stopped, {} };
    }
    JobWindow window(request, parent_ ? parent_() : nullptr);
    window_ = &window;
    // until the window shows; from then on its modality keeps the rest still
    auto blocker = std::make_unique<InputBlocker>(&window);
    const auto showWindow = [&window, &blocker] {
        window.show();
        blocker.reset();
    };

    // the worker hands its progress over by a queued call, at most one on its way
    std::atomic<bool> posted { false };
    jobs::JobControl* running = nullptr;
    jobs::JobControl control([&](const jobs::Progress&) {
        if (posted.exchange(true))
            return;
        QMetaObject::invokeMethod(&window, [&] {
            posted = false;
            window.showProgress(running->latest());
        }, Qt::QueuedConnection);
    });
    running = &control;
    control.setDispatcher([&window, &showWindow](const std::function<void()>& fn) {
        // a question of the job's comes above its window
        QMetaObject::invokeMethod(&window, [&] {
            if (!window.isVisible())
                showWindow();
            fn();
        }, Qt::BlockingQueuedConnection);
    });
    window.onCancel_ = [&control] { control.requestStop(); };

    QEventLoop loop;
    jobs::Outcome outcome;
    std::thread worker([&] {
        outcome = jobs::execute(control, work);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (request.showAtOnce)
        showWindow();
    else
        QTimer::singleShot(delayMs(), &window, showWindow);
    loop.exec();
    worker.join();
    window.hide();
    window_ = nullptr;
    return outcome;
}

} // namespace kyo::platform
