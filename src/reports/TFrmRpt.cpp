#include "reports/TFrmRpt.h"
#include "platform/ModalGuard.h"

#include "core/Translation.h"
#include "platform/DbGrid.h"
#include "platform/HelpContext.h"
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

namespace {

template <typename T> T* named(QWidget* parent, const char* name, std::map<QString, QWidget*>& all)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    all[QString::fromLatin1(name)] = w;
    return w;
}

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

} // namespace

TFrmRpt::TFrmRpt(ReportDialog& dialog, store::TDM1& dm, QWidget* parent) : QDialog(parent), dialog_(dialog), dm_(dm)
{
    setObjectName(QStringLiteral("TFrmRpt"));
    build();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmRpt::~TFrmRpt()
{
    translation::removeLanguageListener(languageListener_);
}

template <typename T> static T* as(std::map<QString, QWidget*>& w, const char* name)
{
    return static_cast<T*>(w.at(QString::fromLatin1(name)));
}

void TFrmRpt::retranslate()
{
    auto& w = w_;
    setWindowTitle(kyo::tr(N_("Report Definition")));
    accModel_->setTitle(1, kyo::tr(N_("Account ")));
    accModel_->setTitle(2, kyo::tr(N_("Description")));
    as<QPushButton>(w, "BtnOK1")->setText(kyo::tr(N_("Pre&view")));
    as<QPushButton>(w, "BtnOK2")->setText(kyo::tr(N_("&Print")));
    as<QPushButton>(w, "BtnEsc")->setText(kyo::tr(N_("Cancel")));
    as<QPushButton>(w, "BtnGrd")->setText(kyo::tr(N_("OK")));
    as<QPushButton>(w, "BtnFlV")->setText(kyo::tr(N_("&Filter")));
    as<QCheckBox>(w, "ChkGp1")->setText(kyo::tr(N_("&Group")));
    as<QCheckBox>(w, "ChkGp2")->setText(kyo::tr(N_("Gro&up")));
    as<QCheckBox>(w, "ChkSb1")->setText(kyo::tr(N_("Sub&Totals")));
    as<QCheckBox>(w, "ChkSb2")->setText(kyo::tr(N_("Su&bTotals")));
    as<QCheckBox>(w, "ChkDts")->setText(kyo::tr(N_("&Details")));
    as<QCheckBox>(w, "ChkSub")->setText(kyo::tr(N_("&Include sub accounts")));
    as<QGroupBox>(w, "BoxVou")->setTitle(kyo::tr(N_("Select and order fields")));
    as<QPushButton>(w, "BtnV2R")->setText(QStringLiteral(">"));
    as<QPushButton>(w, "BtnV2L")->setText(QStringLiteral("<"));
    as<QPushButton>(w, "BtnVUp")->setText(QStringLiteral("^"));
    as<QPushButton>(w, "BtnVDn")->setText(QStringLiteral("v"));
    as<QGroupBox>(w, "RadRun")->setTitle(kyo::tr(N_("Run")));
    as<QRadioButton>(w, "RadAut")->setText(kyo::tr(N_("&Automatic")));
    as<QRadioButton>(w, "RadMan")->setText(kyo::tr(N_("&Manual")));
    as<QGroupBox>(w, "PnlSav")->setTitle(kyo::tr(N_("Save as Predefined (A-Z)")));
    as<QLabel>(w, "LblSvD")->setText(kyo::tr(N_("Description")));
    as<QPushButton>(w, "BtnSav")->setText(kyo::tr(N_("&Save")));
    as<QLabel>(w, "LblCur")->setText(kyo::tr(N_("Currency")));

}

void TFrmRpt::build()
{
    auto& w = w_;
    auto* top = new QVBoxLayout(this);
    auto* title = named<QLabel>(this, "LblTitle", w);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    top->addWidget(title);

    // period
    auto* period = new QGridLayout;
    period->addWidget(named<QLabel>(this, "LblDatTyp", w), 0, 0);
    period->addWidget(named<QComboBox>(this, "CmbDat", w), 0, 1);
    period->addWidget(named<QLabel>(this, "LblFrom", w), 0, 2);
    period->addWidget(named<QDateEdit>(this, "CmcFrm", w), 0, 3);
    period->addWidget(named<QLabel>(this, "LblUntil", w), 0, 4);
    period->addWidget(named<QDateEdit>(this, "CmcUnt", w), 0, 5);
    top->addLayout(period);

    // definition panel
    auto* def = named<QGroupBox>(this, "PnlDef", w);
    auto* g = new QGridLayout(def);
    int row = 0;
    g->addWidget(named<QLabel>(def, "LblSrV", w), row, 0);
    g->addWidget(named<QComboBox>(def, "CmbSerV", w), row, 1);
    g->addWidget(named<QLabel>(def, "LblSrH", w), row, 2);
    g->addWidget(named<QComboBox>(def, "CmbSerH", w), row++, 3);
    g->addWidget(named<QLabel>(def, "LblTyp", w), row, 0);
    auto* types = named<QWidget>(def, "PnlTyp", w);
    auto* tl = new QHBoxLayout(types);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(named<QCheckBox>(types, "ChkInc", w));
    tl->addWidget(named<QCheckBox>(types, "ChkTrf", w));
    tl->addWidget(named<QCheckBox>(types, "ChkExp", w));
    g->addWidget(types, row++, 1, 1, 3);
    g->addWidget(named<QLabel>(def, "LblAofV", w), row, 0);
    auto* sel = new QHBoxLayout;
    sel->addWidget(named<QComboBox>(def, "CmbAofV", w));
    sel->addWidget(named<QPushButton>(def, "BtnSel", w));
    g->addLayout(sel, row, 1);
    g->addWidget(named<QLabel>(def, "LblSlV", w), row++, 2, 1, 2);
    g->addWidget(named<QLabel>(def, "LblAofH", w), row, 0);
    g->addWidget(named<QComboBox>(def, "CmbAofH", w), row, 1);
    g->addWidget(named<QLabel>(def, "LblSlH", w), row++, 2, 1, 2);
    g->addWidget(named<QLabel>(def, "LblCur", w), row, 0);
    auto* cur = new QHBoxLayout;
    cur->addWidget(named<QComboBox>(def, "CmbCur", w));
    cur->addWidget(named<QComboBox>(def, "CmbCua", w));
    g->addLayout(cur, row++, 1, 1, 3);
    g->addWidget(named<QLabel>(def, "LblLvV", w), row, 0);
    g->addWidget(named<QLineEdit>(def, "EdtLvV", w), row, 1);
    g->addWidget(named<QLabel>(def, "LblLvH", w), row, 2);
    g->addWidget(named<QLineEdit>(def, "EdtLvH", w), row++, 3);
    g->addWidget(named<QCheckBox>(def, "ChkSub", w), row, 0, 1, 2);
    g->addWidget(named<QCheckBox>(def, "ChkSeq", w), row++, 2, 1, 2);
    top->addWidget(def);
    for (const char* edit : { "EdtLvV", "EdtLvH" }) {
        as<QLineEdit>(w, edit)->setMaxLength(1);
        as<QLineEdit>(w, edit)->setInputMask(QStringLiteral("9"));
        as<QLineEdit>(w, edit)->installEventFilter(this);
    }

    // account box
    auto* box = named<QGroupBox>(this, "BoxAcc", w);
    auto* bl = new QVBoxLayout(box);
    grid_ = named<platform::DbGrid>(box, "dbgAcc", w);
    accModel_ = new platform::TableModel(dm_.dsAcc,
        { { QStringLiteral("TAGFLD"), QStringLiteral("*"), {}, {}, {}, {}, true, 0, 24 },
            { QStringLiteral("ACCCOD"), kyo::tr(N_("Account ")), {}, {}, {}, {}, true, 0, 80 },
            { QStringLiteral("ACCDES"), kyo::tr(N_("Description")), {}, {}, {}, {}, true, 0, 260 } },
        this);
    grid_->setTableModel(accModel_);
    grid_->setMinimumHeight(200);
    grid_->installEventFilter(this);
    // a click on the tag column tags as the space bar does, without moving
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != 0 || dialog_.family() == QLatin1Char('E'))
            return;
        dialog_.dbgAccKeyDown(ReportDialog::GridKey::Space, true);
        refresh();
    });
    bl->addWidget(grid_);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(named<QLabel>(box, "LblTag", w));
    tagRow->addWidget(named<QLabel>(box, "LblTgs", w));
    tagRow->addStretch();
    tagRow->addWidget(named<QPushButton>(box, "BtnGrd", w));
    bl->addLayout(tagRow);
    top->addWidget(box);

    // vouchers
    auto* vou = named<QGroupBox>(this, "PnlVou", w);
    auto* vg = new QGridLayout(vou);
    vg->addWidget(named<QPushButton>(vou, "BtnFlV", w), 0, 0);
    vg->addWidget(named<QComboBox>(vou, "CmbNx1", w), 1, 0);
    vg->addWidget(named<QCheckBox>(vou, "ChkGp1", w), 1, 1);
    vg->addWidget(named<QCheckBox>(vou, "ChkSb1", w), 1, 2);
    vg->addWidget(named<QComboBox>(vou, "CmbNx2", w), 2, 0);
    vg->addWidget(named<QCheckBox>(vou, "ChkGp2", w), 2, 1);
    vg->addWidget(named<QCheckBox>(vou, "ChkSb2", w), 2, 2);
    vg->addWidget(named<QCheckBox>(vou, "ChkDts", w), 3, 0);
    auto* boxVou = named<QGroupBox>(vou, "BoxVou", w);
    auto* bv = new QGridLayout(boxVou);
    bv->addWidget(named<QLabel>(boxVou, "LblV01", w), 0, 0);
    bv->addWidget(named<QLabel>(boxVou, "LblV02", w), 0, 2);
    bv->addWidget(named<QListWidget>(boxVou, "LstV01", w), 1, 0, 4, 1);
    bv->addWidget(named<QPushButton>(boxVou, "BtnV2R", w), 1, 1);
    bv->addWidget(named<QPushButton>(boxVou, "BtnV2L", w), 2, 1);
    bv->addWidget(named<QPushButton>(boxVou, "BtnVUp", w), 3, 1);
    bv->addWidget(named<QPushButton>(boxVou, "BtnVDn", w), 4, 1);
    bv->addWidget(named<QListWidget>(boxVou, "LstV02", w), 1, 2, 4, 1);
    vg->addWidget(boxVou, 4, 0, 1, 3);
    top->addWidget(vou);

    // predefined
    auto* pre = named<QGroupBox>(this, "BoxPre", w);
    auto* pl = new QHBoxLayout(pre);
    auto* list = named<QListWidget>(pre, "LstPre", w);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        QListWidgetItem* item = list->itemAt(at);
        if (!item)
            return;
        list->setCurrentItem(item);
        QMenu menu(this);
        QAction* remove = menu.addAction(kyo::tr(N_("&Delete...")));
        if (menu.exec(list->mapToGlobal(at)) == remove) {
            dialog_.PopDelClick(list->row(item), mapToGlobal(QPoint(10, 60)));
            refresh();
        }
    });
    pl->addWidget(list, 1);
    auto* radio = named<QGroupBox>(pre, "RadRun", w);
    auto* rl = new QVBoxLayout(radio);
    rl->addWidget(named<QRadioButton>(radio, "RadAut", w));
    rl->addWidget(named<QRadioButton>(radio, "RadMan", w));
    pl->addWidget(radio);
    top->addWidget(pre);

    // saving
    auto* sav = named<QGroupBox>(this, "PnlSav", w);
    auto* sl = new QHBoxLayout(sav);
    sl->addWidget(named<QLineEdit>(sav, "EdtSav", w));
    sl->addWidget(named<QLabel>(sav, "LblSvD", w));
    sl->addWidget(named<QLineEdit>(sav, "EdtSvD", w));
    sl->addWidget(named<QPushButton>(sav, "BtnSav", w));
    as<QLineEdit>(w, "EdtSav")->setMaxLength(1);
    as<QLineEdit>(w, "EdtSav")->setMaximumWidth(40);
    as<QLineEdit>(w, "EdtSvD")->setMaxLength(20);
    top->addWidget(sav);

    // outcome
    auto* err = named<QLabel>(this, "LblErr", w);
    err->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    top->addWidget(err);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(named<QPushButton>(this, "BtnOK1", w));
    buttons->addWidget(named<QPushButton>(this, "BtnOK2", w));
    buttons->addWidget(named<QPushButton>(this, "BtnEsc", w));
    top->addLayout(buttons);

    // events
    auto refreshAfter = [this](auto action) {
        return [this, action](auto... args) {
            if (refreshing_)
                return;
            action(args...);
            refresh();
        };
    };
    auto after = [this](auto action) {
        return [this, action] {
            if (refreshing_)
                return;
            action();
            refresh();
        };
    };
    ReportDialog& d = dialog_;
    connect(as<QComboBox>(w, "CmbDat"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbDatSelect(i); }));
    connect(as<QDateEdit>(w, "CmcFrm"), &QDateEdit::editingFinished, this,
        after([this, &d] { d.CmcFrmExit(as<QDateEdit>(w_, "CmcFrm")->date()); }));
    connect(as<QDateEdit>(w, "CmcUnt"), &QDateEdit::editingFinished, this,
        after([this, &d] { d.CmcUntExit(as<QDateEdit>(w_, "CmcUnt")->date()); }));
    connect(as<QComboBox>(w, "CmbSerV"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbSerVSelect(i); }));
    connect(as<QComboBox>(w, "CmbSerH"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbSerHSelect(i); }));
    connect(as<QComboBox>(w, "CmbCur"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbCurSelect(i); }));
    connect(as<QComboBox>(w, "CmbCua"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbCuaSelect(i); }));
    const char* typeBoxes[] = { "ChkInc", "ChkTrf", "ChkExp" };
    for (int b = 0; b < 3; ++b)
        connect(as<QCheckBox>(w, typeBoxes[b]), &QCheckBox::clicked, this,
            refreshAfter([&d, b](bool on) { d.ChkTypClick(b, on); }));
    connect(as<QComboBox>(w, "CmbAofV"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbAofVSelect(i); }));
    connect(as<QComboBox>(w, "CmbAofH"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.CmbAofHSelect(i); }));
    connect(as<QPushButton>(w, "BtnSel"), &QPushButton::clicked, this, after([&d] { d.BtnSelClick(); }));
    connect(as<QPushButton>(w, "BtnGrd"), &QPushButton::clicked, this, after([&d] { d.BoxAccExit(); }));
    connect(as<QLineEdit>(w, "EdtLvV"), &QLineEdit::textEdited, this,
        refreshAfter([&d](const QString& t) { d.EdtLvVChange(t); }));
    connect(as<QLineEdit>(w, "EdtLvH"), &QLineEdit::textEdited, this,
        refreshAfter([&d](const QString& t) { d.EdtLvHChange(t); }));
    connect(as<QCheckBox>(w, "ChkSub"), &QCheckBox::clicked, this, refreshAfter([&d](bool on) { d.setSub(on); }));
    connect(as<QCheckBox>(w, "ChkSeq"), &QCheckBox::clicked, this, refreshAfter([&d](bool on) { d.setSeq(on); }));
    connect(as<QComboBox>(w, "CmbNx1"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.setSortField(1, i); }));
    connect(as<QComboBox>(w, "CmbNx2"), qOverload<int>(&QComboBox::activated), this,
        refreshAfter([&d](int i) { d.setSortField(2, i); }));
    const std::pair<const char*, char> options[]
        = { { "ChkGp1", 'g' }, { "ChkGp2", 'G' }, { "ChkSb1", 's' }, { "ChkSb2", 'S' }, { "ChkDts", 'd' } };
    for (const auto& [name, key] : options) {
        const char k = key;
        connect(as<QCheckBox>(w, name), &QCheckBox::clicked, this,
            refreshAfter([&d, k](bool on) { d.setVoucherOption(k, on); }));
    }
    connect(as<QListWidget>(w, "LstV01"), &QListWidget::currentRowChanged, this,
        refreshAfter([&d](int r) { d.selectV01(r); }));
    connect(as<QListWidget>(w, "LstV02"), &QListWidget::currentRowChanged, this,
        refreshAfter([&d](int r) { d.selectV02(r); }));
    connect(as<QListWidget>(w, "LstV01"), &QListWidget::itemDoubleClicked, this,
        refreshAfter([&d](QListWidgetItem*) { d.BtnV2RClick(); }));
    connect(as<QListWidget>(w, "LstV02"), &QListWidget::itemDoubleClicked, this,
        refreshAfter([&d](QListWidgetItem*) { d.BtnV2LClick(); }));
    connect(as<QPushButton>(w, "BtnV2R"), &QPushButton::clicked, this, after([&d] { d.BtnV2RClick(); }));
    connect(as<QPushButton>(w, "BtnV2L"), &QPushButton::clicked, this, after([&d] { d.BtnV2LClick(); }));
    connect(as<QPushButton>(w, "BtnVUp"), &QPushButton::clicked, this, after([&d] { d.BtnVUpClick(); }));
    connect(as<QPushButton>(w, "BtnVDn"), &QPushButton::clicked, this, after([&d] { d.BtnVDnClick(); }));
    connect(as<QPushButton>(w, "BtnFlV"), &QPushButton::clicked, this, after([&d] { d.BtnFlVClick(); }));
    connect(list, &QListWidget::itemSelectionChanged, this, after([this, &d] {
        auto* l = as<QListWidget>(w_, "LstPre");
        std::vector<bool> selected;
        for (int i = 0; i < l->count(); ++i)
            selected.push_back(l->item(i)->isSelected());
        d.LstPreClick(selected);
    }));
    connect(as<QRadioButton>(w, "RadAut"), &QRadioButton::toggled, this,
        refreshAfter([&d](bool on) { d.setAutomatic(on); }));
    connect(as<QLineEdit>(w, "EdtSav"), &QLineEdit::textEdited, this,
        refreshAfter([&d](const QString& t) { d.EdtSavChange(t); }));
    connect(as<QLineEdit>(w, "EdtSvD"), &QLineEdit::textEdited, this,
        refreshAfter([&d](const QString& t) { d.EdtSvDChange(t); }));
    connect(as<QPushButton>(w, "BtnSav"), &QPushButton::clicked, this, after([&d] { d.BtnSavClick(); }));
    connect(as<QPushButton>(w, "BtnOK1"), &QPushButton::clicked, this, [this] { closeOk(1); });
    connect(as<QPushButton>(w, "BtnOK2"), &QPushButton::clicked, this, [this] { closeOk(2); });
    connect(as<QPushButton>(w, "BtnEsc"), &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRpt::refresh()
{
    refreshing_ = true;
    const ReportDialog::View& v = dialog_.view;
    auto& w = w_;
    auto show = [&](const char* name, bool on) { w.at(QString::fromLatin1(name))->setVisible(on); };
    auto enable = [&](const char* name, bool on) { w.at(QString::fromLatin1(name))->setEnabled(on); };
    auto text = [&](const char* name, const QString& t) {
        if (auto* l = qobject_cast<QLabel*>(w.at(QString::fromLatin1(name))))
            l->setText(t);
        else if (auto* e = qobject_cast<QLineEdit*>(w.at(QString::fromLatin1(name))); e && e->text() != t)
            e->setText(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(w.at(QString::fromLatin1(name))))
            b->setText(t);
    };
    auto check = [&](const char* name, bool on) { as<QCheckBox>(w, name)->setChecked(on); };

    text("LblTitle", v.title);
    platform::setHelpContext(this, v.helpTopic);
    text("LblDatTyp", v.lblDatTyp);
    text("LblFrom", v.lblFrom);
    text("LblUntil", v.lblUntil);
    setItems(as<QComboBox>(w, "CmbDat"), v.datEntries, v.datIndex);
    show("LblFrom", v.fromVisible);
    show("CmcFrm", v.fromVisible);
    for (const char* picker : { "CmcFrm", "CmcUnt" })
        if (!v.pickerFormat.isEmpty() && as<QDateEdit>(w, picker)->displayFormat() != v.pickerFormat)
            as<QDateEdit>(w, picker)->setDisplayFormat(v.pickerFormat);
    as<QDateEdit>(w, "CmcFrm")->setDate(v.from);
    as<QDateEdit>(w, "CmcUnt")->setDate(v.until);

    show("PnlDef", v.pnlDef);
    text("LblSrV", v.lblSrV);
    text("LblSrH", v.lblSrH);
    setItems(as<QComboBox>(w, "CmbSerV"), v.serVEntries, v.serVIndex);
    setItems(as<QComboBox>(w, "CmbSerH"), v.serHEntries, v.serHIndex);
    enable("CmbSerV", v.serVEnabled);
    enable("CmbSerH", v.serHEnabled);
    show("LblSrH", v.serHVisible);
    show("CmbSerH", v.serHVisible);
    show("LblLvH", v.lvHVisible);
    show("EdtLvH", v.lvHVisible);
    text("LblTyp", v.lblTyp);
    const char* typeBoxes[] = { "ChkInc", "ChkTrf", "ChkExp" };
    for (int b = 0; b < 3; ++b) {
        text(typeBoxes[b], v.typCaption[std::size_t(b)]);
        check(typeBoxes[b], v.typChecked[std::size_t(b)]);
        enable(typeBoxes[b], v.typEnabled[std::size_t(b)]);
    }
    enable("PnlTyp", v.pnlTypEnabled);
    text("LblAofV", v.lblAofV);
    text("LblAofH", v.lblAofH);
    setItems(as<QComboBox>(w, "CmbAofV"), v.aofEntries, v.aofV);
    setItems(as<QComboBox>(w, "CmbAofH"), v.aofEntries, v.aofH);
    show("CmbAofV", v.cmbAofVVisible);
    show("BtnSel", v.btnSelVisible);
    text("BtnSel", v.btnSelCaption);
    show("LblAofH", v.aofHVisible);
    show("CmbAofH", v.aofHVisible);
    show("LblSlH", v.aofHVisible);
    enable("CmbAofV", v.cmbAofVEnabled);
    enable("CmbAofH", v.cmbAofHEnabled);
    text("LblSlV", v.lblSlV);
    text("LblSlH", v.lblSlH);
    show("LblCur", v.curVisible);
    show("CmbCur", v.curVisible);
    show("CmbCua", v.cuaVisible);
    setItems(as<QComboBox>(w, "CmbCur"), v.curEntries, v.curIndex);
    setItems(as<QComboBox>(w, "CmbCua"), v.cuaEntries, v.cuaIndex);
    text("LblLvV", v.lblLvV);
    text("LblLvH", v.lblLvH);
    show("LblLvV", v.lvVVisible);
    show("EdtLvV", v.lvVVisible);
    enable("EdtLvV", v.lvVEnabled);
    enable("EdtLvH", v.lvHEnabled);
    text("EdtLvV", v.edtLvV);
    text("EdtLvH", v.edtLvH);
    show("ChkSub", v.chkSubVisible);
    check("ChkSub", v.chkSub);
    show("ChkSeq", v.chkSeqVisible);
    text("ChkSeq", v.chkSeqCaption);
    check("ChkSeq", v.chkSeq);

    const bool boxOpens = v.boxAcc && as<QGroupBox>(w, "BoxAcc")->isHidden();
    show("BoxAcc", v.boxAcc);
    as<QGroupBox>(w, "BoxAcc")->setTitle(v.boxAccCaption);
    text("LblTag", v.lblTag);
    text("LblTgs", v.lblTgs);
    if (v.boxAcc)
        accModel_->reload();
    // the box opens with the keyboard in its grid, so the tagging keys work at once
    if (boxOpens) {
        if (accModel_->rowCount() > 0 && accModel_->currentRow() < 0)
            accModel_->setCurrentRow(0);
        grid_->setFocus();
    }

    show("PnlVou", v.pnlVou);
    setItems(as<QComboBox>(w, "CmbNx1"), v.nxEntries, v.nx1);
    setItems(as<QComboBox>(w, "CmbNx2"), v.nxEntries, v.nx2);
    enable("CmbNx2", v.nx2Enabled);
    check("ChkGp1", v.gp1);
    check("ChkGp2", v.gp2);
    check("ChkSb1", v.sb1);
    check("ChkSb2", v.sb2);
    check("ChkDts", v.dts);
    enable("ChkGp1", v.gp1Enabled);
    enable("ChkGp2", v.gp2Enabled);
    enable("ChkSb1", v.sb1Enabled);
    enable("ChkSb2", v.sb2Enabled);
    enable("ChkDts", v.dtsEnabled);
    for (const auto& [name, items, index] : { std::tuple { "LstV01", v.lstV01, v.v01Index },
             std::tuple { "LstV02", v.lstV02, v.v02Index } }) {
        auto* l = as<QListWidget>(w, name);
        l->clear();
        l->addItems(items);
        l->setCurrentRow(index);
    }
    text("LblV01", v.lblV01);
    text("LblV02", v.lblV02);

    show("BoxPre", v.boxPre);
    auto* pre = as<QListWidget>(w, "LstPre");
    if (pre->count() != v.preLines.size()) {
        pre->clear();
        pre->addItems(v.preLines);
    }
    for (int i = 0; i < pre->count() && std::size_t(i) < v.preSelected.size(); ++i)
        pre->item(i)->setSelected(v.preSelected[std::size_t(i)]);
    as<QRadioButton>(w, "RadAut")->setChecked(v.automatic);
    as<QRadioButton>(w, "RadMan")->setChecked(!v.automatic);

    show("PnlSav", v.pnlSav);
    text("EdtSav", v.edtSav);
    text("EdtSvD", v.edtSvD);
    enable("BtnSav", v.btnSavEnabled);
    text("LblErr", v.lblErr);
    enable("BtnOK1", v.okEnabled);
    enable("BtnOK2", v.okEnabled);
    refreshing_ = false;
    adjustSize();
    // a window that grew (the account box opened) stays on the screen
    if (isVisible())
        platform::placeOnScreen(this, frameGeometry().topLeft());
}

void TFrmRpt::start()
{
    dialog_.FormActivate();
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

void TFrmRpt::closeOk(int mode)
{
    if (dialog_.BtnOK1Click(mode))
        accept();
}

void TFrmRpt::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}

bool TFrmRpt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == w_.at(QStringLiteral("EdtLvV")))
            dialog_.EdtLvVEnter();
        else if (watched == w_.at(QStringLiteral("EdtLvH")))
            dialog_.EdtLvHEnter();
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == grid_) {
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
            dialog_.dbgAccKeyDown(*k, key->modifiers() & Qt::ShiftModifier);
            refresh();
            return true;
        }
    }
    if (watched == w_.at(QStringLiteral("LstPre")) && key->key() == Qt::Key_Delete) {
        dialog_.PopDelClick(as<QListWidget>(w_, "LstPre")->currentRow(), mapToGlobal(QPoint(10, 60)));
        refresh();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kyo::reports
