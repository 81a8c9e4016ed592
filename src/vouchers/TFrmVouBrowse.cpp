#include "vouchers/TFrmVouBrowse.h"

#include "core/AppState.h"
#include "core/EngineMessages.h"
#include "core/HelpContexts.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "platform/HelpContext.h"
#include "platform/ModalGuard.h"
#include "platform/Named.h"
#include "platform/WindowPlacement.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kyo::vouchers
{

using platform::named;

TFrmVouBrowse::TFrmVouBrowse(VoucherEntry& entry, VoucherBrowse& browse, filter::FilterEditor editFilter,
    app::AppState& app, QWidget* parent, std::function<void()> openCalculator)
    : VoucherForm(entry, app, parent, std::move(openCalculator), "TFrmVouBrowse")
    , browse_(browse)
    , editFilter_(std::move(editFilter))
{
    buildGrid();
    buildBrowsePanel();
    connectBrowse();
    finishLayout();
}

void TFrmVouBrowse::buildGrid()
{
    DbgVou = named<QTableView>(this, "DbgVou");
    DbgVou->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbgVou->setSelectionMode(QAbstractItemView::SingleSelection);
    DbgVou->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbgVou->verticalHeader()->setDefaultSectionSize(DbgVou->fontMetrics().height() + 6);
    DbgVou->verticalHeader()->hide();
    DbgVou->horizontalHeader()->setSectionsClickable(true);
    DbgVou->setMinimumSize(760, 320);
    DbgVou->installEventFilter(this);
    DbgVou->viewport()->installEventFilter(this);
    gridModel_ = new VoucherGridModel(browse_.query(), this);
    DbgVou->setModel(gridModel_);
    formLayout().addWidget(DbgVou);
    DbgVou->hide();
}

void TFrmVouBrowse::buildBrowsePanel()
{
    PnlCmd = named<QWidget>(this, "PnlCmd");
    auto* grid = new QGridLayout(PnlCmd);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = named<QPushButton>(PnlCmd, name, caption);
        b->setAutoDefault(false);
        return b;
    };
    // the view and edit buttons change their captions with the voucher; the others follow the language
    BtnBrw = button("BtnBrw", kyo::tr(N_("&Table")));
    BtnFlt = translated(button("BtnFlt", kyo::tr(N_("&Filter"))), {N_("&Filter")});
    BtnEdt = button("BtnEdt", kyo::tr(N_("&Edit")));
    BtnDel = translated(button("BtnDel", kyo::tr(N_("&Delete..."))), {N_("&Delete...")});
    BtnFnd = translated(button("BtnFnd", kyo::tr(N_("Fi&nd"))), {N_("Fi&nd")});
    BtnClo = translated(button("BtnClo", kyo::tr(N_("&Close"))), {N_("&Close")});
    LblFnd = named<QLabel>(PnlCmd, "LblFnd");
    LblFnd->setMinimumWidth(90);
    EdtFnd = named<QLineEdit>(PnlCmd, "EdtFnd");
    EdtFnd->installEventFilter(this);
    LblVou = named<QLabel>(PnlCmd, "LblVou");
    QFont bold = LblVou->font();
    bold.setBold(true);
    LblVou->setFont(bold);
    buildNavigator();

    grid->addWidget(DBNavVou, 0, 0);
    grid->addWidget(LblVou, 0, 1, 1, 3);
    grid->addWidget(BtnBrw, 1, 0);
    grid->addWidget(BtnFlt, 1, 1);
    grid->addWidget(BtnEdt, 1, 2);
    grid->addWidget(BtnDel, 1, 3);
    grid->addWidget(BtnClo, 1, 5);
    grid->addWidget(LblFnd, 2, 0);
    grid->addWidget(EdtFnd, 2, 1, 1, 2);
    grid->addWidget(BtnFnd, 2, 3);
    grid->setColumnStretch(4, 1);
    formLayout().addWidget(PnlCmd);
    PnlCmd->hide();
}

void TFrmVouBrowse::buildNavigator()
{
    DBNavVou = named<QWidget>(PnlCmd, "DBNavVou");
    auto* nav = new QHBoxLayout(DBNavVou);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        Move move;
    } moves[] = {{"NavFirst", "|<", N_("First voucher"), Move::First},
        {"NavPrior", "<", N_("Prior voucher"), Move::Prior}, {"NavNext", ">", N_("Next voucher"), Move::Next},
        {"NavLast", ">|", N_("Last voucher"), Move::Last}};
    for (const auto& m : moves) {
        auto* b = named<QPushButton>(DBNavVou, m.name, QString::fromLatin1(m.caption));
        b->setToolTip(kyo::tr(m.hint));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">|")) + 24);
        const Move move = m.move;
        connect(b, &QPushButton::clicked, this, [this, move] { moveRecord(move); });
        nav->addWidget(b);
        if (move == Move::Next)
            NavNext = b;
    }
}

void TFrmVouBrowse::connectBrowse()
{
    connect(BtnBrw, &QPushButton::clicked, this, &TFrmVouBrowse::onSwitchView);
    connect(BtnFlt, &QPushButton::clicked, this, &TFrmVouBrowse::onFilter);
    connect(BtnEdt, &QPushButton::clicked, this, &TFrmVouBrowse::onEditOrReprint);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmVouBrowse::onDelete);
    connect(BtnFnd, &QPushButton::clicked, this, &TFrmVouBrowse::onFind);
    connect(BtnClo, &QPushButton::clicked, this, &TFrmVouBrowse::accept);
    connect(DbgVou->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!browsing() || entry_.mode() != Mode::Table)
            return;
        // the current voucher stays the current one in the new order
        browse_.takeCurrent();
        browse_.setSortField(store::voucherLayout()[static_cast<size_t>(column)].name);
        setupBrowse(Mode::Table);
    });
    connect(DbgVou->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (filling_ || !current.isValid() || !browsing())
                return;
            engine::Query& q = browse_.query();
            if (q.recordNumber() - 1 != current.row()) {
                q.gotoBookmark(engine::Bookmark {current.row()});
                browse_.setStatusMessage({});
                refreshVoucherStatus();
            }
        });
    connect(DbgVou->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
        [this](const QModelIndex& current) {
            // entering a grid column makes it the find column
            if (!filling_ && current.isValid() && browsing())
                selectFindColumn(current.column());
        });
}

void TFrmVouBrowse::retranslate()
{
    VoucherForm::retranslate();
    BtnBrw->setText(browsing() && entry_.mode() == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
    if (browsing())
        refreshVoucherStatus();
    else
        BtnEdt->setText(kyo::tr(N_("&Edit")));
}

int TFrmVouBrowse::showVouchers(TableChoice table)
{
    if (platform::alreadyRunning(this))
        return QDialog::Rejected;
    prepare(table);
    const int result = exec();
    browse_.close();
    entry_.close();
    return result;
}

void TFrmVouBrowse::prepare(TableChoice table)
{
    entry_.open(Mode::Form);
    platform::setHelpContext(this, app::help::kVoucherBrowse);
    if (parentWidget())
        platform::placeOnScreen(this, parentWidget()->geometry().topLeft() + QPoint(20, 0));
    fillLists();
    openedOnArchive_ = table == TableChoice::Archive;
    browse_.reset(table);
    gridModel_->setTitles(browse_.columnTitles());
    setupBrowse(Mode::Form);
}

bool TFrmVouBrowse::browsing() const
{
    return static_cast<int>(entry_.layoutMode()) >= static_cast<int>(Mode::Form);
}

engine::Value TFrmVouBrowse::shownValue(int field) const
{
    if (!browsing())
        return VoucherForm::shownValue(field);
    engine::Query& q = browse_.query();
    return q.isOpen() && !q.isEmpty() ? q.value(field) : engine::Value();
}

QString TFrmVouBrowse::shownText(int field) const
{
    if (!browsing())
        return VoucherForm::shownText(field);
    QString t = shownValue(field).toString();
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

void TFrmVouBrowse::addModeParts(const ModeLayout& layout, std::vector<std::pair<QWidget*, bool>>& parts)
{
    parts.insert(parts.end(), {{PnlCmd, layout.browseCommands}, {DbgVou, layout.grid}, {DBNavVou, layout.navigator}});
}

bool TFrmVouBrowse::movedByPageKey(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_PageUp && key.key() != Qt::Key_PageDown)
        return false;
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    moveRecord(key.key() == Qt::Key_PageUp ? (ctrl ? Move::First : Move::Prior) : (ctrl ? Move::Last : Move::Next));
    return true;
}

bool TFrmVouBrowse::eventFilter(QObject* watched, QEvent* event)
{
    if (!browsing())
        return VoucherForm::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (movedByPageKey(*key))
            return true;
        if (watched == EdtFnd && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            onFind();
            return true;
        }
    }
    if (watched == DbgVou->viewport() && event->type() == QEvent::Wheel) {
        // one record a turn, away from the user to the prior one
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0)
            moveRecord(delta > 0 ? Move::Prior : Move::Next);
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched != EdtFnd) {
        const QString field = findFieldOfInput(watched->objectName());
        const int index = field.isEmpty() ? -1 : browse_.query().fieldIndex(field);
        if (index >= 0)
            selectFindColumn(index);
        else if (watched == DbgVou && DbgVou->currentIndex().isValid())
            selectFindColumn(DbgVou->currentIndex().column());
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        return false;
    return VoucherForm::eventFilter(watched, event);
}

void TFrmVouBrowse::keyPressEvent(QKeyEvent* event)
{
    if (browsing() && movedByPageKey(*event))
        return;
    VoucherForm::keyPressEvent(event);
}

void TFrmVouBrowse::setupBrowse(Mode mode)
{
    entry_.setMode(mode);
    entry_.setupMode();
    setInputsReadOnly(true);
    try {
        browse_.setup(mode == Mode::Table);
    } catch (const engine::EngineError& e) {
        // a filter the table no longer takes: browse without it
        browse_.setFilter({});
        browse_.setStatusMessage(kyo::tr(N_("Filter not valid")) + QStringLiteral(": ") + platform::engineReason(e.message()));
        browse_.setup(mode == Mode::Table);
    }
    BtnBrw->setText(mode == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
    gridModel_->setDateFormat(app_.dateFormats.mediumFormat);
    gridModel_->setBoldColumn(store::voucherLayout().size() ? browse_.query().fieldIndex(browse_.sortField()) : 0);
    gridModel_->reload();
    if (LblFnd->text().isEmpty() || browse_.findColumn() == 0)
        selectFindColumn(browse_.findColumn());
    refreshBrowse();
    if (mode == Mode::Table) {
        DbgVou->resizeColumnsToContents();
        DbgVou->setFocus();
    } else {
        NavNext->setFocus();
    }
}

void TFrmVouBrowse::refreshBrowse()
{
    refresh();
    showCurrentRow();
    refreshVoucherStatus();
}

void TFrmVouBrowse::showCurrentRow()
{
    if (entry_.mode() != Mode::Table)
        return;
    const int row = gridModel_->currentRow();
    if (row < 0)
        return;
    filling_ = true;
    const QModelIndex index = gridModel_->index(row, std::max(DbgVou->currentIndex().column(), 0));
    DbgVou->setCurrentIndex(index);
    DbgVou->scrollTo(index);
    filling_ = false;
}

void TFrmVouBrowse::refreshVoucherStatus()
{
    const BrowseButtons b = browse_.buttons();
    LblVou->setText(voucherStatusText(browse_.currentState()));
    BtnEdt->setText(b.editAllowed ? kyo::tr(N_("&Edit")) : kyo::tr(N_("&Reprint")));
    BtnEdt->setEnabled(b.editEnabled);
    BtnFnd->setEnabled(b.findEnabled);
    EdtFnd->setEnabled(b.findEnabled);
    BtnDel->setEnabled(b.deleteEnabled);
    const QString message = browse_.statusMessage();
    QPalette palette = LblSta->palette();
    palette.setColor(QPalette::Window, message.isEmpty() ? this->palette().color(QPalette::Window) : QColor(Qt::yellow));
    LblSta->setPalette(palette);
    LblSta->setText(message.isEmpty() ? browse_.statusLine() : message + QStringLiteral("  ") + browse_.statusLine());
}

void TFrmVouBrowse::moveRecord(Move move)
{
    engine::Query& q = browse_.query();
    if (!q.isOpen())
        return;
    browse_.setStatusMessage({});
    switch (move) {
    case Move::First:
        q.first();
        break;
    case Move::Last:
        q.last();
        break;
    case Move::Prior:
        q.prior();
        break;
    case Move::Next:
        q.next();
        break;
    }
    refreshBrowse();
}

void TFrmVouBrowse::selectFindColumn(int field)
{
    browse_.setFindColumn(field);
    LblFnd->setText(gridModel_->headerData(field, Qt::Horizontal).toString());
    EdtFnd->clear();
}

void TFrmVouBrowse::onSwitchView()
{
    browse_.takeCurrent();
    browse_.setStatusMessage({});
    setupBrowse(entry_.mode() == Mode::Table ? Mode::Form : Mode::Table);
}

void TFrmVouBrowse::onFilter()
{
    if (!editFilter_)
        return;
    browse_.takeCurrent();
    const QString table = app_.projectFolder + tableFileOf(browse_.tableChoice());
    const auto filter = editFilter_({table, browse_.filter()});
    if (!filter)
        return;
    browse_.setFilter(*filter);
    browse_.setStatusMessage({});
    setupBrowse(entry_.mode());
}

void TFrmVouBrowse::onEditOrReprint()
{
    browse_.takeCurrent();
    browse_.setStatusMessage({});
    if (!browse_.buttons().editAllowed) {
        browse_.reprintCurrent();
        refreshVoucherStatus();
        return;
    }
    entry_.setVoucherInHand(browse_.voucherInHand());
    entry_.setMode(Mode::Edit);
    entry_.setupMode();
    if (entry_.editRefused()) {
        browse_.setStatusMessage(entry_.statusText());
        setupBrowse(Mode::Form);
        return;
    }
    browse_.close();
    enterVoucher();
}

void TFrmVouBrowse::onDelete()
{
    const VoucherBrowse::CancelOutcome outcome = browse_.cancelCurrent();
    if (outcome.cancelled && outcome.revisionWanted) {
        browse_.close();
        entry_.setVoucherInHand(outcome.cancelledNumber);
        entry_.setRevisionSource(outcome.cancellationNumber);
        entry_.setMode(Mode::Revision);
        entry_.setupMode();
        enterVoucher();
        return;
    }
    setupBrowse(entry_.mode());
}

void TFrmVouBrowse::enterVoucher()
{
    setInputsReadOnly(false);
    refresh();
    refreshStatus();
    applyFocus(Tag::VoucherDate);
}

void TFrmVouBrowse::onFind()
{
    if (browse_.find(EdtFnd->text()))
        browse_.setStatusMessage({});
    refreshBrowse();
    if (entry_.mode() == Mode::Table)
        DbgVou->setFocus();
}

void TFrmVouBrowse::returnToBrowse()
{
    // Edit and Revision come back to Form view, on the archive when the window was opened on it
    browse_.setTableChoice(openedOnArchive_ ? TableChoice::Archive : TableChoice::Current);
    browse_.setVoucherInHand(entry_.voucherInHand());
    setupBrowse(Mode::Form);
}

} // namespace kyo::vouchers
