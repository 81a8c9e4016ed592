#include "newproject/TFrmNew.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "core/HelpContexts.h"
#include "engine/TextCase.h"

#include <functional>

#include "core/Translation.h"
#include "newproject/NewProjectRules.h"
#include "platform/HelpContext.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kyo::newproject {

namespace {



// A line edit that types in upper case, as the project name is kept.
class UpperEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        const QString upper = engine::upperText(text());
        if (upper != text()) {
            const int cursor = cursorPosition();
            setText(upper);
            setCursorPosition(cursor);
        }
    }
};

} // namespace

TFrmNew::~TFrmNew()
{
    translation::removeLanguageListener(languageListener_);
    // the edits lose their focus while the dialog goes; their rules must not
    // reach a logic object that may already be gone
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        disconnect(edit, nullptr, this, nullptr);
}

TFrmNew::TFrmNew(NewProject& logic, QWidget* parent) : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("TFrmNew"));
    platform::setHelpContext(this, app::help::kNewProject);
    auto* layout = new QVBoxLayout(this);

    buildDescriptionPanel(*layout);
    buildOptions(*layout);
    buildGeneral(*layout);
    buildErrorBox(*layout);
    buildButtons(*layout);
    connectRules();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

void TFrmNew::buildDescriptionPanel(QVBoxLayout& layout)
{
    PnlDes = platform::named<QWidget>(this, "PnlDes");
    auto* des = new QFormLayout(PnlDes);
    des->setContentsMargins(0, 0, 0, 0);
    EdtDes = platform::named<QLineEdit>(PnlDes, "EdtDes");
    EdtDes->setMaxLength(kDescriptionLength);
    auto* desLabel = lblDes_ = new QLabel(PnlDes);
    desLabel->setBuddy(EdtDes);
    des->addRow(desLabel, EdtDes);
    auto* pathRow = new QHBoxLayout;
    EdtPat = platform::named<QLineEdit>(PnlDes, "EdtPat");
    EdtPat->setMinimumWidth(320);
    BtnBrw = platform::named<QPushButton>(PnlDes, "BtnBrw");
    pathRow->addWidget(EdtPat);
    pathRow->addWidget(BtnBrw);
    auto* pathLabel = lblPat_ = new QLabel(PnlDes);
    pathLabel->setBuddy(EdtPat);
    des->addRow(pathLabel, pathRow);
    layout.addWidget(PnlDes);
}

void TFrmNew::buildOptions(QVBoxLayout& layout)
{
    GrpOpt = platform::named<QGroupBox>(this, "GrpOpt");
    auto* opt = new QVBoxLayout(GrpOpt);
    RadCop = platform::named<QRadioButton>(GrpOpt, "RadCop");
    RadNew = platform::named<QRadioButton>(GrpOpt, "RadNew");
    opt->addWidget(RadCop);
    PnlCop = platform::named<QWidget>(GrpOpt, "PnlCop");
    auto* cop = new QVBoxLayout(PnlCop);
    cop->setContentsMargins(20, 0, 0, 0);
    ChkClo = platform::named<QCheckBox>(PnlCop, "ChkClo");
    ChkBal = platform::named<QCheckBox>(PnlCop, "ChkBal");
    lblAcc_ = new QLabel(PnlCop);
    CmbAcc = platform::named<QComboBox>(PnlCop, "CmbAcc");
    lblAcc_->setBuddy(CmbAcc);
    QFont fixed = CmbAcc->font();
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFamily(QStringLiteral("monospace"));
    CmbAcc->setFont(fixed);
    cop->addWidget(ChkClo);
    cop->addWidget(ChkBal);
    cop->addWidget(lblAcc_);
    cop->addWidget(CmbAcc);
    opt->addWidget(PnlCop);
    // what comes and goes while the user works keeps its room, so the window
    // keeps its size and its buttons their places
    for (QWidget* kept : {static_cast<QWidget*>(PnlCop), static_cast<QWidget*>(ChkClo)}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    opt->addWidget(RadNew);
    layout.addWidget(GrpOpt);
}

void TFrmNew::buildGeneral(QVBoxLayout& layout)
{
    GrpGen = platform::named<QGroupBox>(this, "GrpGen");
    auto* gen = new QFormLayout(GrpGen);
    EdtPrj = platform::named<UpperEdit>(GrpGen, "EdtPrj");
    EdtPrj->setMaxLength(kTitleLength);
    EdtPrj->setMinimumWidth(320);
    gen->addRow(lblPrj_ = new QLabel(GrpGen), EdtPrj);
    EdtFos = platform::named<QLineEdit>(GrpGen, "EdtFos");
    EdtFos->setMaxLength(kCodeLength);
    gen->addRow(lblFos_ = new QLabel(GrpGen), EdtFos);
    auto* perRow = new QHBoxLayout;
    EdtPer = platform::named<QLineEdit>(GrpGen, "EdtPer");
    EdtPer->setMaxLength(2);
    EdtPer->setMaximumWidth(40);
    perRow->addWidget(EdtPer);
    perRow->addWidget(lblMon_ = new QLabel(GrpGen));
    perRow->addStretch();
    gen->addRow(lblPer_ = new QLabel(GrpGen), perRow);
    CmbDat = platform::named<QDateEdit>(GrpGen, "CmbDat");
    CmbDat->setCalendarPopup(true);
    gen->addRow(lblDat_ = new QLabel(GrpGen), CmbDat);
    EdtCur = platform::named<QLineEdit>(GrpGen, "EdtCur");
    EdtCur->setInputMask(QStringLiteral(">AXX;_"));
    EdtCur->setMaximumWidth(60);
    gen->addRow(lblCur_ = new QLabel(GrpGen), EdtCur);
    EdtDec = platform::named<QLineEdit>(GrpGen, "EdtDec");
    EdtDec->setMaximumWidth(40);
    gen->addRow(lblDec_ = new QLabel(GrpGen), EdtDec);
    LblVer = platform::named<QLabel>(GrpGen, "LblVer");
    LblVer->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    gen->addRow(LblVer);
    layout.addWidget(GrpGen);
}

void TFrmNew::buildErrorBox(QVBoxLayout& layout)
{
    GrpErr = platform::named<QGroupBox>(this, "GrpErr");
    auto* err = new QHBoxLayout(GrpErr);
    auto* picture = new QLabel(GrpErr);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    LblErr = platform::named<QLabel>(GrpErr, "LblErr");
    LblErr->setWordWrap(true);
    err->addWidget(picture);
    err->addWidget(LblErr, 1);
    layout.addWidget(GrpErr);
}

void TFrmNew::buildButtons(QVBoxLayout& layout)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK1 = platform::named<QPushButton>(this, "BtnOK1");
    BtnOK1->setDefault(true);
    BtnEsc = platform::named<QPushButton>(this, "BtnEsc");
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnEsc);
    layout.addLayout(buttons);
}

void TFrmNew::connectRules()
{
    const auto rule = [this](QLineEdit* edit, std::function<void()> leave) {
        connect(edit, &QLineEdit::editingFinished, this, [this, leave = std::move(leave)] {
            if (pushing_)
                return;
            pull();
            leave();
            push();
        });
    };
    rule(EdtDes, [this] { logic_.leaveDescription(); });
    rule(EdtPrj, [this] { logic_.leaveTitle(); });
    rule(EdtFos, [this] { logic_.leaveCode(); });
    rule(EdtPer, [this] { logic_.leavePeriod(); });
    rule(EdtCur, [this] { logic_.leaveCurrency(); });
    rule(EdtDec, [this] { logic_.leaveDecimals(); });
    connect(CmbDat, &QDateEdit::editingFinished, this, [this] {
        if (pushing_)
            return;
        pull();
        logic_.leaveDate();
        push();
    });
    connect(BtnBrw, &QPushButton::clicked, this, [this] {
        pull();
        logic_.browse();
        push();
    });
    connect(RadCop, &QRadioButton::clicked, this, [this] {
        pull();
        logic_.chooseCopy();
        push();
    });
    connect(RadNew, &QRadioButton::clicked, this, [this] {
        pull();
        logic_.chooseNew();
        push();
    });
    connect(ChkClo, &QCheckBox::clicked, this, [this](bool checked) {
        pull();
        logic_.toggleClose(checked);
        push();
    });
    connect(ChkBal, &QCheckBox::clicked, this, [this](bool checked) {
        pull();
        logic_.toggleBalances(checked);
        push();
    });
    connect(BtnOK1, &QPushButton::clicked, this, &TFrmNew::okClicked);
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNew::retranslate()
{
    setWindowTitle(kyo::tr(N_("New Project")));
    lblDes_->setText(kyo::tr(N_("&Description")));
    BtnBrw->setText(kyo::tr(N_("&Browse...")));
    lblPat_->setText(kyo::tr(N_("Dri&ve:\\Path")));
    GrpOpt->setTitle(kyo::tr(N_("Source")));
    RadCop->setText(kyo::tr(N_("Copy from &Current Project")));
    RadNew->setText(kyo::tr(N_("Create a Ne&w Project")));
    ChkClo->setText(kyo::tr(N_("Close &period of current project")));
    ChkBal->setText(kyo::tr(N_("Pass ba&lances as well")));
    lblAcc_->setText(kyo::tr(N_("Income Account for &Opening Balances")));
    lblPrj_->setText(kyo::tr(N_("Project Name")));
    lblFos_->setText(kyo::tr(N_("Project Code")));
    lblMon_->setText(kyo::tr(N_("Month")));
    lblPer_->setText(kyo::tr(N_("One Period =")));
    lblDat_->setText(kyo::tr(N_("Starting date")));
    lblCur_->setText(kyo::tr(N_("Reference Currency")));
    lblDec_->setText(kyo::tr(N_("Decimals")));
    LblVer->setText(kyo::tr(N_("VERIFY! No changes allowed later")));
    GrpErr->setTitle(kyo::tr(N_("ERROR")));
    BtnEsc->setText(kyo::tr(N_("Cancel")));
    BtnOK1->setText(logic_.mode() == NewProject::Complete ? kyo::tr(N_("OK")) : kyo::tr(N_("&Next")));
}

bool TFrmNew::run(NewProject::Mode mode)
{
    if (platform::alreadyRunning(this))
        return false;
    logic_.start(mode);
    if (const QString format = logic_.longDateFormat(); !format.isEmpty())
        CmbDat->setDisplayFormat(format);
    push();
    if (QWidget* owner = parentWidget())
        platform::placeOnScreen(this, owner->frameGeometry().topLeft() + QPoint(20, 30));
    (mode == NewProject::Complete ? EdtPrj : EdtDes)->setFocus();
    return exec() == QDialog::Accepted;
}

void TFrmNew::pull()
{
    logic_.description = EdtDes->text();
    logic_.folder = EdtPat->text();
    logic_.title = EdtPrj->text();
    logic_.code = EdtFos->text();
    logic_.period = EdtPer->text();
    logic_.startDate = CmbDat->date();
    logic_.currency = EdtCur->text();
    logic_.decimals = EdtDec->text();
    logic_.account = logic_.accountsEnabled ? CmbAcc->currentIndex() : -1;
    logic_.questionTopLeft = frameGeometry().topLeft() + QPoint(0, 60);
}

void TFrmNew::push()
{
    pushing_ = true;
    const NewProject::Mode mode = logic_.mode();
    const bool first = mode == NewProject::Describe;
    const bool source = mode == NewProject::Source;
    const bool complete = mode == NewProject::Complete;
    PnlDes->setVisible(first || source);
    PnlDes->setEnabled(first);
    BtnBrw->setVisible(first);
    GrpOpt->setVisible(source);
    GrpGen->setVisible(complete);
    EdtDes->setText(logic_.description);
    EdtPat->setText(logic_.folder);
    RadCop->setEnabled(logic_.copyEnabled);
    RadCop->setChecked(logic_.copyChosen);
    RadNew->setChecked(!logic_.copyChosen);
    PnlCop->setVisible(logic_.copyPanelShown);
    ChkClo->setVisible(logic_.closeShown);
    ChkClo->setChecked(logic_.closePeriod);
    ChkBal->setEnabled(logic_.balancesEnabled);
    ChkBal->setChecked(logic_.balances);
    if (CmbAcc->count() != logic_.accounts.size()) {
        CmbAcc->clear();
        CmbAcc->addItems(logic_.accounts);
    }
    CmbAcc->setEnabled(logic_.accountsEnabled);
    lblAcc_->setEnabled(logic_.accountsEnabled);
    CmbAcc->setCurrentIndex(logic_.accountsEnabled ? std::max(0, logic_.account) : -1);
    EdtPrj->setText(logic_.title);
    EdtFos->setText(logic_.code);
    EdtPer->setText(logic_.period);
    CmbDat->setDate(logic_.startDate);
    EdtCur->setText(logic_.currency);
    EdtDec->setText(logic_.decimals);
    GrpErr->setVisible(!complete && !logic_.error().isEmpty());
    LblErr->setText(logic_.error());
    BtnOK1->setText(complete ? kyo::tr(N_("OK")) : kyo::tr(N_("&Next")));
    pushing_ = false;
    // while the user works in the window it only grows, never shrinks, so
    // no button moves under the pointer; a new step starts at its own size
    if (isVisible()) {
        resize(size().expandedTo(sizeHint()));
        platform::placeOnScreen(this, frameGeometry().topLeft());
    } else
        adjustSize();
}

void TFrmNew::okClicked()
{
    pull();
    const NewProject::Outcome outcome = logic_.accept();
    if (outcome == NewProject::Outcome::CloseWithOk) {
        accept();
        return;
    }
    push();
    if (logic_.focus() == NewProject::Field::Title)
        EdtPrj->setFocus();
    else if (logic_.focus() == NewProject::Field::Currency)
        EdtCur->setFocus();
}

} // namespace kyo::newproject
