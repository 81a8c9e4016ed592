#include "vouchers/TFrmVou.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Translation.h"
#include "core/NumberFormat.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "store/TableLayouts.h"
#include "platform/HelpContext.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherGrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace kyo::vouchers
{

using namespace store::VoucherField;

namespace
{

const char* const kTag = "Tag";
// The catalog entries a widget's text is joined from, kept so that the
// window can show it again in another language.
const char* const kTexts = "kyoTexts";

template <typename W>
W* translated(W* widget, std::initializer_list<const char*> pieces)
{
    QStringList ids;
    for (const char* p : pieces)
        ids << QString::fromLatin1(p);
    widget->setProperty(kTexts, ids);
    return widget;
}

QString joinedText(const QWidget* widget)
{
    QString text;
    for (const QString& id : widget->property(kTexts).toStringList())
        text += kyo::tr(id.toLatin1().constData());
    return text;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int tag, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setProperty(kTag, tag);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QString accountName(const char* prefix, int index)
{
    return QStringLiteral("%1%2%3").arg(QString::fromLatin1(prefix)).arg(index / 2).arg(index % 2 ? 'C' : 'D');
}

} // namespace

TFrmVou::TFrmVou(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator)
    : QDialog(parent)
    , entry_(entry)
    , app_(app)
    , openCalculator_(std::move(openCalculator))
{
    setObjectName(QStringLiteral("TFrmVou"));
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
    auto* layout = new QVBoxLayout(this);
    buildHeader(*layout);
    buildTopPanel(*layout);
    buildAccountPanel(*layout);
    buildSavePanel(*layout);
    buildReentryPanel(*layout);
    buildGrid(*layout);
    buildBrowsePanel(*layout);
    buildStatusLine(*layout);
    connectEntry();
    connectBrowse();
    wireEntryInputs();
}

void TFrmVou::buildHeader(QVBoxLayout& layout)
{
    lblCompany_ = new QLabel(this);
    lblCompany_->setObjectName(QStringLiteral("LblCom"));
    lblToday_ = new QLabel(this);
    lblToday_->setObjectName(QStringLiteral("LblDat"));
    auto* head = new QHBoxLayout;
    head->addWidget(lblCompany_);
    head->addStretch();
    head->addWidget(lblToday_);
    layout.addLayout(head);
}

void TFrmVou::buildTopPanel(QVBoxLayout& layout)
{
    pnlTop_ = new QWidget(this);
    pnlTop_->setObjectName(QStringLiteral("PnlTop"));
    auto* top = new QGridLayout(pnlTop_);
    fvNum_ = lineEdit(pnlTop_, "FVNum", 0);
    fvNum_->setEnabled(false);
    fvDat_ = lineEdit(pnlTop_, "FVDat", Tag::VoucherDate);
    cmbDat_ = new QDateEdit(pnlTop_);
    cmbDat_->setObjectName(QStringLiteral("CmbDat"));
    cmbDat_->setCalendarPopup(true);
    cmbDat_->setFocusPolicy(Qt::ClickFocus);
    fvVal_ = lineEdit(pnlTop_, "FVVal", Tag::ValueDate);
    cmbDtV_ = new QDateEdit(pnlTop_);
    cmbDtV_->setObjectName(QStringLiteral("CmbDtV"));
    cmbDtV_->setCalendarPopup(true);
    cmbDtV_->setFocusPolicy(Qt::ClickFocus);
    // an empty value date shows an empty picker, which opens on the voucher date
    cmbDtV_->setMinimumDate(QDate(1900, 1, 1));
    cmbDtV_->setSpecialValueText(QStringLiteral(" "));
    cmbDtV_->setDate(cmbDtV_->minimumDate());
    cmbDtV_->calendarWidget()->installEventFilter(this);
    fvCur_ = new QComboBox(pnlTop_);
    fvCur_->setObjectName(QStringLiteral("FVCur"));
    fvCur_->setEditable(true);
    fvCur_->setProperty(kTag, Tag::Currency);
    fvAmt_ = lineEdit(pnlTop_, "FVAmt", Tag::Amount);
    fvWho_ = new QComboBox(pnlTop_);
    fvWho_->setObjectName(QStringLiteral("FVWho"));
    fvWho_->setEditable(true);
    fvWho_->setProperty(kTag, Tag::Payer);
    fvDes_ = new QComboBox(pnlTop_);
    fvDes_->setObjectName(QStringLiteral("FvDes"));
    fvDes_->setEditable(true);
    fvDes_->setProperty(kTag, Tag::Description);
    for (QComboBox* list : {fvWho_, fvDes_}) {
        list->view()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // the two-letter code lookup decides what a typed text stands for;
        // an inline completion would turn "OF" into "OFfice supplies"
        list->setCompleter(nullptr);
        list->setInsertPolicy(QComboBox::NoInsert);
    }
    fvUsr_ = lineEdit(pnlTop_, "FVUsr", 0);
    fvUsr_->setEnabled(false);
    fvRfd_ = lineEdit(pnlTop_, "FVRfd", Tag::ReferenceDebit);
    fvRfc_ = lineEdit(pnlTop_, "FVRfc", Tag::ReferenceCredit);
    int row = 0;
    const auto addRow = [&](const char* label, QWidget* a, QWidget* b = nullptr) {
        top->addWidget(translated(new QLabel(pnlTop_), {label}), row, 0);
        top->addWidget(a, row, 1);
        if (b)
            top->addWidget(b, row, 2);
        ++row;
    };
    addRow(N_("Voucher No. "), fvNum_);
    addRow(N_("Voucher date"), fvDat_, cmbDat_);
    addRow(N_("Value date"), fvVal_, cmbDtV_);
    addRow(N_("Amount"), fvAmt_, fvCur_);
    addRow(N_("Payer/Payee"), fvWho_);
    addRow(N_("Description"), fvDes_);
    addRow(N_("User"), fvUsr_);
    addRow(N_("Reference"), fvRfd_, fvRfc_);
    layout.addWidget(pnlTop_);
}

void TFrmVou::buildAccountPanel(QVBoxLayout& layout)
{
    pnlAcc_ = new QWidget(this);
    pnlAcc_->setObjectName(QStringLiteral("PnlAcc"));
    auto* acc = new QGridLayout(pnlAcc_);
    acc->addWidget(translated(new QLabel(pnlAcc_), {N_("From"), N_(" . . .")}), 0, 1);
    acc->addWidget(translated(new QLabel(pnlAcc_), {N_("To"), N_(" . . .")}), 0, 3);
    for (int n = 0; n < 5; ++n) {
        seriesLabels_[static_cast<size_t>(n)] = new QLabel(pnlAcc_);
        seriesLabels_[static_cast<size_t>(n)]->setObjectName(QStringLiteral("LblUsr%1").arg(n));
        acc->addWidget(seriesLabels_[static_cast<size_t>(n)], n + 1, 0);
        for (int side = 0; side < 2; ++side) {
            const int i = 2 * n + side;
            auto* edit = new QLineEdit(pnlAcc_);
            edit->setObjectName(accountName("FVA", i));
            edit->setProperty(kTag, Tag::FirstAccount + i);
            edit->setMaxLength(6);
            // wide enough for a whole code: a narrow column scrolls it and shows only its tail
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW")) + 12);
            accountEdits_[static_cast<size_t>(i)] = edit;
            auto* lookup = new QComboBox(pnlAcc_);
            lookup->setObjectName(accountName("FCA", i));
            lookup->setProperty(kTag, Tag::FirstAccount + i + Tag::LookupOffset);
            lookup->setFocusPolicy(Qt::ClickFocus);
            lookup->setMinimumContentsLength(18);
            lookups_[static_cast<size_t>(i)] = lookup;
            acc->addWidget(edit, n + 1, 1 + 2 * side);
            acc->addWidget(lookup, n + 1, 2 + 2 * side);
            connect(lookup, &QComboBox::activated, this, [this, i, lookup](int index) {
                if (index < 0 || !entry_.recordInEntry())
                    return;
                entry_.setValue(accountFieldOfTag(Tag::FirstAccount + i), engine::Value(lookup->itemData(index).toString()));
                refresh();
                applyFocus(entry_.nextAccountTag(Tag::FirstAccount + i));
            });
        }
    }
    for (int c = 0; c < Tag::CommentCount; ++c) {
        comments_[static_cast<size_t>(c)] = lineEdit(pnlAcc_, c == 0 ? "EdtCm1" : c == 1 ? "EdtCm2" : "EdtCm3",
            Tag::FirstComment + c, kCommentWidth);
        if (c == 0)
            acc->addWidget(translated(new QLabel(pnlAcc_), {N_("Comment")}), 6 + c, 0);
        acc->addWidget(comments_[static_cast<size_t>(c)], 6 + c, 1, 1, 4);
    }
    layout.addWidget(pnlAcc_);
}

void TFrmVou::buildSavePanel(QVBoxLayout& layout)
{
    pnlSav_ = new QWidget(this);
    pnlSav_->setObjectName(QStringLiteral("PnlSav"));
    auto* sav = new QHBoxLayout(pnlSav_);
    rdgPrV_ = translated(new QGroupBox(pnlSav_), {N_("Print Voucher")});
    rdgPrV_->setObjectName(QStringLiteral("RdgPrV"));
    auto* prv = new QVBoxLayout(rdgPrV_);
    const char* printNames[] = {N_("Now"), N_("Later"), N_("Never")};
    for (int i = 0; i < 3; ++i) {
        printChoices_[static_cast<size_t>(i)] = translated(new QRadioButton(rdgPrV_), {printNames[i]});
        prv->addWidget(printChoices_[static_cast<size_t>(i)]);
        connect(printChoices_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !filling_)
                entry_.setPrintChoice(static_cast<PrintChoice>(i));
        });
    }
    rdgNxt_ = translated(new QGroupBox(pnlSav_), {N_("Next Action")});
    rdgNxt_->setObjectName(QStringLiteral("RdgNxt"));
    auto* nxt = new QVBoxLayout(rdgNxt_);
    const char* nextNames[] = {N_("New Voucher"), N_("Copy Voucher"), N_("Exit")};
    for (int i = 0; i < 3; ++i) {
        nextActions_[static_cast<size_t>(i)] = translated(new QRadioButton(rdgNxt_), {nextNames[i]});
        nxt->addWidget(nextActions_[static_cast<size_t>(i)]);
        connect(nextActions_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !filling_)
                entry_.setNextAction(static_cast<NextAction>(i));
        });
    }
    lblTot_ = new QLabel(pnlSav_);
    lblTot_->setObjectName(QStringLiteral("LblTot"));
    // Copy mode shows it; keeping its place keeps the window's size
    QSizePolicy keepPlace = lblTot_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lblTot_->setSizePolicy(keepPlace);
    btnOK1_ = translated(new QPushButton(pnlSav_), {N_("&Save")});
    btnOK1_->setObjectName(QStringLiteral("BtnOK1"));
    btnOK1_->setAutoDefault(false);
    btnEsc_ = translated(new QPushButton(pnlSav_), {N_("Cancel")});
    btnEsc_->setObjectName(QStringLiteral("BtnEsc"));
    btnEsc_->setAutoDefault(false);
    btnCal_ = translated(new QPushButton(pnlSav_), {N_("Calculator")});
    btnCal_->setObjectName(QStringLiteral("BtnCal"));
    btnCal_->setAutoDefault(false);
    btnCal_->setFocusPolicy(Qt::ClickFocus);
    sav->addWidget(rdgPrV_);
    sav->addWidget(rdgNxt_);
    sav->addWidget(lblTot_);
    sav->addStretch();
    sav->addWidget(btnCal_);
    sav->addWidget(btnOK1_);
    sav->addWidget(btnEsc_);
    layout.addWidget(pnlSav_);
}

void TFrmVou::buildReentryPanel(QVBoxLayout& layout)
{
    pnlAm2_ = new QFrame(this);
    pnlAm2_->setObjectName(QStringLiteral("PnlAm2"));
    pnlAm2_->setAutoFillBackground(true);
    pnlAm2_->setStyleSheet(QStringLiteral("#PnlAm2 { background: yellow; }"));
    auto* am2 = new QHBoxLayout(pnlAm2_);
    am2->addWidget(translated(new QLabel(pnlAm2_), {N_("Please enter amount again")}));
    edtAm2_ = new QLineEdit(pnlAm2_);
    edtAm2_->setObjectName(QStringLiteral("EdtAm2"));
    am2->addWidget(edtAm2_);
    layout.addWidget(pnlAm2_);
    pnlAm2_->hide();
}

void TFrmVou::buildStatusLine(QVBoxLayout& layout)
{
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LblSta"));
    status_->setAutoFillBackground(true);
    status_->setMinimumHeight(22);
    // a long message (a PDF's path) is cut, never widens the window
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout.addWidget(status_);
}

void TFrmVou::connectEntry()
{
    connect(btnOK1_, &QPushButton::clicked, this, &TFrmVou::onSave);
    connect(btnEsc_, &QPushButton::clicked, this, &TFrmVou::reject);
    connect(btnCal_, &QPushButton::clicked, this, [this] {
        if (openCalculator_)
            openCalculator_();
    });
    connect(cmbDat_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (filling_ || !entry_.recordInEntry())
            return;
        entry_.setValue(VOUDAT, engine::Value(d));
        refresh();
        fvDat_->setFocus();
    });
    connect(cmbDtV_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (filling_ || !entry_.recordInEntry())
            return;
        entry_.setValue(VOUVAL, engine::Value(d));
        refresh();
        fvVal_->setFocus();
    });
}

void TFrmVou::wireEntryInputs()
{
    const QList<QWidget*> inputs {fvDat_, fvVal_, fvCur_, fvAmt_, fvWho_, fvDes_, fvRfd_, fvRfc_};
    QWidget* previous = nullptr;
    for (QWidget* w : inputs) {
        w->installEventFilter(this);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    for (QLineEdit* e : accountEdits_) {
        e->installEventFilter(this);
        setTabOrder(previous, e);
        previous = e;
    }
    for (QLineEdit* e : comments_) {
        e->installEventFilter(this);
        setTabOrder(previous, e);
        previous = e;
    }
    setTabOrder(previous, btnOK1_);
    edtAm2_->installEventFilter(this);
    // Form view: these select the find column too
    fvNum_->installEventFilter(this);
    fvUsr_->installEventFilter(this);
    for (QComboBox* lookup : lookups_)
        lookup->installEventFilter(this);
    for (QRadioButton* choice : printChoices_)
        choice->installEventFilter(this);
    for (QRadioButton* choice : nextActions_)
        choice->installEventFilter(this);
    retranslate();
}

TFrmVou::~TFrmVou()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmVou::retranslate()
{
    setWindowTitle(kyo::tr(N_("Vouchers")));
    // the running total has its room from the start: showing it in Copy mode
    // must not widen the window
    lblTot_->setMinimumWidth(
        lblTot_->fontMetrics().horizontalAdvance(kyo::tr(N_("Running total: ")) + QStringLiteral("999,999,999.99")));
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->property(kTexts).isValid())
            continue;
        const QString text = joinedText(w);
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(text);
    }
    if (entry_.recordInEntry()) {
        lblToday_->setText(app::formatDate(app_.today, app_.dateFormats.longFormat).trimmed());
        refresh();
    }
    if (browsing()) {
        btnBrw_->setText(entry_.mode() == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
        refreshVoucherStatus();
    }
}

QWidget* TFrmVou::inputOfTag(int tag) const
{
    switch (tag) {
    case Tag::VoucherDate:
        return fvDat_;
    case Tag::ValueDate:
        return fvVal_;
    case Tag::Currency:
        return fvCur_;
    case Tag::Amount:
        return fvAmt_;
    case Tag::Payer:
        return fvWho_;
    case Tag::Description:
        return fvDes_;
    case Tag::ReferenceDebit:
        return fvRfd_;
    case Tag::ReferenceCredit:
        return fvRfc_;
    default:
        break;
    }
    if (isAccountTag(tag))
        return accountEdits_[static_cast<size_t>(tag - Tag::FirstAccount)];
    if (tag >= Tag::FirstComment && tag < Tag::FirstComment + Tag::CommentCount)
        return comments_[static_cast<size_t>(tag - Tag::FirstComment)];
    return nullptr;
}

QString TFrmVou::dateText(const engine::Value& v, bool editing) const
{
    if (v.isNull())
        return {};
    return editing ? v.toDate().toString(app_.dateFormats.shortFormat)
                   : app::formatDate(v.toDate(), app_.dateFormats.longFormat).trimmed();
}

QString TFrmVou::amountText(bool editing) const
{
    return platform::formatNumber(entry_.value(VOUAMT).toDouble(),
        editing ? entry_.amountEditFormat() : entry_.amountDisplayFormat());
}

QDate TFrmVou::parseDate(const QString& text) const
{
    return app::parseShortDate(text, app_.dateFormats.shortFormat, app_.today);
}

int TFrmVou::showMode(int mode)
{
    prepare(mode);
    const int result = exec();
    if (browse_)
        browse_->close();
    entry_.close();
    return result;
}

void TFrmVou::prepare(int mode)
{
    entry_.open(static_cast<Mode>(mode));
    platform::setHelpContext(this, mode >= static_cast<int>(Mode::Form) ? 104 : 103);
    if (parentWidget())
        move(parentWidget()->geometry().topLeft() + QPoint(20, 0));
    lblCompany_->setText(app_.companyName);
    lblToday_->setText(app::formatDate(app_.today, app_.dateFormats.longFormat).trimmed());
    filling_ = true;
    fvCur_->clear();
    fvCur_->addItems(entry_.currencyCodes());
    fvWho_->clear();
    fvWho_->addItems(entry_.payerItems());
    fvDes_->clear();
    fvDes_->addItems(entry_.descriptionItems());
    for (int i = 0; i < 10; ++i) {
        QComboBox* lookup = lookups_[static_cast<size_t>(i)];
        lookup->clear();
        // the lookup lists hold the accounts of their series (TDM2's QryAcN)
        const auto& query = entry_.accountList(i / 2);
        for (const auto& [code, description] : query)
            lookup->addItem(description, code);
    }
    for (int n = 0; n < 5; ++n) {
        const bool shown = entry_.seriesShown(n);
        seriesLabels_[static_cast<size_t>(n)]->setText(entry_.seriesName(n));
        seriesLabels_[static_cast<size_t>(n)]->setVisible(shown);
        for (int side = 0; side < 2; ++side) {
            accountEdits_[static_cast<size_t>(2 * n + side)]->setVisible(shown);
            lookups_[static_cast<size_t>(2 * n + side)]->setVisible(shown);
        }
    }
    for (int i = 0; i < 3; ++i)
        printChoices_[static_cast<size_t>(i)]->setEnabled(entry_.printChoiceEnabled(static_cast<PrintChoice>(i)));
    filling_ = false;
    showReentry(false);
    if (mode >= static_cast<int>(Mode::Form) && browse_) {
        // the main window's view commands: Form view, on the archive for mode 6
        openedOnArchive_ = mode == static_cast<int>(Mode::Table);
        browse_->reset(openedOnArchive_ ? TableChoice::Archive : TableChoice::Current);
        gridModel_->setTitles(browse_->columnTitles());
        setupBrowse(Mode::Form);
        return;
    }
    setInputsReadOnly(false);
    refresh();
    entry_.suspendEntry(true);
    fvDat_->setFocus();
    entry_.suspendEntry(false);
    applyFocus(entry_.enterField(Tag::VoucherDate));
    refreshStatus();
}

void TFrmVou::refresh()
{
    filling_ = true;
    const ModeLayout layout = layoutOf(entry_.layoutMode());
    pnlTop_->setVisible(layout.entryPanels);
    pnlAcc_->setVisible(layout.entryPanels);
    pnlSav_->setVisible(layout.savePanel);
    cmbDat_->setVisible(layout.savePanel);
    cmbDtV_->setVisible(layout.savePanel);
    pnlCmd_->setVisible(layout.browseCommands);
    dbgVou_->setVisible(layout.grid);
    dbNavVou_->setVisible(layout.navigator);
    fvNum_->setEnabled(layout.navigator);
    fvUsr_->setEnabled(layout.navigator);
    rdgNxt_->setVisible(layout.nextAction);
    lblTot_->setVisible(layout.runningTotal);
    lblTot_->setText(kyo::tr(N_("Running total: ")) + platform::formatNumber(entry_.runningTotal(), entry_.amountDisplayFormat()));
    fvNum_->setText(shownText(VOUNUM));
    const bool typing = !browsing();
    fvDat_->setText(dateText(shownValue(VOUDAT), typing && fvDat_->hasFocus()));
    fvVal_->setText(dateText(shownValue(VOUVAL), typing && fvVal_->hasFocus()));
    if (!shownValue(VOUDAT).isNull())
        cmbDat_->setDate(shownValue(VOUDAT).toDate());
    cmbDtV_->setDate(shownValue(VOUVAL).isNull() ? cmbDtV_->minimumDate() : shownValue(VOUVAL).toDate());
    fvCur_->setEditText(shownText(VOUCUR));
    // browsing shows two decimals: the voucher's currency is not looked up on every move
    fvAmt_->setText(browsing() ? platform::formatNumber(shownValue(VOUAMT).toDouble(), QStringLiteral("#,##0.00"))
                               : amountText(fvAmt_->hasFocus()));
    fvWho_->setEditText(shownText(VOUWHO));
    fvDes_->setEditText(shownText(VOUDES));
    fvUsr_->setText(shownText(VOUUSR));
    fvRfd_->setText(shownText(VOURFD));
    fvRfc_->setText(shownText(VOURFC));
    for (int i = 0; i < 10; ++i) {
        const QString code = shownText(accountFieldOfTag(Tag::FirstAccount + i));
        accountEdits_[static_cast<size_t>(i)]->setText(code);
        QComboBox* lookup = lookups_[static_cast<size_t>(i)];
        lookup->setCurrentIndex(lookup->findData(code));
    }
    for (int c = 0; c < 3; ++c)
        comments_[static_cast<size_t>(c)]->setText(entry_.comment(c));
    printChoices_[static_cast<size_t>(entry_.printChoice())]->setChecked(true);
    nextActions_[static_cast<size_t>(entry_.nextAction())]->setChecked(true);
    filling_ = false;
}

void TFrmVou::refreshStatus()
{
    QPalette palette = status_->palette();
    const StatusColour colour = entry_.statusColour();
    palette.setColor(QPalette::Window,
        colour == StatusColour::Error         ? QColor(Qt::red)
            : colour == StatusColour::Warning ? QColor(Qt::yellow)
                                              : this->palette().color(QPalette::Window));
    status_->setPalette(palette);
    status_->setText(entry_.statusText());
}

void TFrmVou::applyFocus(std::optional<int> tag)
{
    if (!tag)
        return;
    if (QWidget* w = inputOfTag(*tag)) {
        // moving the focus back is no entry into the field
        entry_.suspendEntry(true);
        w->setFocus();
        entry_.suspendEntry(false);
    }
}

void TFrmVou::commit(int tag)
{
    // closing the window after Cancel, "Exit" or a save that returns to Form
    // view moves the focus out of a field whose record is no longer entered
    if (!entry_.recordInEntry())
        return;
    switch (tag) {
    case Tag::VoucherDate:
        entry_.setValue(VOUDAT, engine::Value(parseDate(fvDat_->text())));
        break;
    case Tag::ValueDate:
        entry_.setValue(VOUVAL, engine::Value(parseDate(fvVal_->text())));
        break;
    case Tag::Currency:
        entry_.setValue(VOUCUR, engine::Value(fvCur_->currentText().trimmed().toUpper()));
        break;
    case Tag::Amount:
        entry_.setValue(VOUAMT, engine::Value(platform::parseNumber(fvAmt_->text()).value_or(0.0)));
        break;
    case Tag::Payer:
        entry_.setValue(VOUWHO, engine::Value(typedPayer(fvWho_->currentText())));
        break;
    case Tag::Description:
        entry_.setValue(VOUDES, engine::Value(typedDescription(fvDes_->currentText())));
        break;
    case Tag::ReferenceDebit:
        entry_.setValue(VOURFD, engine::Value(fvRfd_->text()));
        break;
    case Tag::ReferenceCredit:
        entry_.setValue(VOURFC, engine::Value(fvRfc_->text()));
        break;
    default:
        if (isAccountTag(tag)) {
            QString code = accountEdits_[static_cast<size_t>(tag - Tag::FirstAccount)]->text().trimmed();
            if (entry_.upperCaseCodes(seriesOfTag(tag)))
                code = code.toUpper();
            entry_.setValue(accountFieldOfTag(tag), engine::Value(code));
        } else if (tag >= Tag::FirstComment && tag < Tag::FirstComment + Tag::CommentCount) {
            entry_.setComment(tag - Tag::FirstComment, comments_[static_cast<size_t>(tag - Tag::FirstComment)]->text());
        }
    }
}

void TFrmVou::onLeave(int tag)
{
    if (!entry_.recordInEntry())
        return;
    commit(tag);
    if (tag == Tag::VoucherDate)
        entry_.leaveVoucherDate();
    else if (tag == Tag::Payer)
        entry_.leavePayer();
    else if (tag == Tag::Description)
        entry_.leaveDescription();
    else if (tag == Tag::Currency && !entry_.leaveCurrency()) {
        refresh();
        applyFocus(Tag::Currency);
        return;
    }
    refresh();
}

void TFrmVou::onEnter(int tag)
{
    if (!entry_.entryOn())
        return;
    const std::optional<int> focus = entry_.enterField(tag);
    refresh();
    refreshStatus();
    applyFocus(focus);
}

bool TFrmVou::eventFilter(QObject* watched, QEvent* event)
{
    if (browsing()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
                const bool ctrl = key->modifiers() & Qt::ControlModifier;
                moveRecord(key->key() == Qt::Key_PageUp ? (ctrl ? -2 : -1) : (ctrl ? 2 : 1));
                return true;
            }
            if (watched == edtFnd_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                onFind();
                return true;
            }
        }
        if (watched == dbgVou_->viewport() && event->type() == QEvent::Wheel) {
            // one record a turn, away from the user to the prior one
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0)
                moveRecord(delta > 0 ? -1 : 1);
            return true;
        }
        if (event->type() == QEvent::FocusIn && watched != edtFnd_) {
            const QString field = findFieldOfInput(watched->objectName());
            const int index = field.isEmpty() ? -1 : browse_->query().fieldIndex(field);
            if (index >= 0)
                selectFindColumn(index);
            else if (watched == dbgVou_ && dbgVou_->currentIndex().isValid())
                selectFindColumn(dbgVou_->currentIndex().column());
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            return false;
    }
    if (watched == edtAm2_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            if (key->key() == Qt::Key_Escape)
                entry_.setReentryAmount(0);
            else
                entry_.setReentryAmount(platform::parseNumber(edtAm2_->text()).value_or(0.0));
            onSave();
            return true;
        }
        return false;
    }
    if (watched == cmbDtV_->calendarWidget() && event->type() == QEvent::Show && entry_.value(VOUVAL).isNull()
        && !entry_.value(VOUDAT).isNull()) {
        const QDate day = entry_.value(VOUDAT).toDate();
        cmbDtV_->calendarWidget()->setCurrentPage(day.year(), day.month());
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (qobject_cast<QRadioButton*>(widget) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // the save panel's choices move on with Enter like the inputs above them
            focusNextChild();
            return true;
        }
        return false;
    }
    const int tag = widget->property(kTag).toInt();
    if (tag <= 0)
        return false;
    if (event->type() == QEvent::FocusIn && !filling_) {
        // a date is typed in the short format, whether or not entry runs its rules
        if (tag == Tag::VoucherDate || tag == Tag::ValueDate)
            static_cast<QLineEdit*>(widget)->setText(
                dateText(entry_.value(tag == Tag::VoucherDate ? VOUDAT : VOUVAL), true));
        // and the amount in the edit format; the grouped display format returns on leaving
        if (tag == Tag::Amount && entry_.recordInEntry())
            fvAmt_->setText(amountText(true));
        onEnter(tag);
    }
    else if (event->type() == QEvent::FocusOut && !filling_)
        onLeave(tag);
    else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on like Tab in the three panels
            focusNextChild();
            return true;
        }
    }
    return false;
}

void TFrmVou::showReentry(bool on)
{
    // Disabling the panels moves the focus out of the field the save was
    // started from; that is no edit, and committing the field then would put
    // its text back over what the checks stored (a "000000" filled in for an
    // empty account), which the second press no longer checks.
    filling_ = true;
    // the box takes room only while it is shown: the window returns to its size
    if (on && !pnlAm2_->isVisible())
        sizeBeforeReentry_ = size();
    pnlAm2_->setVisible(on);
    if (!on && sizeBeforeReentry_.isValid()) {
        layout()->activate();
        resize(sizeBeforeReentry_);
        sizeBeforeReentry_ = QSize();
    }
    pnlTop_->setEnabled(!on);
    pnlAcc_->setEnabled(!on);
    pnlSav_->setEnabled(!on);
    if (on) {
        edtAm2_->clear();
        edtAm2_->setFocus();
    }
    filling_ = false;
}

void TFrmVou::onSave()
{
    if (QWidget* focused = focusWidget()) {
        const int tag = focused->property(kTag).toInt();
        if (tag > 0)
            commit(tag);
    }
    const VoucherEntry::SaveOutcome outcome = entry_.save();
    if (outcome == VoucherEntry::SaveOutcome::Closed) {
        showReentry(false);
        accept();
        return;
    }
    // the edits show what the checks stored before any focus leaves them
    refresh();
    showReentry(outcome == VoucherEntry::SaveOutcome::ReentryShown);
    refreshStatus();
    if (outcome == VoucherEntry::SaveOutcome::Saved && entry_.mode() == Mode::Form) {
        if (browse_)
            returnToBrowse();
        else
            accept();
        return;
    }
    if (outcome == VoucherEntry::SaveOutcome::Saved) {
        const std::optional<int> focus = entry_.focusRequest();
        applyFocus(focus ? focus : std::optional<int>(Tag::VoucherDate));
    } else if (outcome == VoucherEntry::SaveOutcome::Refused) {
        applyFocus(entry_.focusRequest());
    }
}

void TFrmVou::reject()
{
    if (entry_.cancel()) {
        if (browse_) {
            returnToBrowse();
            return;
        }
        refresh();
        refreshStatus();
        return;
    }
    QDialog::reject();
}

void TFrmVou::setBrowser(VoucherBrowse* browse, filter::FilterEditor editFilter)
{
    browse_ = browse;
    editFilter_ = std::move(editFilter);
    delete gridModel_;
    gridModel_ = browse_ ? new VoucherGridModel(browse_->query(), this) : nullptr;
    dbgVou_->setModel(gridModel_);
    if (gridModel_)
        connect(dbgVou_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (filling_ || !current.isValid() || !browsing())
                    return;
                engine::Query& q = browse_->query();
                if (q.recordNumber() - 1 != current.row()) {
                    q.gotoBookmark(engine::Bookmark {current.row()});
                    browse_->setStatusMessage({});
                    refreshVoucherStatus();
                }
            });
    if (gridModel_)
        connect(dbgVou_->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) {
                // entering a grid column makes it the find column
                if (!filling_ && current.isValid() && browsing())
                    selectFindColumn(current.column());
            });
}

void TFrmVou::buildGrid(QVBoxLayout& layout)
{
    dbgVou_ = new QTableView(this);
    dbgVou_->setObjectName(QStringLiteral("DbgVou"));
    dbgVou_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgVou_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgVou_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgVou_->verticalHeader()->setDefaultSectionSize(dbgVou_->fontMetrics().height() + 6);
    dbgVou_->verticalHeader()->hide();
    dbgVou_->horizontalHeader()->setSectionsClickable(true);
    dbgVou_->setMinimumSize(760, 320);
    dbgVou_->installEventFilter(this);
    dbgVou_->viewport()->installEventFilter(this);
    layout.addWidget(dbgVou_);
    dbgVou_->hide();
}

void TFrmVou::buildBrowsePanel(QVBoxLayout& layout)
{
    pnlCmd_ = new QWidget(this);
    pnlCmd_->setObjectName(QStringLiteral("PnlCmd"));
    auto* grid = new QGridLayout(pnlCmd_);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, pnlCmd_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    // the view and edit buttons change their captions with the voucher; the others follow the language
    btnBrw_ = button("BtnBrw", kyo::tr(N_("&Table")));
    btnFlt_ = translated(button("BtnFlt", kyo::tr(N_("&Filter"))), {N_("&Filter")});
    btnEdt_ = button("BtnEdt", kyo::tr(N_("&Edit")));
    btnDel_ = translated(button("BtnDel", kyo::tr(N_("&Delete..."))), {N_("&Delete...")});
    btnFnd_ = translated(button("BtnFnd", kyo::tr(N_("Fi&nd"))), {N_("Fi&nd")});
    btnClo_ = translated(button("BtnClo", kyo::tr(N_("&Close"))), {N_("&Close")});
    lblFnd_ = new QLabel(pnlCmd_);
    lblFnd_->setObjectName(QStringLiteral("LblFnd"));
    lblFnd_->setMinimumWidth(90);
    edtFnd_ = new QLineEdit(pnlCmd_);
    edtFnd_->setObjectName(QStringLiteral("EdtFnd"));
    edtFnd_->installEventFilter(this);
    lblVou_ = new QLabel(pnlCmd_);
    lblVou_->setObjectName(QStringLiteral("LblVou"));
    QFont bold = lblVou_->font();
    bold.setBold(true);
    lblVou_->setFont(bold);

    dbNavVou_ = new QWidget(pnlCmd_);
    dbNavVou_->setObjectName(QStringLiteral("DBNavVou"));
    auto* nav = new QHBoxLayout(dbNavVou_);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        int step;
    } moves[] = {{"NavFirst", "|<", N_("First voucher"), -2}, {"NavPrior", "<", N_("Prior voucher"), -1},
        {"NavNext", ">", N_("Next voucher"), 1}, {"NavLast", ">|", N_("Last voucher"), 2}};
    for (const auto& m : moves) {
        auto* b = new QPushButton(QString::fromLatin1(m.caption), dbNavVou_);
        b->setObjectName(QString::fromLatin1(m.name));
        b->setToolTip(kyo::tr(m.hint));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">|")) + 24);
        const int step = m.step;
        connect(b, &QPushButton::clicked, this, [this, step] { moveRecord(step); });
        nav->addWidget(b);
    }

    grid->addWidget(dbNavVou_, 0, 0);
    grid->addWidget(lblVou_, 0, 1, 1, 3);
    grid->addWidget(btnBrw_, 1, 0);
    grid->addWidget(btnFlt_, 1, 1);
    grid->addWidget(btnEdt_, 1, 2);
    grid->addWidget(btnDel_, 1, 3);
    grid->addWidget(btnClo_, 1, 5);
    grid->addWidget(lblFnd_, 2, 0);
    grid->addWidget(edtFnd_, 2, 1, 1, 2);
    grid->addWidget(btnFnd_, 2, 3);
    grid->setColumnStretch(4, 1);
    layout.addWidget(pnlCmd_);
    pnlCmd_->hide();
}

void TFrmVou::connectBrowse()
{
    connect(btnBrw_, &QPushButton::clicked, this, &TFrmVou::onSwitchView);
    connect(btnFlt_, &QPushButton::clicked, this, &TFrmVou::onFilter);
    connect(btnEdt_, &QPushButton::clicked, this, &TFrmVou::onEditOrReprint);
    connect(btnDel_, &QPushButton::clicked, this, &TFrmVou::onDelete);
    connect(btnFnd_, &QPushButton::clicked, this, &TFrmVou::onFind);
    connect(btnClo_, &QPushButton::clicked, this, &TFrmVou::accept);
    connect(dbgVou_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!browsing() || entry_.mode() != Mode::Table)
            return;
        // the current voucher stays the current one in the new order
        browse_->takeCurrent();
        browse_->setSortField(store::voucherLayout()[static_cast<size_t>(column)].name);
        setupBrowse(Mode::Table);
    });
}

bool TFrmVou::browsing() const
{
    return browse_ && static_cast<int>(entry_.layoutMode()) >= static_cast<int>(Mode::Form);
}

engine::Value TFrmVou::shownValue(int field) const
{
    if (browsing()) {
        engine::Query& q = browse_->query();
        return q.isOpen() && !q.isEmpty() ? q.value(field) : engine::Value();
    }
    return entry_.value(field);
}

QString TFrmVou::shownText(int field) const
{
    if (!browsing())
        return entry_.text(field);
    QString t = shownValue(field).toString();
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

void TFrmVou::setInputsReadOnly(bool on)
{
    for (QLineEdit* e : {fvNum_, fvDat_, fvVal_, fvAmt_, fvUsr_, fvRfd_, fvRfc_})
        e->setReadOnly(on);
    for (QComboBox* c : {fvCur_, fvWho_, fvDes_})
        if (c->lineEdit())
            c->lineEdit()->setReadOnly(on);
    for (QLineEdit* e : accountEdits_)
        e->setReadOnly(on);
    for (QComboBox* c : lookups_)
        c->setEnabled(!on);
    for (QLineEdit* e : comments_)
        e->setReadOnly(on);
}

void TFrmVou::setupBrowse(Mode mode)
{
    entry_.setMode(mode);
    entry_.setupMode();
    setInputsReadOnly(true);
    try {
        browse_->setup(mode == Mode::Table);
    } catch (const engine::EngineError& e) {
        // a filter the table no longer takes: browse without it
        browse_->setFilter({});
        browse_->setStatusMessage(kyo::tr(N_("Filter not valid")) + QStringLiteral(": ") + e.message());
        browse_->setup(mode == Mode::Table);
    }
    btnBrw_->setText(mode == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
    gridModel_->setDateFormat(app_.dateFormats.mediumFormat);
    gridModel_->setBoldColumn(store::voucherLayout().size() ? browse_->query().fieldIndex(browse_->sortField()) : 0);
    gridModel_->reload();
    if (lblFnd_->text().isEmpty() || browse_->findColumn() == 0)
        selectFindColumn(browse_->findColumn());
    refreshBrowse();
    if (mode == Mode::Table) {
        dbgVou_->resizeColumnsToContents();
        dbgVou_->setFocus();
    } else {
        dbNavVou_->findChild<QPushButton*>(QStringLiteral("NavNext"))->setFocus();
    }
}

void TFrmVou::refreshBrowse()
{
    refresh();
    showCurrentRow();
    refreshVoucherStatus();
}

void TFrmVou::showCurrentRow()
{
    if (!gridModel_ || entry_.mode() != Mode::Table)
        return;
    const int row = gridModel_->currentRow();
    if (row < 0)
        return;
    filling_ = true;
    const QModelIndex index = gridModel_->index(row, std::max(dbgVou_->currentIndex().column(), 0));
    dbgVou_->setCurrentIndex(index);
    dbgVou_->scrollTo(index);
    filling_ = false;
}

void TFrmVou::refreshVoucherStatus()
{
    const BrowseButtons b = browse_->buttons();
    lblVou_->setText(voucherStatusText(browse_->currentState()));
    btnEdt_->setText(b.editAllowed ? kyo::tr(N_("&Edit")) : kyo::tr(N_("&Reprint")));
    btnEdt_->setEnabled(b.editEnabled);
    btnFnd_->setEnabled(b.findEnabled);
    edtFnd_->setEnabled(b.findEnabled);
    btnDel_->setEnabled(b.deleteEnabled);
    const QString message = browse_->statusMessage();
    QPalette palette = status_->palette();
    palette.setColor(QPalette::Window, message.isEmpty() ? this->palette().color(QPalette::Window) : QColor(Qt::yellow));
    status_->setPalette(palette);
    status_->setText(message.isEmpty() ? browse_->statusLine() : message + QStringLiteral("  ") + browse_->statusLine());
}

void TFrmVou::moveRecord(int step)
{
    engine::Query& q = browse_->query();
    if (!q.isOpen())
        return;
    browse_->setStatusMessage({});
    if (step == -2)
        q.first();
    else if (step == 2)
        q.last();
    else if (step == -1)
        q.prior();
    else
        q.next();
    refreshBrowse();
}

void TFrmVou::selectFindColumn(int field)
{
    browse_->setFindColumn(field);
    lblFnd_->setText(gridModel_->headerData(field, Qt::Horizontal).toString());
    edtFnd_->clear();
}

void TFrmVou::onSwitchView()
{
    browse_->takeCurrent();
    browse_->setStatusMessage({});
    setupBrowse(entry_.mode() == Mode::Table ? Mode::Form : Mode::Table);
}

void TFrmVou::onFilter()
{
    if (!editFilter_)
        return;
    browse_->takeCurrent();
    const QString table = app_.projectFolder + tableFileOf(browse_->tableChoice());
    const auto filter = editFilter_({table, browse_->filter()});
    if (!filter)
        return;
    browse_->setFilter(*filter);
    browse_->setStatusMessage({});
    setupBrowse(entry_.mode());
}

void TFrmVou::onEditOrReprint()
{
    browse_->takeCurrent();
    browse_->setStatusMessage({});
    if (!browse_->buttons().editAllowed) {
        browse_->reprintCurrent();
        refreshVoucherStatus();
        return;
    }
    entry_.setVoucherInHand(browse_->voucherInHand());
    entry_.setMode(Mode::Edit);
    entry_.setupMode();
    if (entry_.editRefused()) {
        browse_->setStatusMessage(entry_.statusText());
        setupBrowse(Mode::Form);
        return;
    }
    browse_->close();
    setInputsReadOnly(false);
    refresh();
    refreshStatus();
    applyFocus(Tag::VoucherDate);
}

void TFrmVou::onDelete()
{
    const VoucherBrowse::CancelOutcome outcome = browse_->cancelCurrent();
    if (outcome.cancelled && outcome.revisionWanted) {
        browse_->close();
        entry_.setVoucherInHand(outcome.cancelledNumber);
        entry_.setRevisionSource(outcome.cancellationNumber);
        entry_.setMode(Mode::Revision);
        entry_.setupMode();
        setInputsReadOnly(false);
        refresh();
        refreshStatus();
        applyFocus(Tag::VoucherDate);
        return;
    }
    setupBrowse(entry_.mode());
}

void TFrmVou::onFind()
{
    if (browse_->find(edtFnd_->text()))
        browse_->setStatusMessage({});
    refreshBrowse();
    if (entry_.mode() == Mode::Table)
        dbgVou_->setFocus();
}

void TFrmVou::returnToBrowse()
{
    // Edit and Revision come back to Form view, on the archive when the window was opened on it
    browse_->setTableChoice(openedOnArchive_ ? TableChoice::Archive : TableChoice::Current);
    browse_->setVoucherInHand(entry_.voucherInHand());
    setupBrowse(Mode::Form);
}

void TFrmVou::keyPressEvent(QKeyEvent* event)
{
    if (browsing() && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        moveRecord(event->key() == Qt::Key_PageUp ? (ctrl ? -2 : -1) : (ctrl ? 2 : 1));
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kyo::vouchers
