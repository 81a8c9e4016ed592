#include "currency/TFrmCur.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "engine/TextCase.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "platform/DbGrid.h"
#include "platform/HelpContext.h"
#include "platform/TableModel.h"
#include "store/FieldFormats.h"
#include "store/TDM1.h"
#include "platform/WindowPlacement.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWheelEvent>

namespace kyo::currency
{

namespace
{

// The layout, in pixels: the box, the code and the decimals in a row, the
// grid below them, the caption under the short grid, the buttons at the foot.
constexpr int kMargin = 8;
constexpr int kRowHeight = 24;
constexpr int kLabelHeight = 18;
constexpr int kInputTop = kMargin + kLabelHeight;
constexpr int kGridTop = kInputTop + kRowHeight + 8;
constexpr int kGridWidth = 276;
constexpr int kButtonTop = kGridTop + CurrencyEditor::kGridHeight + 10;

// Dates are typed with the short format's order but a four-digit year, so
// "01/03/24" cannot become 1924.
QString editDateFormat(const QString& shortFormat)
{
    QString format = shortFormat;
    format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

// RAII for the windows's own re-entrancy guard: a box shown by a rule moves
// the focus, and the field that lost it must not run its exit again.
struct Busy {
    explicit Busy(int& n)
        : n_(n)
    {
        ++n_;
    }
    ~Busy() { --n_; }
    int& n_;
};

} // namespace

TFrmCur::TFrmCur(CurrencyEditor& editor, store::TDM1& dm, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , editor_(editor)
    , dm_(dm)
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFrmCur"));
    setModal(true);

    buildInputs();
    buildRateGrid();
    buildButtons();
    setFixedSize(kGridWidth + 2 * kMargin, kButtonTop + 28 + kMargin);
    connectControls();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

void TFrmCur::buildInputs()
{
    // the caption lies under the grid, which uncovers it when it shrinks
    LblRef = platform::named<QLabel>(this, "LblRef");
    LblRef->setGeometry(kMargin, kGridTop + CurrencyEditor::kShortGridHeight + 16, kGridWidth, kRowHeight);
    LblRef->setAlignment(Qt::AlignCenter);

    CmbCur = platform::named<QComboBox>(this, "CmbCur");
    CmbCur->setEditable(false);
    CmbCur->setGeometry(kMargin, kInputTop, 80, kRowHeight);

    EdtNam = platform::named<QLineEdit>(this, "EdtNam");
    EdtNam->setMaxLength(3);
    EdtNam->setGeometry(kMargin + 88, kInputTop, 56, kRowHeight);
    LblNam = platform::named<QLabel>(this, "LblNam");
    LblNam->setGeometry(kMargin + 88, kMargin, 60, kLabelHeight);
    LblNam->setBuddy(EdtNam);
    EdtNam->installEventFilter(this);

    EdtDec = platform::named<QLineEdit>(this, "EdtDec");
    EdtDec->setMaxLength(1);
    EdtDec->setGeometry(kMargin + 152, kInputTop, 28, kRowHeight);
    LblDec = platform::named<QLabel>(this, "LblDec");
    LblDec->setGeometry(kMargin + 152, kMargin, 80, kLabelHeight);
    LblDec->setBuddy(EdtDec);
    EdtDec->installEventFilter(this);

    BtnDel = platform::named<QPushButton>(this, "BtnDel");
    BtnDel->setGeometry(kMargin + 188, kInputTop, 88, kRowHeight);
    BtnDel->setAutoDefault(false);
}

void TFrmCur::buildRateGrid()
{
    dbgRat = platform::named<platform::DbGrid>(this, "dbgRat");
    dbgRat->setDialogs(&dialogs_);
    dbgRat->setGeometry(kMargin, kGridTop, kGridWidth, CurrencyEditor::kGridHeight);
    dbgRat->installEventFilter(this);
    dbgRat->viewport()->installEventFilter(this);
}

void TFrmCur::buildButtons()
{
    BtnOK1 = platform::named<QPushButton>(this, "BtnOK1");
    BtnOK1->setGeometry(kMargin + kGridWidth - 2 * 88 - 6, kButtonTop, 88, 28);
    BtnOK1->setAutoDefault(false);
    BtnEsc = platform::named<QPushButton>(this, "BtnEsc");
    BtnEsc->setGeometry(kMargin + kGridWidth - 88, kButtonTop, 88, 28);
    BtnEsc->setAutoDefault(false);
}

void TFrmCur::connectControls()
{
    connect(CmbCur, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (refreshing_ || index < 0)
            return;
        {
            Busy busy(busy_);
            editor_.selectCurrency(CmbCur->itemText(index));
        }
        refresh();
    });
    connect(EdtNam, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = engine::upperText(text);
        if (upper != text) {
            const int cursor = EdtNam->cursorPosition();
            EdtNam->setText(upper);
            EdtNam->setCursorPosition(cursor);
        }
    });
    connect(EdtNam, &QLineEdit::returnPressed, this, [this] { nameLeft(); });
    connect(EdtDec, &QLineEdit::returnPressed, this, [this] { decimalsLeft(); });
    connect(BtnDel, &QPushButton::clicked, this, [this] {
        {
            Busy busy(busy_);
            editor_.deleteCurrency();
        }
        refresh();
    });
    connect(BtnOK1, &QPushButton::clicked, this, [this] {
        {
            Busy busy(busy_);
            editor_.confirm();
        }
        accept();
    });
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCur::~TFrmCur()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmCur::retranslate()
{
    setWindowTitle(kyo::tr("Currencies and Rates"));
    BtnDel->setText(kyo::tr("&Delete"));
    BtnOK1->setText(kyo::trHelper("OK"));
    BtnEsc->setText(kyo::trHelper("Cancel"));
    LblRef->setText(kyo::tr("Reference Currency"));
    LblNam->setText(kyo::tr("Code"));
    LblDec->setText(kyo::tr("Decimals"));
}

void TFrmCur::makeGrid()
{
    const store::FieldFormat* rate = store::findFieldFormat(QStringLiteral("TblCur"), QStringLiteral("CURRAT"));
    const QString shortFormat = dm_.appState().dateFormats.shortFormat;
    std::vector<platform::GridColumn> columns(2);
    columns[0].field = QStringLiteral("CURDAT");
    columns[0].title = kyo::tr("Date");
    columns[0].displayFormat = shortFormat;
    columns[0].editFormat = editDateFormat(shortFormat);
    columns[0].width = 110;
    columns[1].field = QStringLiteral("CURRAT");
    // The title names the reference currency once the window holds the table.
    columns[1].title = editor_.view().rateTitle.isEmpty() ? kyo::tr("Rate") : editor_.view().rateTitle;
    columns[1].displayFormat = rate ? rate->displayFormat : QString();
    columns[1].editFormat = rate ? rate->editFormat : QString();
    columns[1].width = 140;
    dbgRat->setTableModel(nullptr);
    model_ = std::make_unique<platform::TableModel>(dm_.dsCur, std::move(columns));
    dbgRat->setTableModel(model_.get());
}

void TFrmCur::start(CurrencyEditor::Mode mode)
{
    retranslate();
    platform::setHelpContext(
        this, mode == CurrencyEditor::Mode::Currencies ? CurrencyEditor::kHelpCurrencies : CurrencyEditor::kHelpRates);
    if (QWidget* main = parentWidget())
        platform::placeOnScreen(this, main->geometry().topLeft() + QPoint(20, 30));
    {
        Busy busy(busy_);
        editor_.activate(mode);
    }
    makeGrid();
    refresh();
    show();
}

void TFrmCur::run(CurrencyEditor::Mode mode)
{
    if (platform::alreadyRunning(this))
        return;
    start(mode);
    exec();
}

void TFrmCur::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (editor_.view().focusName && EdtNam->isEnabled())
        EdtNam->setFocus();
    else
        CmbCur->setFocus();
}

void TFrmCur::refresh()
{
    const CurrencyEditor::View& v = editor_.view();
    refreshing_ = true;
    CmbCur->clear();
    CmbCur->addItems(v.items);
    CmbCur->setCurrentIndex(v.selected);
    refreshing_ = false;
    const bool filled = editor_.filled();
    CmbCur->setEnabled(filled);
    EdtNam->setText(v.name);
    EdtNam->setEnabled(filled && v.nameEnabled);
    EdtDec->setText(v.decimals);
    EdtDec->setEnabled(filled);
    BtnDel->setVisible(filled && v.deleteVisible);
    dbgRat->setEnabled(filled && v.gridEnabled);
    dbgRat->resize(dbgRat->width(), v.gridHeight);
    if (model_)
        model_->reload();
    if (filled && v.focusName && EdtNam->isEnabled() && isVisible())
        EdtNam->setFocus();
}

void TFrmCur::nameLeft()
{
    if (busy_ > 0 || !editor_.filled())
        return;
    {
        Busy busy(busy_);
        editor_.leaveName(EdtNam->text());
    }
    refresh();
}

void TFrmCur::decimalsLeft()
{
    if (busy_ > 0 || !editor_.filled())
        return;
    {
        Busy busy(busy_);
        editor_.leaveDecimals(EdtDec->text());
    }
    refresh();
}

bool TFrmCur::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == EdtNam)
            nameLeft();
        else if (watched == EdtDec)
            decimalsLeft();
    }
    if (watched == dbgRat && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Insert, and Down on the last row, begin a new rate after the last
        const bool lastRow = model_ && model_->currentRow() == model_->rowCount() - 1
            && dm_.TblCur.state() == engine::Dataset::State::Browse;
        const bool down = key->key() == Qt::Key_Down && lastRow;
        if ((key->key() == Qt::Key_Insert || down) && key->modifiers() == Qt::NoModifier) {
            {
                Busy busy(busy_);
                editor_.insertRateRow();
            }
            if (model_)
                model_->reload();
            dbgRat->focusColumn(0);
            return true;
        }
    }
    if (watched == dbgRat->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0 && dbgRat->isEnabled()) {
            {
                Busy busy(busy_);
                editor_.moveRateRow(delta < 0 ? 1 : -1);
            }
            if (model_)
                model_->reload();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmCur::done(int result)
{
    // the field being left still runs its exit before the window closes
    if (EdtNam->hasFocus())
        nameLeft();
    else if (EdtDec->hasFocus())
        decimalsLeft();
    bool closes = false;
    {
        Busy busy(busy_);
        closes = editor_.mayClose();
    }
    if (!closes) {
        refresh();
        return;
    }
    dbgRat->setTableModel(nullptr);
    model_.reset();
    QDialog::done(result);
}

} // namespace kyo::currency
