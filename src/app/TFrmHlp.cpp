#include "app/TFrmHlp.h"
#include "platform/Named.h"

#include "core/CommandTable.h"
#include "core/StartSequence.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/WindowPlacement.h"

#include <QKeySequence>
#include <QShortcut>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace kyo::app
{

namespace
{

QToolButton* toolButton(const QString& name, QWidget* parent)
{
    auto* button = platform::named<QToolButton>(parent, name);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TFrmHlp::TFrmHlp(platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , dialogs_(dialogs)
    , BrwHlp(platform::named<QTextBrowser>(this, "BrwHlp"))
    , BtnBck(toolButton(QStringLiteral("BtnBck"), this))
    , BtnFwd(toolButton(QStringLiteral("BtnFwd"), this))
    , BtnIdx(toolButton(QStringLiteral("BtnIdx"), this))
    , BtnCls(toolButton(QStringLiteral("BtnCls"), this))
{
    setObjectName(QStringLiteral("TFrmHlp"));
    BrwHlp->setOpenExternalLinks(true);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(BtnBck);
    bar->addWidget(BtnFwd);
    bar->addWidget(BtnIdx);
    bar->addStretch();
    bar->addWidget(BtnCls);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(BrwHlp);

    BtnBck->setEnabled(false);
    BtnFwd->setEnabled(false);
    connect(BtnBck, &QToolButton::clicked, BrwHlp, &QTextBrowser::backward);
    connect(BtnFwd, &QToolButton::clicked, BrwHlp, &QTextBrowser::forward);
    connect(BrwHlp, &QTextBrowser::backwardAvailable, BtnBck, &QToolButton::setEnabled);
    connect(BrwHlp, &QTextBrowser::forwardAvailable, BtnFwd, &QToolButton::setEnabled);
    connect(BtnIdx, &QToolButton::clicked, this, [this] { showTopic(kMainWindowHelpContext); });
    connect(BtnCls, &QToolButton::clicked, this, &QWidget::close);
    // Escape closes the help as it closes every other window
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(660, 560);
    retranslate();
}

void TFrmHlp::retranslate()
{
    setWindowTitle(kyo::tr("KYO Help"));
    BtnBck->setText(kyo::tr("&Back"));
    BtnFwd->setText(kyo::tr("&Forward"));
    BtnIdx->setText(kyo::tr("&Contents"));
    BtnCls->setText(kyo::tr("C&lose"));
}

void TFrmHlp::setHelpFolder(const QString& programFolder, const QString& languageCode)
{
    close();
    programFolder_ = programFolder;
    languageCode_ = languageCode;
    BrwHlp->clearHistory();
    BrwHlp->setSearchPaths({ helpFolder(programFolder, languageCode) });
    retranslate();
}

QString TFrmHlp::currentPage() const
{
    return BrwHlp->source().toLocalFile();
}

bool TFrmHlp::showTopic(int helpContext)
{
    if (helpContext <= 0)
        helpContext = kMainWindowHelpContext;
    const QString page = helpPage(programFolder_, languageCode_, helpContext);
    if (!QFileInfo(page).isFile()) {
        dialogs_.error(kyo::tr("The help page could not be found: ") + page);
        return false;
    }
    BrwHlp->setSource(QUrl::fromLocalFile(page));

    // Above a modal window the help must be modal too, or the modal window
    // would block it; the modality of a shown window cannot change.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    // a help window that opens stands beside the window it helps with, on the screen
    if (!isVisible()) {
        const QWidget* beside = modal && modal != this ? modal : parentWidget();
        if (beside)
            platform::placeOnScreen(this, beside->frameGeometry().topLeft() + QPoint(40, 40));
    }
    show();
    raise();
    activateWindow();
    return true;
}

HelpKeyFilter::HelpKeyFilter(TFrmHlp& help, int fallbackContext, QObject* parent)
    : QObject(parent)
    , help_(help)
    , fallbackContext_(fallbackContext)
{
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() == &help_)
        return false;
    if (override) {
        // In an open menu the highlighted item's own page wins over the F1
        // command of the main window's menu.
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && menu->activeAction() && platform::helpContextOf(menu) != fallbackContext_) {
            event->accept();
            return true;
        }
        return false;
    }
    const int context = platform::helpContextOf(widget);
    help_.showTopic(context > 0 ? context : fallbackContext_);
    return true;
}

} // namespace kyo::app
