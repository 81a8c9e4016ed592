#include "vouchers/VoucherForm.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "engine/TextCase.h"
#include "platform/Named.h"
#include "store/TableLayouts.h"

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
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace kyo::vouchers
{

using namespace store::VoucherField;
using platform::named;

const char* const kVoucherTag = "Tag";

namespace
{

const char* const kTexts = "kyoTexts";

QString joinedText(const QWidget* widget)
{
    QString text;
    for (const QString& id : widget->property(kTexts).toStringList())
        text += kyo::tr(id.toLatin1().constData());
    return text;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int tag, int maxLength = 0)
{
    auto* e = named<QLineEdit>(parent, name);
    e->setProperty(kVoucherTag, tag);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QString accountName(const char* prefix, int index)
{
    return QStringLiteral("%1%2%3").arg(QString::fromLatin1(prefix)).arg(index / 2).arg(index % 2 ? 'C' : 'D');
}

} // namespace

void markTranslated(QWidget* widget, std::initializer_list<const char*> pieces)
{
    QStringList ids;
    for (const char* p : pieces)
        ids << QString::fromLatin1(p);
    widget->setProperty(kTexts, ids);
}

VoucherForm::VoucherForm(VoucherEntry& entry, app::AppState& app, QWidget* parent,
    std::function<void()> openCalculator, const char* objectName)
    : QDialog(parent)
    , entry_(entry)
    , app_(app)
    , openCalculator_(std::move(openCalculator))
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QString::fromLatin1(objectName));
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
    buildHeader();
    buildTopPanel();
    buildAccountPanel();
    buildSavePanel();
    buildReentryPanel();
    connectEntry();
}

VoucherForm::~VoucherForm()
{
    translation::removeLanguageListener(languageListener_);
}

void VoucherForm::finishLayout()
{
    buildStatusLine();
    wireEntryInputs();
    retranslate();
}

void VoucherForm::buildHeader()
{
    LblCom = named<QLabel>(this, "LblCom");
    LblDat = named<QLabel>(this, "LblDat");
    auto* head = new QHBoxLayout;
    head->addWidget(LblCom);
    head->addStretch();
    head->addWidget(LblDat);
    layout_->addLayout(head);
}

void VoucherForm::buildTopPanel()
{
    PnlTop = named<QWidget>(this, "PnlTop");
    auto* top = new QGridLayout(PnlTop);
    FVNum = lineEdit(PnlTop, "FVNum", 0);
    FVNum->setEnabled(false);
    FVDat = lineEdit(PnlTop, "FVDat", Tag::VoucherDate);
    CmbDat = named<QDateEdit>(PnlTop, "CmbDat");
    CmbDat->setCalendarPopup(true);
    CmbDat->setFocusPolicy(Qt::ClickFocus);
    FVVal = lineEdit(PnlTop, "FVVal", Tag::ValueDate);
    CmbDtV = named<QDateEdit>(PnlTop, "CmbDtV");
    CmbDtV->setCalendarPopup(true);
    CmbDtV->setFocusPolicy(Qt::ClickFocus);
    // an empty value date shows an empty picker, which opens on the voucher date
    CmbDtV->setMinimumDate(QDate(1900, 1, 1));
    CmbDtV->setSpecialValueText(QStringLiteral(" "));
    CmbDtV->setDate(CmbDtV->minimumDate());
    CmbDtV->calendarWidget()->installEventFilter(this);
    FVCur = named<QComboBox>(PnlTop, "FVCur");
    FVCur->setEditable(true);
    FVCur->setProperty(kVoucherTag, Tag::Currency);
    FVAmt = lineEdit(PnlTop, "FVAmt", Tag::Amount);
    FVWho = named<QComboBox>(PnlTop, "FVWho");
    FVWho->setEditable(true);
    FVWho->setProperty(kVoucherTag, Tag::Payer);
    FvDes = named<QComboBox>(PnlTop, "FvDes");
    FvDes->setEditable(true);
    FvDes->setProperty(kVoucherTag, Tag::Description);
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
    layout_->addWidget(PnlTop);
}

void VoucherForm::buildAccountPanel()
{
    PnlAcc = named<QWidget>(this, "PnlAcc");
    auto* acc = new QGridLayout(PnlAcc);
    acc->addWidget(translated(new QLabel(PnlAcc), {N_("From"), N_(" . . .")}), 0, 1);
    acc->addWidget(translated(new QLabel(PnlAcc), {N_("To"), N_(" . . .")}), 0, 3);
    for (int n = 0; n < 5; ++n) {
        seriesLabels_[static_cast<size_t>(n)] = named<QLabel>(PnlAcc, QStringLiteral("LblUsr%1").arg(n));
        acc->addWidget(seriesLabels_[static_cast<size_t>(n)], n + 1, 0);
        for (int side = 0; side < 2; ++side) {
            const int i = 2 * n + side;
            auto* edit = named<QLineEdit>(PnlAcc, accountName("FVA", i));
            edit->setProperty(kVoucherTag, Tag::FirstAccount + i);
            edit->setMaxLength(6);
            // wide enough for a whole code: a narrow column scrolls it and shows only its tail
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW")) + 12);
            accountEdits_[static_cast<size_t>(i)] = edit;
            auto* lookup = named<QComboBox>(PnlAcc, accountName("FCA", i));
            lookup->setProperty(kVoucherTag, Tag::FirstAccount + i + Tag::LookupOffset);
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
    const char* commentNames[] = {"EdtCm1", "EdtCm2", "EdtCm3"};
    for (int c = 0; c < Tag::CommentCount; ++c) {
        comments_[static_cast<size_t>(c)] = lineEdit(PnlAcc, commentNames[c], Tag::FirstComment + c, kCommentWidth);
        if (c == 0)
            acc->addWidget(translated(new QLabel(PnlAcc), {N_("Comment")}), 6 + c, 0);
        acc->addWidget(comments_[static_cast<size_t>(c)], 6 + c, 1, 1, 4);
    }
    layout_->addWidget(PnlAcc);
}

void VoucherForm::buildSavePanel()
{
    PnlSav = named<QWidget>(this, "PnlSav");
    auto* sav = new QHBoxLayout(PnlSav);
    RdgPrV = translated(named<QGroupBox>(PnlSav, "RdgPrV"), {N_("Print Voucher")});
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
    RdgNxt = translated(named<QGroupBox>(PnlSav, "RdgNxt"), {N_("Next Action")});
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
    LblTot = named<QLabel>(PnlSav, "LblTot");
    // Copy mode shows it; keeping its place keeps the window's size
    QSizePolicy keepPlace = LblTot->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    LblTot->setSizePolicy(keepPlace);
    BtnOK1 = translated(named<QPushButton>(PnlSav, "BtnOK1"), {N_("&Save")});
    BtnOK1->setAutoDefault(false);
    BtnEsc = translated(named<QPushButton>(PnlSav, "BtnEsc"), {N_("Cancel")});
    BtnEsc->setAutoDefault(false);
    BtnCal = translated(named<QPushButton>(PnlSav, "BtnCal"), {N_("C&alculator")});
    BtnCal->setAutoDefault(false);
    BtnCal->setFocusPolicy(Qt::ClickFocus);
    sav->addWidget(RdgPrV);
    sav->addWidget(RdgNxt);
    sav->addWidget(LblTot);
    sav->addStretch();
    sav->addWidget(BtnCal);
    sav->addWidget(BtnOK1);
    sav->addWidget(BtnEsc);
    layout_->addWidget(PnlSav);
}

void VoucherForm::buildReentryPanel()
{
    PnlAm2 = named<QFrame>(this, "PnlAm2");
    PnlAm2->setAutoFillBackground(true);
    PnlAm2->setStyleSheet(QStringLiteral("#PnlAm2 { background: yellow; }"));
    auto* am2 = new QHBoxLayout(PnlAm2);
    am2->addWidget(translated(new QLabel(PnlAm2), {N_("Please enter amount again")}));
    EdtAm2 = named<QLineEdit>(PnlAm2, "EdtAm2");
    am2->addWidget(EdtAm2);
    // the box stands over the save panel's free corner, above its buttons,
    // and takes no room of its own in the layout: the window keeps its size while it shows
    PnlAm2->hide();
}

void VoucherForm::placeReentry()
{
    const QPoint panel = PnlSav->mapTo(this, QPoint(0, 0));
    const int left = RdgNxt->mapTo(this, QPoint(RdgNxt->width(), 0)).x() + 12;
    const int right = panel.x() + PnlSav->width() - 6;
    const int height = PnlAm2->sizeHint().height();
    const int top = std::max(panel.y() + 2, BtnOK1->mapTo(this, QPoint(0, 0)).y() - height - 8);
    PnlAm2->setGeometry(left, top, std::max(PnlAm2->sizeHint().width(), right - left), height);
}

void VoucherForm::buildStatusLine()
{
    LblSta = named<QLabel>(this, "LblSta");
    LblSta->setAutoFillBackground(true);
    LblSta->setMinimumHeight(22);
    // the text keeps clear of the coloured bar's edge
    LblSta->setIndent(6);
    // a long message (a PDF's path) is cut, never widens the window
    LblSta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout_->addWidget(LblSta);
}

void VoucherForm::connectEntry()
{
    connect(BtnOK1, &QPushButton::clicked, this, &VoucherForm::onSave);
    connect(BtnEsc, &QPushButton::clicked, this, &VoucherForm::reject);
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

void VoucherForm::wireEntryInputs()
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
}

void VoucherForm::retranslate()
{
    setWindowTitle(kyo::tr(N_("Vouchers")));
    // the pickers' calendars name months and days in the program's language;
    // the rest of the window keeps the locale numbers are read with
    const QLocale language(translation::currentLanguage().toLower());
    for (QDateEdit* picker : {CmbDat, CmbDtV})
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
}

QWidget* VoucherForm::inputOfTag(int tag) const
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

QString VoucherForm::dateText(const engine::Value& v, bool editing) const
{
    if (v.isNull())
        return {};
    return editing ? app::formatDate(v.toDate(), app_.dateFormats.shortFormat)
                   : app::formatDate(v.toDate(), app_.dateFormats.longFormat).trimmed();
}

QString VoucherForm::amountText(bool editing) const
{
    return platform::formatNumber(entry_.value(VOUAMT).toDouble(),
        editing ? entry_.amountEditFormat() : entry_.amountDisplayFormat());
}

QDate VoucherForm::parseDate(const QString& text) const
{
    return app::parseShortDate(text, app_.dateFormats.shortFormat, app_.today);
}

engine::Value VoucherForm::shownValue(int field) const
{
    return entry_.value(field);
}

QString VoucherForm::shownText(int field) const
{
    return entry_.text(field);
}

void VoucherForm::fillLists()
{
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
}

void VoucherForm::startEntry()
{
    setInputsReadOnly(false);
    refresh();
    entry_.suspendEntry(true);
    FVDat->setFocus();
    entry_.suspendEntry(false);
    applyFocus(entry_.enterField(Tag::VoucherDate));
    refreshStatus();
}

void VoucherForm::refresh()
{
    filling_ = true;
    const ModeLayout layout = layoutOf(entry_.layoutMode());
    std::vector<std::pair<QWidget*, bool>> parts {{PnlTop, layout.entryPanels}, {PnlAcc, layout.entryPanels},
        {PnlSav, layout.savePanel}, {CmbDat, layout.savePanel}, {CmbDtV, layout.savePanel}};
    addModeParts(layout, parts);
    // what goes is hidden before what comes is shown: the window never grows
    // for a moment to hold both
    for (const bool shown : {false, true})
        for (const auto& [part, visible] : parts)
            if (visible == shown)
                part->setVisible(visible);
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

void VoucherForm::refreshStatus()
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

void VoucherForm::applyFocus(std::optional<int> tag)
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

void VoucherForm::setInputsReadOnly(bool on)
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

void VoucherForm::commit(int tag)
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

void VoucherForm::onLeave(int tag)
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

void VoucherForm::onEnter(int tag)
{
    if (!entry_.entryOn())
        return;
    const std::optional<int> focus = entry_.enterField(tag);
    refresh();
    refreshStatus();
    applyFocus(focus);
}

bool VoucherForm::eventFilter(QObject* watched, QEvent* event)
{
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
    const int tag = widget->property(kVoucherTag).toInt();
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

void VoucherForm::showReentry(bool on)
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

void VoucherForm::onSave()
{
    if (QWidget* focused = focusWidget()) {
        const int tag = focused->property(kVoucherTag).toInt();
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
        editSaved();
        return;
    }
    if (outcome == VoucherEntry::SaveOutcome::Saved) {
        const std::optional<int> focus = entry_.focusRequest();
        applyFocus(focus ? focus : std::optional<int>(Tag::VoucherDate));
    } else if (outcome == VoucherEntry::SaveOutcome::Refused) {
        applyFocus(entry_.focusRequest());
    }
}

void VoucherForm::reject()
{
    if (entry_.cancel()) {
        entryCancelled();
        return;
    }
    QDialog::reject();
}

void VoucherForm::entryCancelled()
{
    refresh();
    refreshStatus();
}

} // namespace kyo::vouchers
