#include "share/TFrmShr.h"

#include "share/ShareCheck.h"

#include "core/Translation.h"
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
    resize(760, 560);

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
    MemRep->clear();
    BtnChk->setEnabled(false);
    BtnHol->setEnabled(false);
    const Say say = [this](const QString& line) {
        QMetaObject::invokeMethod(this, [this, line] { said(line); }, Qt::QueuedConnection);
    };
    const QString program = holderProgram().isEmpty() ? QCoreApplication::applicationFilePath() : holderProgram();
    worker_ = std::thread([this, hold, say, program] {
        QStringList lines;
        if (hold) {
            HolderOptions o;
            o.folder = folder_;
            o.cancel = &cancel_;
            const int status = runHolder(o, say);
            lines << (status == 0 ? kyo::tr("The holder has ended.") : kyo::tr("The holder has ended without a whole check."));
        } else {
            ProberOptions o;
            o.folder = folder_;
            o.holderProgram = program;
            o.cancel = &cancel_;
            lines = reportLines(runProber(o, say));
        }
        QMetaObject::invokeMethod(this, [this, lines] { ended(lines); }, Qt::QueuedConnection);
    });
    retranslate();
}

void TFrmShr::said(const QString& line)
{
    MemRep->appendPlainText(line);
}

void TFrmShr::ended(const QStringList& lines)
{
    finished_ = true;
    if (worker_.joinable())
        worker_.join();
    // the progress gives way to the report
    MemRep->clear();
    for (const QString& line : lines)
        MemRep->appendPlainText(line);
    BtnChk->setEnabled(true);
    BtnHol->setEnabled(true);
    retranslate();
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
