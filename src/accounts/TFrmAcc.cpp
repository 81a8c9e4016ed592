#include "accounts/TFrmAcc.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/Translation.h"
#include "platform/DbGrid.h"
#include "platform/Named.h"
#include "platform/TableModel.h"
#include "store/FieldFormats.h"
#include "store/TDM1.h"
#include "platform/WindowPlacement.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kyo::accounts
{

namespace
{

// The columns of the grid, in order: field, title and width.
struct ColumnSpec {
    const char* field;
    const char* title;
    int width;
};
const ColumnSpec kColumns[] = {
    { "ACCTYP", N_("Type"), 44 },
    { "ACCQCK", N_("Q"), 24 },
    { "ACCCOD", N_("Account "), 64 },
    // the description before the parent: a parent typed while the
    // description is still empty would be cleared by the account rules
    { "ACCDES", N_("Description"), 170 },
    { "ACCSUB", N_("Sub to"), 64 },
    { "ACCLEV", N_("Lev"), 32 },
    { "ACCCUR", N_("Cur"), 44 },
    { "ACCBUD", N_("Budget"), 96 },
};
constexpr int kTypeColumn = 0;
constexpr int kLevelColumn = 5;
constexpr int kCurrencyColumn = 6;
constexpr int kBudgetColumn = 7;

// How far below the grid a wheel turn still moves the record.
constexpr int kWheelMargin = 24;

} // namespace

TFrmAcc::TFrmAcc(SeriesEditorServices services, QWidget* parent)
    : QDialog(parent)
    , dm_(services.dm)
    , mainWindow_(parent)
{
    setObjectName(QStringLiteral("TFrmAcc"));
    setModal(true);
    platform::setHelpContext(this, app::help::kAccounts);
    editor_ = std::make_unique<SeriesEditor>(services, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildSeriesPanel());
    layout->addWidget(buildGrid(services.dialogs), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(buildTotalsPanel(), 1);
    bottom->addLayout(buildButtons());
    layout->addLayout(bottom);
    buildMatchPanel();

    retranslate();
    resize(640, 480);
    connectControls();
    DbgAcc->installEventFilter(this);
    DbgAcc->viewport()->installEventFilter(this);
    installEventFilter(this);
    languageListener_ = kyo::translation::addLanguageListener([this](const QString&) { retranslate(); });
}

QLayout* TFrmAcc::buildSeriesPanel()
{
    using platform::named;
    LblSer = named<QLabel>(this, "LblSer");
    EdtSer = named<QLineEdit>(this, "EdtSer");
    EdtSer->setMaxLength(12);
    EdtSer->setFixedWidth(140);
    LblMat = named<QLabel>(this, "LblMat");
    CmbMat = named<QComboBox>(this, "CmbMat");

    auto* top = new QHBoxLayout;
    top->addWidget(LblSer);
    top->addWidget(EdtSer);
    top->addSpacing(24);
    top->addWidget(LblMat);
    top->addWidget(CmbMat);
    top->addStretch(1);
    return top;
}

QWidget* TFrmAcc::buildGrid(platform::Dialogs& dialogs)
{
    using platform::named;
    DbgAcc = named<platform::DbGrid>(this, "DbgAcc");
    DbgAcc->setDialogs(&dialogs);
    DbgAcc->setContextMenuPolicy(Qt::CustomContextMenu);
    buildColumns();

    PopAcc = named<QMenu>(this, "PopAcc");
    MnAccNew = platform::namedAction(PopAcc, "MnAccNew");
    MnAccDel = platform::namedAction(PopAcc, "MnAccDel");
    return DbgAcc;
}

QLayout* TFrmAcc::buildTotalsPanel()
{
    using platform::named;
    lbBudTot = named<QListWidget>(this, "lbBudTot");
    lbBudTot->setItemDelegate(new BudgetLineDelegate(lbBudTot));
    lbBudTot->setFixedWidth(BudgetLineLayout::kExpenseRight + 24);
    lbBudTot->setSelectionMode(QAbstractItemView::NoSelection);
    lbBudTot->setFocusPolicy(Qt::NoFocus);
    LblTot = named<QLabel>(this, "LblTot");

    // the labels stand over the columns the lines are drawn in
    auto* totalsHead = new QWidget(this);
    totalsHead->setFixedSize(lbBudTot->width(), fontMetrics().height() + 2);
    LblInc = named<QLabel>(totalsHead, "LblInc");
    LblCur = named<QLabel>(totalsHead, "LblCur");
    LblExp = named<QLabel>(totalsHead, "LblExp");
    LblInc->setAlignment(Qt::AlignRight);
    LblCur->setAlignment(Qt::AlignHCenter);
    LblExp->setAlignment(Qt::AlignRight);
    LblInc->setGeometry(0, 0, BudgetLineLayout::kIncomeRight + 2, totalsHead->height());
    LblCur->setGeometry(BudgetLineLayout::kCurrencyCentre - 30 + 2, 0, 60, totalsHead->height());
    LblExp->setGeometry(BudgetLineLayout::kCurrencyCentre + 30, 0,
        BudgetLineLayout::kExpenseRight - BudgetLineLayout::kCurrencyCentre - 30 + 2, totalsHead->height());

    auto* totals = new QGridLayout;
    totals->setContentsMargins(0, 0, 0, 0);
    totals->addWidget(LblTot, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    totals->addWidget(totalsHead, 0, 1);
    totals->addWidget(lbBudTot, 1, 1);
    totals->setColumnStretch(2, 1);
    return totals;
}

QLayout* TFrmAcc::buildButtons()
{
    using platform::named;
    BtnOK1 = named<QPushButton>(this, "BtnOK1");
    BtnOK1->setDefault(false);
    BtnOK1->setAutoDefault(false);
    BtnEsc = named<QPushButton>(this, "BtnEsc");
    BtnEsc->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnEsc);
    return buttons;
}

void TFrmAcc::buildMatchPanel()
{
    using platform::named;
    // the match panel floats over the grid below the match choice
    PnlMat = named<QFrame>(this, "PnlMat");
    PnlMat->setFrameShape(QFrame::Panel);
    PnlMat->setFrameShadow(QFrame::Raised);
    PnlMat->setAutoFillBackground(true);
    LblMatTitle = named<QLabel>(PnlMat, "LblMatTitle");
    QFont bold = LblMatTitle->font();
    bold.setBold(true);
    LblMatTitle->setFont(bold);
    LblMatIf = named<QLabel>(PnlMat, "LblMatIf");
    LblMatThen = named<QLabel>(PnlMat, "LblMatThen");
    LblMatThen->setWordWrap(true);
    LblMatInc = new QLabel(PnlMat);
    LblMatTra = new QLabel(PnlMat);
    LblMatExp = new QLabel(PnlMat);
    CmbMat1 = named<QComboBox>(PnlMat, "CmbMat1");
    CmbMat2 = named<QComboBox>(PnlMat, "CmbMat2");
    CmbMat3 = named<QComboBox>(PnlMat, "CmbMat3");
    auto* panel = new QGridLayout(PnlMat);
    panel->addWidget(LblMatTitle, 0, 0, 1, 2);
    panel->addWidget(LblMatIf, 1, 0);
    panel->addWidget(LblMatThen, 1, 1);
    panel->addWidget(LblMatInc, 2, 0);
    panel->addWidget(CmbMat1, 2, 1);
    panel->addWidget(LblMatTra, 3, 0);
    panel->addWidget(CmbMat2, 3, 1);
    panel->addWidget(LblMatExp, 4, 0);
    panel->addWidget(CmbMat3, 4, 1);
    PnlMat->hide();
}

void TFrmAcc::connectControls()
{
    connect(BtnOK1, &QPushButton::clicked, this, &TFrmAcc::okClicked);
    connect(BtnEsc, &QPushButton::clicked, this, &TFrmAcc::reject);
    connect(EdtSer, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_)
            editor_->setSeriesName(text);
    });
    connect(CmbMat, &QComboBox::activated, this, &TFrmAcc::matchChosen);
    int list = 0;
    for (QComboBox* combo : { CmbMat1, CmbMat2, CmbMat3 }) {
        connect(combo, &QComboBox::activated, this, [this, list](int entry) { matchEntryChosen(list, entry); });
        ++list;
    }
    connect(DbgAcc, &platform::DbGrid::titleClicked, this, [this](int column) {
        if (column >= 0 && column < model_->columnCount())
            editor_->sortBy(model_->column(column).field);
    });
    connect(DbgAcc, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopAcc->popup(DbgAcc->viewport()->mapToGlobal(at)); });
    connect(MnAccNew, &QAction::triggered, this, [this] {
        if (model_->insertRecord())
            DbgAcc->focusColumn(model_->columnOfField(u"ACCCOD"));
        DbgAcc->setFocus();
    });
    connect(MnAccDel, &QAction::triggered, this, [this] { model_->deleteCurrentRecord(); });
}

TFrmAcc::~TFrmAcc()
{
    kyo::translation::removeLanguageListener(languageListener_);
    // the rules and the model go before the window's children
    DbgAcc->setTableModel(nullptr);
    delete model_;
    model_ = nullptr;
    editor_.reset();
}

void TFrmAcc::buildColumns()
{
    std::vector<platform::GridColumn> columns;
    for (const ColumnSpec& column : kColumns) {
        platform::GridColumn c;
        c.field = QString::fromLatin1(column.field);
        c.title = kyo::tr(column.title);
        c.width = column.width;
        if (const store::FieldFormat* format = store::findFieldFormat(QStringLiteral("TblAc1"), c.field)) {
            c.displayFormat = format->displayFormat;
            c.editFormat = format->editFormat;
            c.editMask = format->editMask;
        }
        columns.push_back(std::move(c));
    }
    columns[kLevelColumn].readOnly = true;
    columns[kBudgetColumn].displayFormat = QStringLiteral("#,##0.00");
    columns[kBudgetColumn].editFormat = QStringLiteral("#0.00");
    delete model_;
    model_ = new platform::TableModel(dm_.dsAc1, std::move(columns), this);
    DbgAcc->setTableModel(model_);
}

void TFrmAcc::retranslate()
{
    setWindowTitle(kyo::tr("Definition and structure of the Accounts"));
    LblMatTitle->setText(kyo::tr("Match"));
    LblMatIf->setText(kyo::tr("If MAIN Account is ..."));
    LblMatThen->setText(kyo::tr("then the Account Type in THIS series should be:"));
    LblMatInc->setText(kyo::tr("Income"));
    LblMatTra->setText(kyo::tr("Transfer"));
    LblMatExp->setText(kyo::tr("Expense"));
    LblTot->setText(kyo::tr("Total"));
    LblInc->setText(kyo::tr("Income"));
    LblCur->setText(kyo::tr("Cur"));
    LblExp->setText(kyo::tr("Expense"));
    BtnOK1->setText(kyo::trHelper("OK"));
    BtnEsc->setText(kyo::trHelper("Cancel"));
    MnAccNew->setText(kyo::tr("&New"));
    MnAccDel->setText(kyo::tr("&Delete"));
    const int choice = CmbMat->currentIndex();
    CmbMat->clear();
    CmbMat->addItems(MatchCode::choiceTexts());
    CmbMat->setCurrentIndex(choice);
    for (QComboBox* combo : { CmbMat1, CmbMat2, CmbMat3 }) {
        const int entry = combo->currentIndex();
        combo->clear();
        combo->addItems(MatchCode::listTexts());
        combo->setCurrentIndex(entry);
    }
    if (model_) {
        for (int c = 0; c < model_->columnCount(); ++c)
            model_->setTitle(c, kyo::tr(kColumns[c].title));
    }
}

bool TFrmAcc::openSeries(int series)
{
    if (mainWindow_)
        platform::placeOnScreen(this, mainWindow_->geometry().topLeft() + QPoint(20, 30));
    closingAccepted_ = false;
    if (!editor_->open(series))
        return false;
    fillControls();
    return true;
}

bool TFrmAcc::showSeries(int series)
{
    if (platform::alreadyRunning(this))
        return false;
    if (!openSeries(series))
        return false;
    return exec() == QDialog::Accepted;
}

void TFrmAcc::fillControls()
{
    filling_ = true;
    const int series = editor_->series();
    LblSer->setText(kyo::tr("Series") + QStringLiteral(" : ") + QString::number(series));
    EdtSer->setText(editor_->seriesName());

    std::vector<platform::PickItem> types = {
        { QStringLiteral("I - ") + kyo::tr("Income"), QStringLiteral("I") },
        { QStringLiteral("T - ") + kyo::tr("Transfer"), QStringLiteral("T") },
        { QStringLiteral("E - ") + kyo::tr("Expense"), QStringLiteral("E") },
    };
    model_->setPickList(kTypeColumn, std::move(types));
    std::vector<platform::PickItem> currencies;
    const QString list = editor_->currencyList();
    for (qsizetype i = 0; i + 3 <= list.size(); i += 4)
        currencies.push_back({ list.mid(i, 3), list.mid(i, 3) });
    const bool oneCurrency = currencies.size() == 1;
    model_->setPickList(kCurrencyColumn, std::move(currencies));
    model_->setReadOnly(kCurrencyColumn, oneCurrency);
    model_->setFormats(kBudgetColumn, QStringLiteral("#,##0.00"), QStringLiteral("#0.00"));

    CmbMat->setEnabled(editor_->matchChoiceEnabled());
    CmbMat->setCurrentIndex(editor_->matchChoice());
    showMatchLabel();
    hideMatchPanel();
    workingCopyChanged();
    budgetTotalsChanged();
    filling_ = false;
    DbgAcc->setFocus();
}

void TFrmAcc::showMatchLabel()
{
    LblMat->setText(kyo::tr("Type") + QStringLiteral(" : ") + editor_->matchCode());
}

void TFrmAcc::hideMatchPanel()
{
    PnlMat->hide();
}

void TFrmAcc::matchChosen(int choice)
{
    const bool panel = editor_->chooseMatch(static_cast<MatchCode::Choice>(choice));
    showMatchLabel();
    if (!panel) {
        hideMatchPanel();
        return;
    }
    const std::array<int, 3> entries = editor_->matchListEntries();
    CmbMat1->setCurrentIndex(entries[0]);
    CmbMat2->setCurrentIndex(entries[1]);
    CmbMat3->setCurrentIndex(entries[2]);
    PnlMat->adjustSize();
    const QPoint below = CmbMat->mapTo(this, QPoint(0, CmbMat->height() + 2));
    PnlMat->move(std::max(0, std::min(below.x(), width() - PnlMat->width())), below.y());
    PnlMat->show();
    PnlMat->raise();
}

void TFrmAcc::matchEntryChosen(int list, int entry)
{
    editor_->chooseMatchEntry(list, entry);
    showMatchLabel();
}

// ---- what the logic asks of the window

void TFrmAcc::workingCopyChanged()
{
    model_->reload();
    model_->setBoldColumn(model_->columnOfField(editor_->sortField()));
}

void TFrmAcc::moveToColumn(const QString& field)
{
    DbgAcc->focusColumn(model_->columnOfField(field));
}

void TFrmAcc::budgetTotalsChanged()
{
    const QStringList lines = editor_->budgetLines();
    lbBudTot->clear();
    lbBudTot->addItems(lines);
    const bool any = !lines.isEmpty();
    if (any)
        lbBudTot->setFixedHeight(BudgetLineLayout::listHeight(static_cast<int>(lines.size())));
    for (QWidget* w : std::initializer_list<QWidget*> { lbBudTot, LblTot, LblInc, LblCur, LblExp })
        w->setVisible(any);
}

// ---- OK and closing

void TFrmAcc::okClicked()
{
    hideMatchPanel();
    editor_->setSeriesName(EdtSer->text());
    switch (editor_->accept()) {
    case SeriesEditor::AcceptResult::Accepted:
        closingAccepted_ = true;
        accept();
        break;
    case SeriesEditor::AcceptResult::NeedsName:
        filling_ = true;
        EdtSer->setText(editor_->seriesName());
        filling_ = false;
        EdtSer->setFocus();
        EdtSer->selectAll();
        break;
    case SeriesEditor::AcceptResult::TreeFault:
        DbgAcc->setFocus();
        break;
    case SeriesEditor::AcceptResult::Refused:
    case SeriesEditor::AcceptResult::Failed:
        break;
    }
}

void TFrmAcc::done(int result)
{
    if (!closingAccepted_ && !editor_->mayClose())
        return;
    editor_->close();
    model_->reload();
    closingAccepted_ = false;
    QDialog::done(result);
}

// ---- events

void TFrmAcc::mousePressEvent(QMouseEvent* event)
{
    hideMatchPanel();
    QDialog::mousePressEvent(event);
}

bool TFrmAcc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && wheelMovesRecord(watched, event))
        return true;
    if (watched == DbgAcc && event->type() == QEvent::FocusIn) {
        hideMatchPanel();
        if (EdtSer->text().trimmed().isEmpty() && editor_->isOpen()) {
            QMetaObject::invokeMethod(EdtSer, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        }
    }
    if (watched == DbgAcc->viewport() && event->type() == QEvent::MouseButtonPress)
        hideMatchPanel();
    return QDialog::eventFilter(watched, event);
}

// A wheel turn over the upper part of the window (its top down to 24
// pixels below the grid's height) moves one record: away from the user up,
// towards the user down.
bool TFrmAcc::wheelMovesRecord(QObject* watched, QEvent* event)
{
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    const QPoint at = widget->mapTo(this, wheel->position().toPoint());
    if (at.x() < 0 || at.x() >= width() || at.y() < 0 || at.y() > DbgAcc->height() + kWheelMargin)
        return false;
    const int steps = wheel->angleDelta().y();
    if (steps == 0)
        return false;
    const int row = model_->currentRow();
    const int target = steps > 0 ? row - 1 : row + 1;
    if (target >= 0 && target < model_->rowCount())
        model_->setCurrentRow(target);
    return true;
}

// ---- BudgetLineDelegate

void BudgetLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const BudgetLineParts parts = splitBudgetLine(index.data().toString());
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics metrics(option.font);
    const int left = option.rect.left();
    const int baseline = option.rect.top() + BudgetLineLayout::kTop + metrics.ascent();
    painter->drawText(
        left + BudgetLineLayout::kIncomeRight - metrics.horizontalAdvance(parts.income), baseline, parts.income);
    painter->drawText(left + BudgetLineLayout::kCurrencyCentre - metrics.horizontalAdvance(parts.currency) / 2,
        baseline, parts.currency);
    painter->drawText(
        left + BudgetLineLayout::kExpenseRight - metrics.horizontalAdvance(parts.expense), baseline, parts.expense);
    painter->restore();
}

QSize BudgetLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return { BudgetLineLayout::kExpenseRight + 4, BudgetLineLayout::kLineHeight };
}

} // namespace kyo::accounts
