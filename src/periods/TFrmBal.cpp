#include "periods/TFrmBal.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/Translation.h"
#include "core/Dialogs.h"
#include "platform/WindowPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kyo::periods
{


TFrmBal::TFrmBal(platform::Dialogs& dialogs, QWidget* mainWindow)
    : QDialog(mainWindow)
    , dialogs_(dialogs)
    , mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("TFrmBal"));
    platform::setHelpContext(this, app::help::kBalanceCalculation);
    setModal(true);
    LblDat = platform::named<QLabel>(this, "LblDat");
    LblCur = platform::named<QLabel>(this, "LblCur");
    LblRec = platform::named<QLabel>(this, "LblRec");
    BtnEsc = platform::named<QPushButton>(this, "BtnEsc");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);
    for (QLabel* label : { LblDat, LblCur, LblRec }) {
        label->setMinimumWidth(260);
        // the window keeps its size and place when the currency line hides
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        layout->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnEsc);
    buttons->addStretch();
    layout->addSpacing(6);
    layout->addLayout(buttons);
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
    refresh_ = new QTimer(this);
    refresh_->setInterval(50); // at most twenty updates a second
    connect(refresh_, &QTimer::timeout, this, &TFrmBal::showTexts);
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmBal::~TFrmBal()
{
    translation::removeLanguageListener(languageListener_);
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TFrmBal::retranslate()
{
    setWindowTitle(kyo::tr(N_("Calculating Balances")));
    BtnEsc->setText(kyo::tr(N_("Cancel")));
}

void TFrmBal::start(BalanceJob job)
{
    job_ = std::move(job);
    result_ = BalanceResult();
    stop_ = false;
    started_ = false;
    {
        std::lock_guard lock(textsMutex_);
        texts_ = Texts();
    }
    LblDat->clear();
    LblCur->clear();
    LblRec->clear();
    LblCur->setVisible(false);
    show();
}

BalanceResult TFrmBal::run(BalanceJob job)
{
    if (platform::alreadyRunning(this))
        return {};
    start(std::move(job));
    exec();
    if (!result_.error.isEmpty())
        dialogs_.error(result_.error);
    return result_;
}

void TFrmBal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mainWindow_) {
        // centred over the main window, halves rounded toward zero
        const QRect main = mainWindow_->frameGeometry();
        platform::placeOnScreen(this, QPoint(main.left() + (main.width() - frameGeometry().width()) / 2,
            main.top() + (main.height() - frameGeometry().height()) / 2));
    }
    if (started_)
        return;
    started_ = true;
    BalanceJob job = job_;
    job.stop = &stop_;
    job.display = [this](DisplayStep step, const QString& text) {
        std::lock_guard lock(textsMutex_);
        switch (step) {
        case DisplayStep::Date:
            texts_.date = text;
            break;
        case DisplayStep::Currency:
            texts_.currency = text;
            break;
        case DisplayStep::CurrencyShown:
            texts_.currencyShown = text == QLatin1String("C");
            break;
        case DisplayStep::Voucher:
            texts_.voucher = text;
            break;
        case DisplayStep::Finished:
            break;
        }
        texts_.changed = true;
    };
    refresh_->start();
    worker_ = std::thread([this, job] {
        workerResult_ = calculateBalances(job);
        QMetaObject::invokeMethod(this, [this] { workerEnded(); }, Qt::QueuedConnection);
    });
}

void TFrmBal::showTexts()
{
    Texts t;
    {
        std::lock_guard lock(textsMutex_);
        if (!texts_.changed)
            return;
        texts_.changed = false;
        t = texts_;
    }
    LblDat->setText(kyo::tr(N_("Date")) + QStringLiteral(" = ") + t.date);
    LblCur->setText(kyo::tr(N_("Converting to ")) + t.currency);
    LblCur->setVisible(t.currencyShown);
    LblRec->setText(kyo::tr(N_("Processing voucher ")) + t.voucher);
}

void TFrmBal::workerEnded()
{
    if (!worker_.joinable())
        return; // the window closed first and took the result then
    worker_.join();
    result_ = std::move(workerResult_);
    refresh_->stop();
    showTexts();
    QDialog::done(result_.outcome);
}

void TFrmBal::done(int result)
{
    // Cancel, Escape or the window's close box: the worker is asked to stop
    // and waited for, which takes at most twenty vouchers
    stop_ = true;
    refresh_->stop();
    if (worker_.joinable()) {
        worker_.join();
        result_ = std::move(workerResult_);
    }
    if (result != Completed)
        result_.outcome = Cancelled;
    QDialog::done(result == Completed ? Completed : Cancelled);
}

} // namespace kyo::periods
