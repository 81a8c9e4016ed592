#include "share/TFrmShr.h"

#include "share/ShareCheck.h"

#include "core/HelpContexts.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/Named.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kyo::share {

namespace {
QString& holderProgram()
{
    static QString program;
    return program;
}
} // namespace

void TFrmShr::setHolderProgram(const QString& program)
{
    holderProgram() = program;
}

TFrmShr::TFrmShr(const QString& folder, QWidget* parent) : QDialog(parent), folder_(folder)
{
    setObjectName(QStringLiteral("TFrmShr"));
    platform::setHelpContext(this, app::help::kShareCheck);
    LblFol = platform::named<QLabel>(this, "LblFol");
    LblFol->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MemRep = platform::named<QPlainTextEdit>(this, "MemRep");
    MemRep->setReadOnly(true);
    MemRep->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemRep->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BtnChk = platform::named<QPushButton>(this, "BtnChk");
    BtnChk->setDefault(true);
    BtnHol = platform::named<QPushButton>(this, "BtnHol");
    BtnCls = platform::named<QPushButton>(this, "BtnCls");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnChk);
    buttons->addWidget(BtnHol);
    buttons->addStretch();
    buttons->addWidget(BtnCls);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblFol);
    layout->addWidget(MemRep, 1);
    layout->addLayout(buttons);
    resize(900, 600);

    connect(BtnChk, &QPushButton::clicked, this, [this] { start(false); });
    connect(BtnHol, &QPushButton::clicked, this, [this] { start(true); });
    connect(BtnCls, &QPushButton::clicked, this, &QDialog::close);
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmShr::~TFrmShr()
{
    translation::removeLanguageListener(languageListener_);
    stop();
}

void TFrmShr::retranslate()
{
    setWindowTitle(kyo::tr("Check the share"));
    LblFol->setText(kyo::tr("Folder: ") + folder_);
    BtnChk->setText(kyo::tr("&Check"));
    BtnHol->setText(kyo::tr("&Hold for another machine"));
    BtnCls->setText(running() ? kyo::tr("S&top") : kyo::tr("Close"));
    if (report_ || !log_.empty())
        showText();
    if (!running() && MemRep->document()->isEmpty())
        MemRep->setPlaceholderText(
            kyo::tr("Check tests this folder from this machine; on one machine alone it runs both roles. For a check "
                    "between two machines choose Hold on one of them and Check on the other."));
}

void TFrmShr::start(bool hold)
{
    if (running())
        return;
    stop();
    cancel_.store(false);
    finished_ = false;
    log_.clear();
    report_.reset();
    MemRep->clear();
    BtnChk->setEnabled(false);
    BtnHol->setEnabled(false);
    const Say say = [this](const Text& line) {
        QMetaObject::invokeMethod(this, [this, line] { said(line); }, Qt::QueuedConnection);
    };
    const QString program = holderProgram().isEmpty() ? QCoreApplication::applicationFilePath() : holderProgram();
    worker_ = std::thread([this, hold, say, program] {
        std::optional<ShareReport> report;
        Text last;
        if (hold) {
            HolderOptions o;
            o.folder = folder_;
            o.cancel = &cancel_;
            last = runHolder(o, say) == 0 ? Text(N_("The holder has ended."))
                                          : Text(N_("The holder has ended without a whole check."));
        } else {
            ProberOptions o;
            o.folder = folder_;
            o.holderProgram = program;
            o.cancel = &cancel_;
            report = runProber(o, say);
        }
        QMetaObject::invokeMethod(this, [this, report, last] { ended(report, last); }, Qt::QueuedConnection);
    });
    retranslate();
}

void TFrmShr::said(const Text& line)
{
    log_.push_back(line);
    MemRep->appendPlainText(line.toString());
}

void TFrmShr::ended(const std::optional<ShareReport>& report, const Text& last)
{
    finished_ = true;
    if (worker_.joinable())
        worker_.join();
    // a check's progress gives way to its report; a hold keeps its log
    report_ = report;
    if (!last.isEmpty())
        log_.push_back(last);
    showText();
    BtnChk->setEnabled(true);
    BtnHol->setEnabled(true);
    retranslate();
}

void TFrmShr::showText()
{
    QStringList lines;
    if (report_) {
        lines = reportLines(*report_);
    } else {
        for (const Text& line : log_)
            lines << line.toString();
    }
    MemRep->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFrmShr::stop()
{
    cancel_.store(true);
    if (worker_.joinable())
        worker_.join();
}

void TFrmShr::reject()
{
    if (running()) {
        cancel_.store(true);
        return;
    }
    QDialog::reject();
}

void TFrmShr::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // a check stops at its next wait; the window stays until it has
        cancel_.store(true);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kyo::share
