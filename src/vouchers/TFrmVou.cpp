#include "vouchers/TFrmVou.h"
#include "platform/ModalGuard.h"
#include "core/HelpContexts.h"
#include "core/EngineMessages.h"
#include "engine/TextCase.h"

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
#include "platform/WindowPlacement.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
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
    LblCom = new QLabel(this);
    LblCom->setObjectName(QStringLiteral("LblCom"));
    LblDat = new QLabel(this);
    LblDat->setObjectName(QStringLiteral("LblDat"));
    auto* head = new QHBoxLayout;
    head->addWidget(LblCom);
    head->addStretch();
    head->addWidget(LblDat);
    layout.addLayout(head);
}

void TFrmVou::buildTopPanel(QVBoxLayout& layout)
{
    PnlTop = new QWidget(this);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    auto* top = new QGridLayout(PnlTop);
    FVNum = lineEdit(PnlTop, "FVNum", 0);
    FVNum->setEnabled(false);
    FVDat = lineEdit(PnlTop, "FVDat", Tag::VoucherDate);
    CmbDat = new QDateEdit(PnlTop);
    CmbDat->setObjectName(QStringLiteral("CmbDat"));
    CmbDat->setCalendarPopup(true);
    CmbDat->setFocusPolicy(Qt::ClickFocus);
    FVVal = lineEdit(PnlTop, "FVVal", Tag::ValueDate);
    CmbDtV = new QDateEdit(PnlTop);
    CmbDtV->setObjectName(QStringLiteral("CmbDtV"));
    CmbDtV->setCalendarPopup(true);
    CmbDtV->setFocusPolicy(Qt::ClickFocus);
    // an empty value date shows an empty picker, which opens on the voucher date
    CmbDtV->setMinimumDate(QDate(1900, 1, 1));
    CmbDtV->setSpecialValueText(QStringLiteral(" "));
    CmbDtV->setDate(CmbDtV->minimumDate());
    CmbDtV->calendarWidget()->installEventFilter(this);
    FVCur = new QComboBox(PnlTop);
    FVCur->setObjectName(QStringLiteral("FVCur"));
    FVCur->setEditable(true);
    FVCur->setProperty(kTag, Tag::Currency);
    FVAmt = lineEdit(PnlTop, "FVAmt", Tag::Amount);
    FVWho = new QComboBox(PnlTop);
    FVWho->setObjectName(QStringLiteral("FVWho"));
    FVWho->setEditable(true);
    FVWho->setProperty(kTag, Tag::Payer);
    FvDes = new QComboBox(PnlTop);
    FvDes->setObjectName(QStringLiteral("FvDes"));
    FvDes->setEditable(true);
    FvDes->setProperty(kTag, Tag::Description);
    for (QComboBox* list : {FVWho, FvDes}) {
        list->view()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // the two-letter code lookup decides what a typed text stands for;
        // an inline completion would turn "OF" into "OFfice supplies"
        list->setCompleter(nullptr);
        list->setInsertPolicy(QComboBox::NoInsert);
    }
    FVUsr = lineEdit(PnlTop, "FVUsr", 0);
    FVUsr->setEnabled(false);
    FVRfd = lineEdit(PnlTop, "FVRfd", Tag::ReferenceDebit);
    FVRfc = lineEdit(PnlTop, "FVRfc", Tag::ReferenceCredit);
    int row = 0;
    const auto addRow = [&](const char* label, QWidget* a, QWidget* b = nullptr) {
        top->addWidget(translated(new QLabel(PnlTop), {label}), row, 0);
        top->addWidget(a, row, 1);
        if (b)
            top->addWidget(b, row, 2);
        ++row;
    };
    addRow(N_("Voucher No. "), FVNum);
    addRow(N_("Voucher date"), FVDat, CmbDat);
    addRow(N_("Value date"), FVVal, CmbDtV);
    addRow(N_("Amount"), FVAmt, FVCur);
    addRow(N_("Payer/Payee"), FVWho);
    addRow(N_("Description"), FvDes);
    addRow(N_("User"), FVUsr);
    addRow(N_("Reference"), FVRfd, FVRfc);
    layout.addWidget(PnlTop);
}

void TFrmVou::buildAccountPanel(QVBoxLayout& layout)
{
    PnlAcc = new QWidget(this);
    PnlAcc->setObjectName(QStringLiteral("PnlAcc"));
    auto* acc = new QGridLayout(PnlAcc);
    acc->addWidget(translated(new QLabel(PnlAcc), {N_("From"), N_(" . . .")}), 0, 1);
    acc->addWidget(translated(new QLabel(PnlAcc), {N_("To"), N_(" . . .")}), 0, 3);
    for (int n = 0; n < 5; ++n) {
        seriesLabels_[static_cast<size_t>(n)] = new QLabel(PnlAcc);
        seriesLabels_[static_cast<size_t>(n)]->setObjectName(QStringLiteral("LblUsr%1").arg(n));
        acc->addWidget(seriesLabels_[static_cast<size_t>(n)], n + 1, 0);
        for (int side = 0; side < 2; ++side) {
            const int i = 2 * n + side;
            auto* edit = new QLineEdit(PnlAcc);
            edit->setObjectName(accountName("FVA", i));
            edit->setProperty(kTag, Tag::FirstAccount + i);
            edit->setMaxLength(6);
            // wide enough for a whole code: a narrow column scrolls it and shows only its tail
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW")) + 12);
            accountEdits_[static_cast<size_t>(i)] = edit;
            auto* lookup = new QComboBox(PnlAcc);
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
        comments_[static_cast<size_t>(c)] = lineEdit(PnlAcc, c == 0 ? "EdtCm1" : c == 1 ? "EdtCm2" : "EdtCm3",
            Tag::FirstComment + c, kCommentWidth);
        if (c == 0)
            acc->addWidget(translated(new QLabel(PnlAcc), {N_("Comment")}), 6 + c, 0);
        acc->addWidget(comments_[static_cast<size_t>(c)], 6 + c, 1, 1, 4);
    }
    layout.addWidget(PnlAcc);
}

void TFrmVou::buildSavePanel(QVBoxLayout& layout)
{
    PnlSav = new QWidget(this);
    PnlSav->setObjectName(QStringLiteral("PnlSav"));
    auto* sav = new QHBoxLayout(PnlSav);
    RdgPrV = translated(new QGroupBox(PnlSav), {N_("Print Voucher")});
    RdgPrV->setObjectName(QStringLiteral("RdgPrV"));
    auto* prv = new QVBoxLayout(RdgPrV);
    const char* printNames[] = {N_("No&w"), N_("&Later"), N_("Ne&ver")};
    for (int i = 0; i < 3; ++i) {
        printChoices_[static_cast<size_t>(i)] = translated(new QRadioButton(RdgPrV), {printNames[i]});
        prv->addWidget(printChoices_[static_cast<size_t>(i)]);
        connect(printChoices_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !filling_)
                entry_.setPrintChoice(static_cast<PrintChoice>(i));
        });
    }
    RdgNxt = translated(new QGroupBox(PnlSav), {N_("Next Action")});
    RdgNxt->setObjectName(QStringLiteral("RdgNxt"));
    auto* nxt = new QVBoxLayout(RdgNxt);
    const char* nextNames[] = {N_("New Vo&ucher"), N_("Co&py Voucher"), N_("Ex&it")};
    for (int i = 0; i < 3; ++i) {
        nextActions_[static_cast<size_t>(i)] = translated(new QRadioButton(RdgNxt), {nextNames[i]});
        nxt->addWidget(nextActions_[static_cast<size_t>(i)]);
        connect(nextActions_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !filling_)
                entry_.setNextAction(static_cast<NextAction>(i));
        });
    }
    LblTot = new QLabel(PnlSav);
    LblTot->setObjectName(QStringLiteral("LblTot"));
    // Copy mode shows it; keeping its place keeps the window's size
    QSizePolicy keepPlace = LblTot->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    LblTot->setSizePolicy(keepPlace);
    BtnOK1 = translated(new QPushButton(PnlSav), {N_("&Save")});
    BtnOK1->setObjectName(QStringLiteral("BtnOK1"));
    BtnOK1->setAutoDefault(false);
    BtnEsc = translated(new QPushButton(PnlSav), {N_("Cancel")});
    BtnEsc->setObjectName(QStringLiteral("BtnEsc"));
    BtnEsc->setAutoDefault(false);
    BtnCal = translated(new QPushButton(PnlSav), {N_("C&alculator")});
    BtnCal->setObjectName(QStringLiteral("BtnCal"));
    BtnCal->setAutoDefault(false);
    BtnCal->setFocusPolicy(Qt::ClickFocus);
    sav->addWidget(RdgPrV);
    sav->addWidget(RdgNxt);
    sav->addWidget(LblTot);
    sav->addStretch();
    sav->addWidget(BtnCal);
    sav->addWidget(BtnOK1);
    sav->addWidget(BtnEsc);
    layout.addWidget(PnlSav);
}

void TFrmVou::buildReentryPanel(QVBoxLayout& layout)
{
    PnlAm2 = new QFrame(this);
    PnlAm2->setObjectName(QStringLiteral("PnlAm2"));
    PnlAm2->setAutoFillBackground(true);
    PnlAm2->setStyleSheet(QStringLiteral("#PnlAm2 { background: yellow; }"));
    auto* am2 = new QHBoxLayout(PnlAm2);
    am2->addWidget(translated(new QLabel(PnlAm2), {N_("Please enter amount again")}));
    EdtAm2 = new QLineEdit(PnlAm2);
    EdtAm2->setObjectName(QStringLiteral("EdtAm2"));
    am2->addWidget(EdtAm2);
    // the box stands over the save panel's free corner, above its buttons,
    // and takes no room of its own: the window keeps its size while it shows
    (void)layout;
    PnlAm2->hide();
}

void TFrmVou::placeReentry()
{
    const QPoint panel = PnlSav->mapTo(this, QPoint(0, 0));
    const int left = RdgNxt->mapTo(this, QPoint(RdgNxt->width(), 0)).x() + 12;
    const int right = panel.x() + PnlSav->width() - 6;
    const int height = PnlAm2->sizeHint().height();
    const int top = std::max(panel.y() + 2, BtnOK1->mapTo(this, QPoint(0, 0)).y() - height - 8);
    PnlAm2->setGeometry(left, top, std::max(PnlAm2->sizeHint().width(), right - left), height);
}

void TFrmVou::buildStatusLine(QVBoxLayout& layout)
{
    LblSta = new QLabel(this);
    LblSta->setObjectName(QStringLiteral("LblSta"));
    LblSta->setAutoFillBackground(true);
    LblSta->setMinimumHeight(22);
    // the text keeps clear of the coloured bar's edge
    LblSta->setIndent(6);
    // a long message (a PDF's path) is cut, never widens the window
    LblSta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout.addWidget(LblSta);
}

void TFrmVou::connectEntry()
{
    connect(BtnOK1, &QPushButton::clicked, this, &TFrmVou::onSave);
    connect(BtnEsc, &QPushButton::clicked, this, &TFrmVou::reject);
    connect(BtnCal, &QPushButton::clicked, this, [this] {
        if (openCalculator_)
            openCalculator_();
    });
    connect(CmbDat, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (filling_ || !entry_.recordInEntry())
            return;
        entry_.setValue(VOUDAT, engine::Value(d));
        refresh();
        FVDat->setFocus();
    });
    connect(CmbDtV, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (filling_ || !entry_.recordInEntry())
            return;
        entry_.setValue(VOUVAL, engine::Value(d));
        refresh();
        FVVal->setFocus();
    });
}

void TFrmVou::wireEntryInputs()
{
    const QList<QWidget*> inputs {FVDat, FVVal, FVCur, FVAmt, FVWho, FvDes, FVRfd, FVRfc};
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
    setTabOrder(previous, BtnOK1);
    EdtAm2->installEventFilter(this);
    // Form view: these select the find column too
    FVNum->installEventFilter(this);
    FVUsr->installEventFilter(this);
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
    // the pickers' calendars name months and days in the program's language;
    // the rest of the window keeps the locale numbers are read with
    const QLocale language(translation::currentLanguage().toLower());
    for (QDateEdit* picker : { CmbDat, CmbDtV })
        picker->calendarWidget()->setLocale(language);
    // the running total has its room from the start: showing it in Copy mode
    // must not widen the window
    LblTot->setMinimumWidth(
        LblTot->fontMetrics().horizontalAdvance(kyo::tr(N_("Running total: ")) + QStringLiteral("999,999,999.99")));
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
        LblDat->setText(app::formatDate(app_.today, app_.dateFormats.longFormat).trimmed());
        refresh();
    }
    BtnBrw->setText(browsing() && entry_.mode() == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
    if (browsing())
        refreshVoucherStatus();
    else
        BtnEdt->setText(kyo::tr(N_("&Edit")));
}

QWidget* TFrmVou::inputOfTag(int tag) const
{
    switch (tag) {
    case Tag::VoucherDate:
        return FVDat;
    case Tag::ValueDate:
        return FVVal;
    case Tag::Currency:
        return FVCur;
    case Tag::Amount:
        return FVAmt;
    case Tag::Payer:
        return FVWho;
    case Tag::Description:
        return FvDes;
    case Tag::ReferenceDebit:
        return FVRfd;
    case Tag::ReferenceCredit:
        return FVRfc;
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
    return editing ? app::formatDate(v.toDate(), app_.dateFormats.shortFormat)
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
    if (platform::alreadyRunning(this))
        return QDialog::Rejected;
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
    platform::setHelpContext(this, mode >= static_cast<int>(Mode::Form) ? app::help::kVoucherBrowse : app::help::kVoucherEntry);
    if (parentWidget())
        platform::placeOnScreen(this, parentWidget()->geometry().topLeft() + QPoint(20, 0));
    LblCom->setText(app_.companyName);
    LblDat->setText(app::formatDate(app_.today, app_.dateFormats.longFormat).trimmed());
    filling_ = true;
    FVCur->clear();
    FVCur->addItems(entry_.currencyCodes());
    FVWho->clear();
    FVWho->addItems(entry_.payerItems());
    FvDes->clear();
    FvDes->addItems(entry_.descriptionItems());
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
    FVDat->setFocus();
    entry_.suspendEntry(false);
    applyFocus(entry_.enterField(Tag::VoucherDate));
    refreshStatus();
}

void TFrmVou::refresh()
{
    filling_ = true;
    const ModeLayout layout = layoutOf(entry_.layoutMode());
    PnlTop->setVisible(layout.entryPanels);
    PnlAcc->setVisible(layout.entryPanels);
    PnlSav->setVisible(layout.savePanel);
    CmbDat->setVisible(layout.savePanel);
    CmbDtV->setVisible(layout.savePanel);
    PnlCmd->setVisible(layout.browseCommands);
    DbgVou->setVisible(layout.grid);
    DBNavVou->setVisible(layout.navigator);
    FVNum->setEnabled(layout.navigator);
    FVUsr->setEnabled(layout.navigator);
    RdgNxt->setVisible(layout.nextAction);
    LblTot->setVisible(layout.runningTotal);
    LblTot->setText(kyo::tr(N_("Running total: ")) + platform::formatNumber(entry_.runningTotal(), entry_.amountDisplayFormat()));
    FVNum->setText(shownText(VOUNUM));
    const bool typing = !browsing();
    FVDat->setText(dateText(shownValue(VOUDAT), typing && FVDat->hasFocus()));
    FVVal->setText(dateText(shownValue(VOUVAL), typing && FVVal->hasFocus()));
    if (!shownValue(VOUDAT).isNull())
        CmbDat->setDate(shownValue(VOUDAT).toDate());
    CmbDtV->setDate(shownValue(VOUVAL).isNull() ? CmbDtV->minimumDate() : shownValue(VOUVAL).toDate());
    FVCur->setEditText(shownText(VOUCUR));
    // browsing shows two decimals: the voucher's currency is not looked up on every move
    FVAmt->setText(browsing() ? platform::formatNumber(shownValue(VOUAMT).toDouble(), QStringLiteral("#,##0.00"))
                               : amountText(FVAmt->hasFocus()));
    FVWho->setEditText(shownText(VOUWHO));
    FvDes->setEditText(shownText(VOUDES));
    FVUsr->setText(shownText(VOUUSR));
    FVRfd->setText(shownText(VOURFD));
    FVRfc->setText(shownText(VOURFC));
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
    QPalette palette = LblSta->palette();
    const StatusColour colour = entry_.statusColour();
    palette.setColor(QPalette::Window,
        colour == StatusColour::Error         ? QColor(Qt::red)
            : colour == StatusColour::Warning ? QColor(Qt::yellow)
                                              : this->palette().color(QPalette::Window));
    LblSta->setPalette(palette);
    LblSta->setText(entry_.statusText());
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
        entry_.setValue(VOUDAT, engine::Value(parseDate(FVDat->text())));
        break;
    case Tag::ValueDate:
        entry_.setValue(VOUVAL, engine::Value(parseDate(FVVal->text())));
        break;
    case Tag::Currency:
        entry_.setValue(VOUCUR, engine::Value(engine::upperText(FVCur->currentText().trimmed())));
        break;
    case Tag::Amount:
        entry_.setValue(VOUAMT, engine::Value(platform::parseNumber(FVAmt->text()).value_or(0.0)));
        break;
    case Tag::Payer:
        entry_.setValue(VOUWHO, engine::Value(typedPayer(FVWho->currentText())));
        break;
    case Tag::Description:
        entry_.setValue(VOUDES, engine::Value(typedDescription(FvDes->currentText())));
        break;
    case Tag::ReferenceDebit:
        entry_.setValue(VOURFD, engine::Value(FVRfd->text()));
        break;
    case Tag::ReferenceCredit:
        entry_.setValue(VOURFC, engine::Value(FVRfc->text()));
        break;
    default:
        if (isAccountTag(tag)) {
            QString code = accountEdits_[static_cast<size_t>(tag - Tag::FirstAccount)]->text().trimmed();
            if (entry_.upperCaseCodes(seriesOfTag(tag)))
                code = engine::upperText(code);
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
            if (watched == EdtFnd && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                onFind();
                return true;
            }
        }
        if (watched == DbgVou->viewport() && event->type() == QEvent::Wheel) {
            // one record a turn, away from the user to the prior one
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0)
                moveRecord(delta > 0 ? -1 : 1);
            return true;
        }
        if (event->type() == QEvent::FocusIn && watched != EdtFnd) {
            const QString field = findFieldOfInput(watched->objectName());
            const int index = field.isEmpty() ? -1 : browse_->query().fieldIndex(field);
            if (index >= 0)
                selectFindColumn(index);
            else if (watched == DbgVou && DbgVou->currentIndex().isValid())
                selectFindColumn(DbgVou->currentIndex().column());
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            return false;
    }
    if (watched == EdtAm2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            if (key->key() == Qt::Key_Escape)
                entry_.setReentryAmount(0);
            else
                entry_.setReentryAmount(platform::parseNumber(EdtAm2->text()).value_or(0.0));
            onSave();
            return true;
        }
        return false;
    }
    if (watched == CmbDtV->calendarWidget() && event->type() == QEvent::Show && entry_.value(VOUVAL).isNull()
        && !entry_.value(VOUDAT).isNull()) {
        const QDate day = entry_.value(VOUDAT).toDate();
        CmbDtV->calendarWidget()->setCurrentPage(day.year(), day.month());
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
            FVAmt->setText(amountText(true));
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
    if (on) {
        placeReentry();
        PnlAm2->raise();
    }
    PnlAm2->setVisible(on);
    PnlTop->setEnabled(!on);
    PnlAcc->setEnabled(!on);
    PnlSav->setEnabled(!on);
    if (on) {
        EdtAm2->clear();
        EdtAm2->setFocus();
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
    DbgVou->setModel(gridModel_);
    if (gridModel_)
        connect(DbgVou->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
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
        connect(DbgVou->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) {
                // entering a grid column makes it the find column
                if (!filling_ && current.isValid() && browsing())
                    selectFindColumn(current.column());
            });
}

void TFrmVou::buildGrid(QVBoxLayout& layout)
{
    DbgVou = new QTableView(this);
    DbgVou->setObjectName(QStringLiteral("DbgVou"));
    DbgVou->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbgVou->setSelectionMode(QAbstractItemView::SingleSelection);
    DbgVou->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbgVou->verticalHeader()->setDefaultSectionSize(DbgVou->fontMetrics().height() + 6);
    DbgVou->verticalHeader()->hide();
    DbgVou->horizontalHeader()->setSectionsClickable(true);
    DbgVou->setMinimumSize(760, 320);
    DbgVou->installEventFilter(this);
    DbgVou->viewport()->installEventFilter(this);
    layout.addWidget(DbgVou);
    DbgVou->hide();
}

void TFrmVou::buildBrowsePanel(QVBoxLayout& layout)
{
    PnlCmd = new QWidget(this);
    PnlCmd->setObjectName(QStringLiteral("PnlCmd"));
    auto* grid = new QGridLayout(PnlCmd);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, PnlCmd);
        b->setObjectName(QString::fromLatin1(name));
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
    LblFnd = new QLabel(PnlCmd);
    LblFnd->setObjectName(QStringLiteral("LblFnd"));
    LblFnd->setMinimumWidth(90);
    EdtFnd = new QLineEdit(PnlCmd);
    EdtFnd->setObjectName(QStringLiteral("EdtFnd"));
    EdtFnd->installEventFilter(this);
    LblVou = new QLabel(PnlCmd);
    LblVou->setObjectName(QStringLiteral("LblVou"));
    QFont bold = LblVou->font();
    bold.setBold(true);
    LblVou->setFont(bold);

    DBNavVou = new QWidget(PnlCmd);
    DBNavVou->setObjectName(QStringLiteral("DBNavVou"));
    auto* nav = new QHBoxLayout(DBNavVou);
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
        auto* b = new QPushButton(QString::fromLatin1(m.caption), DBNavVou);
        b->setObjectName(QString::fromLatin1(m.name));
        b->setToolTip(kyo::tr(m.hint));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">|")) + 24);
        const int step = m.step;
        connect(b, &QPushButton::clicked, this, [this, step] { moveRecord(step); });
        nav->addWidget(b);
    }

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
    layout.addWidget(PnlCmd);
    PnlCmd->hide();
}

void TFrmVou::connectBrowse()
{
    connect(BtnBrw, &QPushButton::clicked, this, &TFrmVou::onSwitchView);
    connect(BtnFlt, &QPushButton::clicked, this, &TFrmVou::onFilter);
    connect(BtnEdt, &QPushButton::clicked, this, &TFrmVou::onEditOrReprint);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmVou::onDelete);
    connect(BtnFnd, &QPushButton::clicked, this, &TFrmVou::onFind);
    connect(BtnClo, &QPushButton::clicked, this, &TFrmVou::accept);
    connect(DbgVou->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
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
    for (QLineEdit* e : {FVNum, FVDat, FVVal, FVAmt, FVUsr, FVRfd, FVRfc})
        e->setReadOnly(on);
    for (QComboBox* c : {FVCur, FVWho, FvDes})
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
        browse_->setStatusMessage(kyo::tr(N_("Filter not valid")) + QStringLiteral(": ") + platform::engineReason(e.message()));
        browse_->setup(mode == Mode::Table);
    }
    BtnBrw->setText(mode == Mode::Table ? kyo::tr(N_("F&orm")) : kyo::tr(N_("&Table")));
    gridModel_->setDateFormat(app_.dateFormats.mediumFormat);
    gridModel_->setBoldColumn(store::voucherLayout().size() ? browse_->query().fieldIndex(browse_->sortField()) : 0);
    gridModel_->reload();
    if (LblFnd->text().isEmpty() || browse_->findColumn() == 0)
        selectFindColumn(browse_->findColumn());
    refreshBrowse();
    if (mode == Mode::Table) {
        DbgVou->resizeColumnsToContents();
        DbgVou->setFocus();
    } else {
        DBNavVou->findChild<QPushButton*>(QStringLiteral("NavNext"))->setFocus();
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
    const QModelIndex index = gridModel_->index(row, std::max(DbgVou->currentIndex().column(), 0));
    DbgVou->setCurrentIndex(index);
    DbgVou->scrollTo(index);
    filling_ = false;
}

void TFrmVou::refreshVoucherStatus()
{
    const BrowseButtons b = browse_->buttons();
    LblVou->setText(voucherStatusText(browse_->currentState()));
    BtnEdt->setText(b.editAllowed ? kyo::tr(N_("&Edit")) : kyo::tr(N_("&Reprint")));
    BtnEdt->setEnabled(b.editEnabled);
    BtnFnd->setEnabled(b.findEnabled);
    EdtFnd->setEnabled(b.findEnabled);
    BtnDel->setEnabled(b.deleteEnabled);
    const QString message = browse_->statusMessage();
    QPalette palette = LblSta->palette();
    palette.setColor(QPalette::Window, message.isEmpty() ? this->palette().color(QPalette::Window) : QColor(Qt::yellow));
    LblSta->setPalette(palette);
    LblSta->setText(message.isEmpty() ? browse_->statusLine() : message + QStringLiteral("  ") + browse_->statusLine());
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
    LblFnd->setText(gridModel_->headerData(field, Qt::Horizontal).toString());
    EdtFnd->clear();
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
    if (browse_->find(EdtFnd->text()))
        browse_->setStatusMessage({});
    refreshBrowse();
    if (entry_.mode() == Mode::Table)
        DbgVou->setFocus();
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
