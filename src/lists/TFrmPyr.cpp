#include "lists/TFrmPyr.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "platform/DbGrid.h"
#include "core/Dialogs.h"
#include "platform/TableModel.h"
#include "store/FieldFormats.h"
#include "store/TDM1.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kyo::lists
{

namespace
{

// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

std::vector<platform::GridColumn> payerColumns()
{
    platform::GridColumn code;
    code.field = QStringLiteral("PYRCOD");
    code.title = kyo::tr("Code");
    if (const store::FieldFormat* format = store::findFieldFormat(QStringLiteral("TblPyr"), code.field))
        code.editMask = format->editMask;
    platform::GridColumn text;
    text.field = QStringLiteral("PYRDES");
    text.title = kyo::tr("Description");
    return { code, text };
}

} // namespace

TFrmPyr::TFrmPyr(store::TDM1& dm, platform::Dialogs& dialogs, QWidget* mainWindow)
    : QDialog(mainWindow)
    , list_(dm)
    , dialogs_(dialogs)
    , mainWindow_(mainWindow)
    , model_(nullptr)
    , DbgPyr(platform::named<platform::DbGrid>(this, "DbgPyr"))
    , PopPyr(platform::named<QMenu>(this, "PopPyr"))
{
    setObjectName(QStringLiteral("TFrmPyr"));
    setModal(true);
    DbgPyr->setDialogs(&dialogs_);
    DbgPyr->horizontalHeader()->setStretchLastSection(true);
    // the current entry shows by its highlighted cell; row numbers say nothing here
    DbgPyr->verticalHeader()->setVisible(false);
    PopNew = platform::namedAction(PopPyr, "PopNew");
    connect(PopNew, &QAction::triggered, this, &TFrmPyr::newEntry);
    PopDel = platform::namedAction(PopPyr, "PopDel");
    connect(PopDel, &QAction::triggered, this, &TFrmPyr::deleteEntry);
    PopClo = platform::namedAction(PopPyr, "PopClo");
    connect(PopClo, &QAction::triggered, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(DbgPyr);
    resize(380, 320);

    // the popup menu on the window and on the grid
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { popup(mapToGlobal(at)); });
    DbgPyr->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DbgPyr, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popup(DbgPyr->viewport()->mapToGlobal(at)); });

    // a wheel turn anywhere in the window moves one entry
    installEventFilter(this);
    for (QWidget* part : std::initializer_list<QWidget*> { DbgPyr, DbgPyr->viewport(), DbgPyr->verticalScrollBar(),
             DbgPyr->horizontalScrollBar(), DbgPyr->horizontalHeader() })
        part->installEventFilter(this);

    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmPyr::~TFrmPyr()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmPyr::retranslate()
{
    setWindowTitle(list_.list() == QLatin1Char(kPayerList) ? kyo::tr("Payer/Payee") : kyo::tr("Description"));
    PopNew->setText(kyo::tr("&New"));
    PopDel->setText(kyo::tr("&Delete"));
    PopClo->setText(kyo::tr("&Close"));
}

void TFrmPyr::showList(QChar list)
{
    if (platform::alreadyRunning(this))
        return;
    try {
        list_.open(list);
    } catch (const engine::EngineError& e) {
        dialogs_.engineError(e);
        return;
    }
    retranslate();
    platform::setHelpContext(this, list == QLatin1Char('P') ? app::help::kPayers : app::help::kDescriptions);
    // the columns take the language in effect at each showing
    platform::TableModel* previous = model_;
    model_ = new platform::TableModel(list_.source(), payerColumns(), this);
    DbgPyr->setTableModel(model_);
    delete previous;
    if (mainWindow_)
        platform::placeOnScreen(this, mainWindow_->frameGeometry().topLeft() + QPoint(20, 30));
    wheelRest_ = 0;
    DbgPyr->setFocus();
    exec();
}

void TFrmPyr::newEntry()
{
    if (!model_ || !model_->insertRecord())
        return;
    DbgPyr->focusColumn(model_->columnOfField(u"PYRCOD"));
    DbgPyr->setFocus();
}

void TFrmPyr::deleteEntry()
{
    // through the grid's model, so the rows follow; the list's before-delete
    // rule frees the code
    if (model_)
        model_->deleteCurrentRecord();
}

void TFrmPyr::popup(const QPoint& globalPosition)
{
    PopPyr->popup(globalPosition);
}

void TFrmPyr::wheelTurned(int delta)
{
    if (!model_)
        return;
    wheelRest_ += delta;
    while (wheelRest_ >= kWheelStep || wheelRest_ <= -kWheelStep) {
        // turned away from the user: the entry before
        const int step = wheelRest_ > 0 ? -1 : 1;
        wheelRest_ += step * kWheelStep;
        const int row = model_->currentRow() + step;
        if (row >= 0 && row < model_->rowCount())
            model_->setCurrentRow(row);
    }
}

bool TFrmPyr::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        wheelTurned(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPyr::done(int result)
{
    if (list_.isOpen()) {
        DbgPyr->setTableModel(nullptr);
        delete model_;
        model_ = nullptr;
        try {
            const RewriteResult rewrite = list_.close();
            // another copy of KYO holding the table only postpones the sorting
            if (rewrite.outcome == RewriteOutcome::Failed)
                dialogs_.error(kyo::tr("The list could not be sorted: ") + rewrite.message);
        } catch (const engine::EngineError& e) {
            dialogs_.engineError(e);
        }
    }
    QDialog::done(result);
}

std::unique_ptr<platform::OwnedWindow<TFrmPyr>> installLists(const ListsContext& context, const app::ShellPlace& shell)
{
    auto window = std::make_unique<platform::OwnedWindow<TFrmPyr>>(
        new TFrmPyr(context.dm, context.dialogs, shell.mainWindow));
    QPointer<TFrmPyr> guard(window->get());
    store::TDM1& dm = context.dm;
    shell.hooks.listWindow = [guard](app::ListView view) {
        // the list's letter is the one its rows store in PyrSer
        if (guard)
            guard->showList(view == app::ListView::Payers ? QLatin1Char('P') : QLatin1Char('D'));
    };
    shell.hooks.clearPayerFilter = [&dm] { dm.TblPyr.setFilter({}); };
    return window;
}

} // namespace kyo::lists
