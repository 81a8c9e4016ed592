#include "reports/TFrmRpt.h"
#include "platform/ModalGuard.h"

#include "core/Translation.h"
#include "platform/DbGrid.h"
#include "platform/HelpContext.h"
#include "platform/Named.h"
#include "platform/TableModel.h"
#include "store/TDM1.h"
#include "platform/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kyo::reports {

using platform::named;

namespace {

void setItems(QComboBox* box, const QStringList& items, int index)
{
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(index);
}

// A field's text changes only when it differs, so the cursor stays where the user typed.
void setEditText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

void showAll(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* w : widgets)
        w->setVisible(on);
}

} // namespace

TFrmRpt::TFrmRpt(ReportDialog& dialog, store::TDM1& dm, QWidget* parent) : QDialog(parent), dialog_(dialog), dm_(dm)
{
    setObjectName(QStringLiteral("TFrmRpt"));
    auto* layout = new QVBoxLayout(this);
    buildTitle(*layout);
    buildPeriod(*layout);
    buildDefinitionPanel(*layout);
    buildAccountBox(*layout);
    buildVoucherPanel(*layout);
    buildPredefinedBox(*layout);
    buildSavePanel(*layout);
    buildOutcome(*layout);
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmRpt::~TFrmRpt()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmRpt::retranslate()
{
    setWindowTitle(kyo::tr(N_("Report Definition")));
    accModel_->setTitle(1, kyo::tr(N_("Account ")));
    accModel_->setTitle(2, kyo::tr(N_("Description")));
    BtnOK1->setText(kyo::tr(N_("Pre&view")));
    BtnOK2->setText(kyo::tr(N_("&Print")));
    BtnEsc->setText(kyo::tr(N_("Cancel")));
    BtnGrd->setText(kyo::tr(N_("OK")));
    BtnFlV->setText(kyo::tr(N_("&Filter")));
    ChkGp1->setText(kyo::tr(N_("&Group")));
    ChkGp2->setText(kyo::tr(N_("Gro&up")));
    ChkSb1->setText(kyo::tr(N_("Sub&Totals")));
    ChkSb2->setText(kyo::tr(N_("Su&bTotals")));
    ChkDts->setText(kyo::tr(N_("&Details")));
    ChkSub->setText(kyo::tr(N_("&Include sub accounts")));
    BoxVou->setTitle(kyo::tr(N_("Select and order fields")));
    BtnV2R->setText(QStringLiteral(">"));
    BtnV2L->setText(QStringLiteral("<"));
    BtnVUp->setText(QStringLiteral("^"));
    BtnVDn->setText(QStringLiteral("v"));
    RadRun->setTitle(kyo::tr(N_("Run")));
    RadAut->setText(kyo::tr(N_("&Automatic")));
    RadMan->setText(kyo::tr(N_("&Manual")));
    PnlSav->setTitle(kyo::tr(N_("Save as Predefined (A-Z)")));
    LblSvD->setText(kyo::tr(N_("Description")));
    BtnSav->setText(kyo::tr(N_("&Save")));
    LblCur->setText(kyo::tr(N_("Currency")));
}

void TFrmRpt::act(const std::function<void()>& action)
{
    if (refreshing_)
        return;
    action();
    refresh();
}

void TFrmRpt::buildTitle(QVBoxLayout& layout)
{
    LblTitle = named<QLabel>(this, "LblTitle");
    QFont big = LblTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    LblTitle->setFont(big);
    layout.addWidget(LblTitle);
}

void TFrmRpt::buildPeriod(QVBoxLayout& layout)
{
    auto* period = new QGridLayout;
    LblDatTyp = named<QLabel>(this, "LblDatTyp");
    CmbDat = named<QComboBox>(this, "CmbDat");
    LblFrom = named<QLabel>(this, "LblFrom");
    CmcFrm = named<QDateEdit>(this, "CmcFrm");
    LblUntil = named<QLabel>(this, "LblUntil");
    CmcUnt = named<QDateEdit>(this, "CmcUnt");
    period->addWidget(LblDatTyp, 0, 0);
    period->addWidget(CmbDat, 0, 1);
    period->addWidget(LblFrom, 0, 2);
    period->addWidget(CmcFrm, 0, 3);
    period->addWidget(LblUntil, 0, 4);
    period->addWidget(CmcUnt, 0, 5);
    layout.addLayout(period);

    connect(CmbDat, qOverload<int>(&QComboBox::activated), this,
        [this](int i) { act([&] { dialog_.selectDateKind(i); }); });
    connect(CmcFrm, &QDateEdit::editingFinished, this, [this] { act([&] { dialog_.setFrom(CmcFrm->date()); }); });
    connect(CmcUnt, &QDateEdit::editingFinished, this, [this] { act([&] { dialog_.setUntil(CmcUnt->date()); }); });
}

void TFrmRpt::buildDefinitionPanel(QVBoxLayout& layout)
{
    PnlDef = named<QGroupBox>(this, "PnlDef");
    auto* g = new QGridLayout(PnlDef);
    int row = 0;
    LblSrV = named<QLabel>(PnlDef, "LblSrV");
    CmbSerV = named<QComboBox>(PnlDef, "CmbSerV");
    LblSrH = named<QLabel>(PnlDef, "LblSrH");
    CmbSerH = named<QComboBox>(PnlDef, "CmbSerH");
    g->addWidget(LblSrV, row, 0);
    g->addWidget(CmbSerV, row, 1);
    g->addWidget(LblSrH, row, 2);
    g->addWidget(CmbSerH, row++, 3);

    LblTyp = named<QLabel>(PnlDef, "LblTyp");
    PnlTyp = named<QWidget>(PnlDef, "PnlTyp");
    ChkInc = named<QCheckBox>(PnlTyp, "ChkInc");
    ChkTrf = named<QCheckBox>(PnlTyp, "ChkTrf");
    ChkExp = named<QCheckBox>(PnlTyp, "ChkExp");
    auto* tl = new QHBoxLayout(PnlTyp);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(ChkInc);
    tl->addWidget(ChkTrf);
    tl->addWidget(ChkExp);
    g->addWidget(LblTyp, row, 0);
    g->addWidget(PnlTyp, row++, 1, 1, 3);

    LblAofV = named<QLabel>(PnlDef, "LblAofV");
    CmbAofV = named<QComboBox>(PnlDef, "CmbAofV");
    BtnSel = named<QPushButton>(PnlDef, "BtnSel");
    LblSlV = named<QLabel>(PnlDef, "LblSlV");
    auto* sel = new QHBoxLayout;
    sel->addWidget(CmbAofV);
    sel->addWidget(BtnSel);
    g->addWidget(LblAofV, row, 0);
    g->addLayout(sel, row, 1);
    g->addWidget(LblSlV, row++, 2, 1, 2);
    LblAofH = named<QLabel>(PnlDef, "LblAofH");
    CmbAofH = named<QComboBox>(PnlDef, "CmbAofH");
    LblSlH = named<QLabel>(PnlDef, "LblSlH");
    g->addWidget(LblAofH, row, 0);
    g->addWidget(CmbAofH, row, 1);
    g->addWidget(LblSlH, row++, 2, 1, 2);

    LblCur = named<QLabel>(PnlDef, "LblCur");
    CmbCur = named<QComboBox>(PnlDef, "CmbCur");
    CmbCua = named<QComboBox>(PnlDef, "CmbCua");
    auto* cur = new QHBoxLayout;
    cur->addWidget(CmbCur);
    cur->addWidget(CmbCua);
    g->addWidget(LblCur, row, 0);
    g->addLayout(cur, row++, 1, 1, 3);

    LblLvV = named<QLabel>(PnlDef, "LblLvV");
    EdtLvV = named<QLineEdit>(PnlDef, "EdtLvV");
    LblLvH = named<QLabel>(PnlDef, "LblLvH");
    EdtLvH = named<QLineEdit>(PnlDef, "EdtLvH");
    g->addWidget(LblLvV, row, 0);
    g->addWidget(EdtLvV, row, 1);
    g->addWidget(LblLvH, row, 2);
    g->addWidget(EdtLvH, row++, 3);
    for (QLineEdit* edit : { EdtLvV, EdtLvH }) {
        edit->setMaxLength(1);
        edit->setInputMask(QStringLiteral("9"));
        edit->installEventFilter(this);
    }
    ChkSub = named<QCheckBox>(PnlDef, "ChkSub");
    ChkSeq = named<QCheckBox>(PnlDef, "ChkSeq");
    g->addWidget(ChkSub, row, 0, 1, 2);
    g->addWidget(ChkSeq, row++, 2, 1, 2);
    layout.addWidget(PnlDef);
    connectDefinitionPanel();
}

void TFrmRpt::connectDefinitionPanel()
{
    ReportDialog& d = dialog_;
    const auto selected = [this, &d](QComboBox* box, std::function<void(ReportDialog&, int)> select) {
        connect(box, qOverload<int>(&QComboBox::activated), this,
            [this, &d, select = std::move(select)](int i) { act([&] { select(d, i); }); });
    };
    selected(CmbSerV, &ReportDialog::selectVerticalSeries);
    selected(CmbSerH, &ReportDialog::selectHorizontalSeries);
    selected(CmbCur, &ReportDialog::selectCurrency);
    selected(CmbCua, &ReportDialog::selectCurrencyMode);
    selected(CmbAofV, &ReportDialog::selectVerticalAccounts);
    selected(CmbAofH, &ReportDialog::selectHorizontalAccounts);
    const std::array<QCheckBox*, 3> typeBoxes { ChkInc, ChkTrf, ChkExp };
    for (int b = 0; b < 3; ++b)
        connect(typeBoxes[std::size_t(b)], &QCheckBox::clicked, this,
            [this, &d, b](bool on) { act([&] { d.setAccountType(b, on); }); });
    connect(BtnSel, &QPushButton::clicked, this, [this, &d] { act([&] { d.openAccountBox(); }); });
    connect(EdtLvV, &QLineEdit::textEdited, this,
        [this, &d](const QString& t) { act([&] { d.setVerticalLevel(t); }); });
    connect(EdtLvH, &QLineEdit::textEdited, this,
        [this, &d](const QString& t) { act([&] { d.setHorizontalLevel(t); }); });
    connect(ChkSub, &QCheckBox::clicked, this, [this, &d](bool on) { act([&] { d.setSub(on); }); });
    connect(ChkSeq, &QCheckBox::clicked, this, [this, &d](bool on) { act([&] { d.setSeq(on); }); });
}

void TFrmRpt::buildAccountBox(QVBoxLayout& layout)
{
    BoxAcc = named<QGroupBox>(this, "BoxAcc");
    auto* bl = new QVBoxLayout(BoxAcc);
    dbgAcc = named<platform::DbGrid>(BoxAcc, "dbgAcc");
    accModel_ = new platform::TableModel(dm_.dsAcc,
        { { QStringLiteral("TAGFLD"), QStringLiteral("*"), {}, {}, {}, {}, true, 0, 24 },
            { QStringLiteral("ACCCOD"), kyo::tr(N_("Account ")), {}, {}, {}, {}, true, 0, 80 },
            { QStringLiteral("ACCDES"), kyo::tr(N_("Description")), {}, {}, {}, {}, true, 0, 260 } },
        this);
    dbgAcc->setTableModel(accModel_);
    dbgAcc->setMinimumHeight(200);
    dbgAcc->installEventFilter(this);
    // a click on the tag column tags as the space bar does, without moving
    connect(dbgAcc, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != 0 || dialog_.family() == QLatin1Char('E'))
            return;
        dialog_.accountBoxKey(ReportDialog::GridKey::Space, true);
        refresh();
    });
    bl->addWidget(dbgAcc);
    LblTag = named<QLabel>(BoxAcc, "LblTag");
    LblTgs = named<QLabel>(BoxAcc, "LblTgs");
    BtnGrd = named<QPushButton>(BoxAcc, "BtnGrd");
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(LblTag);
    tagRow->addWidget(LblTgs);
    tagRow->addStretch();
    tagRow->addWidget(BtnGrd);
    bl->addLayout(tagRow);
    layout.addWidget(BoxAcc);
    connect(BtnGrd, &QPushButton::clicked, this, [this] { act([&] { dialog_.closeAccountBox(); }); });
}

void TFrmRpt::buildVoucherPanel(QVBoxLayout& layout)
{
    PnlVou = named<QGroupBox>(this, "PnlVou");
    auto* vg = new QGridLayout(PnlVou);
    BtnFlV = named<QPushButton>(PnlVou, "BtnFlV");
    CmbNx1 = named<QComboBox>(PnlVou, "CmbNx1");
    ChkGp1 = named<QCheckBox>(PnlVou, "ChkGp1");
    ChkSb1 = named<QCheckBox>(PnlVou, "ChkSb1");
    CmbNx2 = named<QComboBox>(PnlVou, "CmbNx2");
    ChkGp2 = named<QCheckBox>(PnlVou, "ChkGp2");
    ChkSb2 = named<QCheckBox>(PnlVou, "ChkSb2");
    ChkDts = named<QCheckBox>(PnlVou, "ChkDts");
    vg->addWidget(BtnFlV, 0, 0);
    vg->addWidget(CmbNx1, 1, 0);
    vg->addWidget(ChkGp1, 1, 1);
    vg->addWidget(ChkSb1, 1, 2);
    vg->addWidget(CmbNx2, 2, 0);
    vg->addWidget(ChkGp2, 2, 1);
    vg->addWidget(ChkSb2, 2, 2);
    vg->addWidget(ChkDts, 3, 0);

    BoxVou = named<QGroupBox>(PnlVou, "BoxVou");
    auto* bv = new QGridLayout(BoxVou);
    LblV01 = named<QLabel>(BoxVou, "LblV01");
    LblV02 = named<QLabel>(BoxVou, "LblV02");
    LstV01 = named<QListWidget>(BoxVou, "LstV01");
    BtnV2R = named<QPushButton>(BoxVou, "BtnV2R");
    BtnV2L = named<QPushButton>(BoxVou, "BtnV2L");
    BtnVUp = named<QPushButton>(BoxVou, "BtnVUp");
    BtnVDn = named<QPushButton>(BoxVou, "BtnVDn");
    LstV02 = named<QListWidget>(BoxVou, "LstV02");
    bv->addWidget(LblV01, 0, 0);
    bv->addWidget(LblV02, 0, 2);
    bv->addWidget(LstV01, 1, 0, 4, 1);
    bv->addWidget(BtnV2R, 1, 1);
    bv->addWidget(BtnV2L, 2, 1);
    bv->addWidget(BtnVUp, 3, 1);
    bv->addWidget(BtnVDn, 4, 1);
    bv->addWidget(LstV02, 1, 2, 4, 1);
    vg->addWidget(BoxVou, 4, 0, 1, 3);
    layout.addWidget(PnlVou);
    connectVoucherPanel();
}

void TFrmRpt::connectVoucherPanel()
{
    ReportDialog& d = dialog_;
    connect(BtnFlV, &QPushButton::clicked, this, [this, &d] { act([&] { d.editVoucherFilter(); }); });
    connect(CmbNx1, qOverload<int>(&QComboBox::activated), this,
        [this, &d](int i) { act([&] { d.setSortField(1, i); }); });
    connect(CmbNx2, qOverload<int>(&QComboBox::activated), this,
        [this, &d](int i) { act([&] { d.setSortField(2, i); }); });
    const std::pair<QCheckBox*, char> options[]
        = { { ChkGp1, 'g' }, { ChkGp2, 'G' }, { ChkSb1, 's' }, { ChkSb2, 'S' }, { ChkDts, 'd' } };
    for (const auto& [box, key] : options) {
        const char k = key;
        connect(box, &QCheckBox::clicked, this, [this, &d, k](bool on) { act([&] { d.setVoucherOption(k, on); }); });
    }
    connect(LstV01, &QListWidget::currentRowChanged, this,
        [this, &d](int r) { act([&] { d.selectAvailableField(r); }); });
    connect(LstV02, &QListWidget::currentRowChanged, this,
        [this, &d](int r) { act([&] { d.selectChosenField(r); }); });
    connect(LstV01, &QListWidget::itemDoubleClicked, this, [this, &d] { act([&] { d.addVoucherField(); }); });
    connect(LstV02, &QListWidget::itemDoubleClicked, this, [this, &d] { act([&] { d.removeVoucherField(); }); });
    connect(BtnV2R, &QPushButton::clicked, this, [this, &d] { act([&] { d.addVoucherField(); }); });
    connect(BtnV2L, &QPushButton::clicked, this, [this, &d] { act([&] { d.removeVoucherField(); }); });
    connect(BtnVUp, &QPushButton::clicked, this, [this, &d] { act([&] { d.moveVoucherFieldUp(); }); });
    connect(BtnVDn, &QPushButton::clicked, this, [this, &d] { act([&] { d.moveVoucherFieldDown(); }); });
}

void TFrmRpt::buildPredefinedBox(QVBoxLayout& layout)
{
    BoxPre = named<QGroupBox>(this, "BoxPre");
    auto* pl = new QHBoxLayout(BoxPre);
    LstPre = named<QListWidget>(BoxPre, "LstPre");
    LstPre->setSelectionMode(QAbstractItemView::MultiSelection);
    LstPre->setContextMenuPolicy(Qt::CustomContextMenu);
    LstPre->installEventFilter(this);
    connect(LstPre, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = LstPre->itemAt(at);
        if (!item)
            return;
        LstPre->setCurrentItem(item);
        QMenu menu(this);
        QAction* remove = menu.addAction(kyo::tr(N_("&Delete...")));
        if (menu.exec(LstPre->mapToGlobal(at)) == remove) {
            dialog_.deletePredefined(LstPre->row(item), mapToGlobal(QPoint(10, 60)));
            refresh();
        }
    });
    pl->addWidget(LstPre, 1);
    RadRun = named<QGroupBox>(BoxPre, "RadRun");
    RadAut = named<QRadioButton>(RadRun, "RadAut");
    RadMan = named<QRadioButton>(RadRun, "RadMan");
    auto* rl = new QVBoxLayout(RadRun);
    rl->addWidget(RadAut);
    rl->addWidget(RadMan);
    pl->addWidget(RadRun);
    layout.addWidget(BoxPre);

    connect(LstPre, &QListWidget::itemSelectionChanged, this, [this] {
        act([&] {
            std::vector<bool> selected;
            for (int i = 0; i < LstPre->count(); ++i)
                selected.push_back(LstPre->item(i)->isSelected());
            dialog_.selectPredefined(selected);
        });
    });
    connect(RadAut, &QRadioButton::toggled, this, [this](bool on) { act([&] { dialog_.setAutomatic(on); }); });
}

void TFrmRpt::buildSavePanel(QVBoxLayout& layout)
{
    PnlSav = named<QGroupBox>(this, "PnlSav");
    auto* sl = new QHBoxLayout(PnlSav);
    EdtSav = named<QLineEdit>(PnlSav, "EdtSav");
    LblSvD = named<QLabel>(PnlSav, "LblSvD");
    EdtSvD = named<QLineEdit>(PnlSav, "EdtSvD");
    BtnSav = named<QPushButton>(PnlSav, "BtnSav");
    sl->addWidget(EdtSav);
    sl->addWidget(LblSvD);
    sl->addWidget(EdtSvD);
    sl->addWidget(BtnSav);
    EdtSav->setMaxLength(1);
    EdtSav->setMaximumWidth(40);
    EdtSvD->setMaxLength(20);
    layout.addWidget(PnlSav);

    connect(EdtSav, &QLineEdit::textEdited, this,
        [this](const QString& t) { act([&] { dialog_.setSaveLetter(t); }); });
    connect(EdtSvD, &QLineEdit::textEdited, this,
        [this](const QString& t) { act([&] { dialog_.setSaveDescription(t); }); });
    connect(BtnSav, &QPushButton::clicked, this, [this] { act([&] { dialog_.savePredefined(); }); });
}

void TFrmRpt::buildOutcome(QVBoxLayout& layout)
{
    LblErr = named<QLabel>(this, "LblErr");
    LblErr->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    layout.addWidget(LblErr);
    BtnOK1 = named<QPushButton>(this, "BtnOK1");
    BtnOK2 = named<QPushButton>(this, "BtnOK2");
    BtnEsc = named<QPushButton>(this, "BtnEsc");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnOK2);
    buttons->addWidget(BtnEsc);
    layout.addLayout(buttons);
    connect(BtnOK1, &QPushButton::clicked, this, [this] { closeOk(ReportDialog::Output::Preview); });
    connect(BtnOK2, &QPushButton::clicked, this, [this] { closeOk(ReportDialog::Output::Print); });
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRpt::refresh()
{
    refreshing_ = true;
    LblTitle->setText(dialog_.view.title);
    platform::setHelpContext(this, dialog_.view.helpTopic);
    refreshPeriod();
    refreshDefinitionPanel();
    refreshAccountBox();
    refreshVoucherPanel();
    refreshPredefinedBox();
    refreshSavePanel();
    refreshing_ = false;
    adjustSize();
    // a window that grew (the account box opened) stays on the screen
    if (isVisible())
        platform::placeOnScreen(this, frameGeometry().topLeft());
}

void TFrmRpt::refreshPeriod()
{
    const ReportDialog::View& v = dialog_.view;
    LblDatTyp->setText(v.lblDatTyp);
    LblFrom->setText(v.lblFrom);
    LblUntil->setText(v.lblUntil);
    setItems(CmbDat, v.datEntries, v.datIndex);
    showAll({ LblFrom, CmcFrm }, v.fromVisible);
    for (QDateEdit* picker : { CmcFrm, CmcUnt })
        if (!v.pickerFormat.isEmpty() && picker->displayFormat() != v.pickerFormat)
            picker->setDisplayFormat(v.pickerFormat);
    CmcFrm->setDate(v.from);
    CmcUnt->setDate(v.until);
}

void TFrmRpt::refreshDefinitionPanel()
{
    const ReportDialog::View& v = dialog_.view;
    PnlDef->setVisible(v.pnlDef);
    LblSrV->setText(v.lblSrV);
    LblSrH->setText(v.lblSrH);
    setItems(CmbSerV, v.serVEntries, v.serVIndex);
    setItems(CmbSerH, v.serHEntries, v.serHIndex);
    CmbSerV->setEnabled(v.serVEnabled);
    CmbSerH->setEnabled(v.serHEnabled);
    showAll({ LblSrH, CmbSerH }, v.serHVisible);
    showAll({ LblLvH, EdtLvH }, v.lvHVisible);
    LblTyp->setText(v.lblTyp);
    const std::array<QCheckBox*, 3> typeBoxes { ChkInc, ChkTrf, ChkExp };
    for (std::size_t b = 0; b < 3; ++b) {
        typeBoxes[b]->setText(v.typCaption[b]);
        typeBoxes[b]->setChecked(v.typChecked[b]);
        typeBoxes[b]->setEnabled(v.typEnabled[b]);
    }
    PnlTyp->setEnabled(v.pnlTypEnabled);
    LblAofV->setText(v.lblAofV);
    LblAofH->setText(v.lblAofH);
    setItems(CmbAofV, v.aofEntries, v.aofV);
    setItems(CmbAofH, v.aofEntries, v.aofH);
    CmbAofV->setVisible(v.cmbAofVVisible);
    BtnSel->setVisible(v.btnSelVisible);
    BtnSel->setText(v.btnSelCaption);
    showAll({ LblAofH, CmbAofH, LblSlH }, v.aofHVisible);
    CmbAofV->setEnabled(v.cmbAofVEnabled);
    CmbAofH->setEnabled(v.cmbAofHEnabled);
    LblSlV->setText(v.lblSlV);
    LblSlH->setText(v.lblSlH);
    showAll({ LblCur, CmbCur }, v.curVisible);
    CmbCua->setVisible(v.cuaVisible);
    setItems(CmbCur, v.curEntries, v.curIndex);
    setItems(CmbCua, v.cuaEntries, v.cuaIndex);
    LblLvV->setText(v.lblLvV);
    LblLvH->setText(v.lblLvH);
    showAll({ LblLvV, EdtLvV }, v.lvVVisible);
    EdtLvV->setEnabled(v.lvVEnabled);
    EdtLvH->setEnabled(v.lvHEnabled);
    setEditText(EdtLvV, v.edtLvV);
    setEditText(EdtLvH, v.edtLvH);
    ChkSub->setVisible(v.chkSubVisible);
    ChkSub->setChecked(v.chkSub);
    ChkSeq->setVisible(v.chkSeqVisible);
    ChkSeq->setText(v.chkSeqCaption);
    ChkSeq->setChecked(v.chkSeq);
}

void TFrmRpt::refreshAccountBox()
{
    const ReportDialog::View& v = dialog_.view;
    const bool boxOpens = v.boxAcc && BoxAcc->isHidden();
    BoxAcc->setVisible(v.boxAcc);
    BoxAcc->setTitle(v.boxAccCaption);
    LblTag->setText(v.lblTag);
    LblTgs->setText(v.lblTgs);
    if (v.boxAcc)
        accModel_->reload();
    // the box opens with the keyboard in its grid, so the tagging keys work at once
    if (boxOpens) {
        if (accModel_->rowCount() > 0 && accModel_->currentRow() < 0)
            accModel_->setCurrentRow(0);
        dbgAcc->setFocus();
    }
}

void TFrmRpt::refreshVoucherPanel()
{
    const ReportDialog::View& v = dialog_.view;
    PnlVou->setVisible(v.pnlVou);
    setItems(CmbNx1, v.nxEntries, v.nx1);
    setItems(CmbNx2, v.nxEntries, v.nx2);
    CmbNx2->setEnabled(v.nx2Enabled);
    const std::tuple<QCheckBox*, bool, bool> options[] = { { ChkGp1, v.gp1, v.gp1Enabled },
        { ChkGp2, v.gp2, v.gp2Enabled }, { ChkSb1, v.sb1, v.sb1Enabled }, { ChkSb2, v.sb2, v.sb2Enabled },
        { ChkDts, v.dts, v.dtsEnabled } };
    for (const auto& [box, checked, enabled] : options) {
        box->setChecked(checked);
        box->setEnabled(enabled);
    }
    for (const auto& [list, items, index] :
        { std::tuple { LstV01, v.lstV01, v.v01Index }, std::tuple { LstV02, v.lstV02, v.v02Index } }) {
        list->clear();
        list->addItems(items);
        list->setCurrentRow(index);
    }
    LblV01->setText(v.lblV01);
    LblV02->setText(v.lblV02);
}

void TFrmRpt::refreshPredefinedBox()
{
    const ReportDialog::View& v = dialog_.view;
    BoxPre->setVisible(v.boxPre);
    if (LstPre->count() != v.preLines.size()) {
        LstPre->clear();
        LstPre->addItems(v.preLines);
    }
    for (int i = 0; i < LstPre->count() && std::size_t(i) < v.preSelected.size(); ++i)
        LstPre->item(i)->setSelected(v.preSelected[std::size_t(i)]);
    RadAut->setChecked(v.automatic);
    RadMan->setChecked(!v.automatic);
}

void TFrmRpt::refreshSavePanel()
{
    const ReportDialog::View& v = dialog_.view;
    PnlSav->setVisible(v.pnlSav);
    setEditText(EdtSav, v.edtSav);
    setEditText(EdtSvD, v.edtSvD);
    BtnSav->setEnabled(v.btnSavEnabled);
    LblErr->setText(v.lblErr);
    BtnOK1->setEnabled(v.okEnabled);
    BtnOK2->setEnabled(v.okEnabled);
}

void TFrmRpt::start()
{
    dialog_.open();
    refresh();
    if (parentWidget())
        platform::placeOnScreen(this, QPoint(parentWidget()->geometry().left() + 20, y()));
    show();
}

bool TFrmRpt::run()
{
    if (platform::alreadyRunning(this))
        return false;
    start();
    return exec() == QDialog::Accepted;
}

void TFrmRpt::closeOk(ReportDialog::Output output)
{
    if (dialog_.confirm(output))
        accept();
}

void TFrmRpt::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}

bool TFrmRpt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == EdtLvV)
            dialog_.enterVerticalLevel();
        else if (watched == EdtLvH)
            dialog_.enterHorizontalLevel();
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == dbgAcc) {
        using K = ReportDialog::GridKey;
        std::optional<K> k;
        switch (key->key()) {
        case Qt::Key_Space:
            k = K::Space;
            break;
        case Qt::Key_F5:
            k = K::F5;
            break;
        case Qt::Key_F6:
            k = K::F6;
            break;
        case Qt::Key_F9:
            k = K::F9;
            break;
        case Qt::Key_L:
            k = K::L;
            break;
        case Qt::Key_A:
            k = K::A;
            break;
        case Qt::Key_C:
            k = K::C;
            break;
        default:
            break;
        }
        if (k) {
            dialog_.accountBoxKey(*k, key->modifiers() & Qt::ShiftModifier);
            refresh();
            return true;
        }
    }
    if (watched == LstPre && key->key() == Qt::Key_Delete) {
        dialog_.deletePredefined(LstPre->currentRow(), mapToGlobal(QPoint(10, 60)));
        refresh();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kyo::reports
