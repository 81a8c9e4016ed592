#include "newproject/TFrmNew.h"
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

constexpr int kHelpContext = app::help::kNewProject;

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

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
    platform::setHelpContext(this, kHelpContext);
    auto* layout = new QVBoxLayout(this);

    pnlDes_ = named(new QWidget(this), "PnlDes");
    auto* des = new QFormLayout(pnlDes_);
    des->setContentsMargins(0, 0, 0, 0);
    edtDes_ = named(new QLineEdit(pnlDes_), "EdtDes");
    edtDes_->setMaxLength(kDescriptionLength);
    auto* desLabel = lblDes_ = new QLabel(pnlDes_);
    desLabel->setBuddy(edtDes_);
    des->addRow(desLabel, edtDes_);
    auto* pathRow = new QHBoxLayout;
    edtPat_ = named(new QLineEdit(pnlDes_), "EdtPat");
    edtPat_->setMinimumWidth(320);
    btnBrw_ = named(new QPushButton(pnlDes_), "BtnBrw");
    pathRow->addWidget(edtPat_);
    pathRow->addWidget(btnBrw_);
    auto* pathLabel = lblPat_ = new QLabel(pnlDes_);
    pathLabel->setBuddy(edtPat_);
    des->addRow(pathLabel, pathRow);
    layout->addWidget(pnlDes_);

    grpOpt_ = named(new QGroupBox(this), "GrpOpt");
    auto* opt = new QVBoxLayout(grpOpt_);
    radCop_ = named(new QRadioButton(grpOpt_), "RadCop");
    radNew_ = named(new QRadioButton(grpOpt_), "RadNew");
    opt->addWidget(radCop_);
    pnlCop_ = named(new QWidget(grpOpt_), "PnlCop");
    auto* cop = new QVBoxLayout(pnlCop_);
    cop->setContentsMargins(20, 0, 0, 0);
    chkClo_ = named(new QCheckBox(pnlCop_), "ChkClo");
    chkBal_ = named(new QCheckBox(pnlCop_), "ChkBal");
    lblAcc_ = new QLabel(pnlCop_);
    cmbAcc_ = named(new QComboBox(pnlCop_), "CmbAcc");
    lblAcc_->setBuddy(cmbAcc_);
    QFont fixed = cmbAcc_->font();
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFamily(QStringLiteral("monospace"));
    cmbAcc_->setFont(fixed);
    cop->addWidget(chkClo_);
    cop->addWidget(chkBal_);
    cop->addWidget(lblAcc_);
    cop->addWidget(cmbAcc_);
    opt->addWidget(pnlCop_);
    // what comes and goes while the user works keeps its room, so the window
    // keeps its size and its buttons their places
    for (QWidget* kept : {static_cast<QWidget*>(pnlCop_), static_cast<QWidget*>(chkClo_)}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    opt->addWidget(radNew_);
    layout->addWidget(grpOpt_);

    grpGen_ = named(new QGroupBox(this), "GrpGen");
    auto* gen = new QFormLayout(grpGen_);
    edtPrj_ = named(new UpperEdit(grpGen_), "EdtPrj");
    edtPrj_->setMaxLength(kTitleLength);
    edtPrj_->setMinimumWidth(320);
    gen->addRow(lblPrj_ = new QLabel(grpGen_), edtPrj_);
    edtFos_ = named(new QLineEdit(grpGen_), "EdtFos");
    edtFos_->setMaxLength(kCodeLength);
    gen->addRow(lblFos_ = new QLabel(grpGen_), edtFos_);
    auto* perRow = new QHBoxLayout;
    edtPer_ = named(new QLineEdit(grpGen_), "EdtPer");
    edtPer_->setMaxLength(2);
    edtPer_->setMaximumWidth(40);
    perRow->addWidget(edtPer_);
    perRow->addWidget(lblMon_ = new QLabel(grpGen_));
    perRow->addStretch();
    gen->addRow(lblPer_ = new QLabel(grpGen_), perRow);
    cmbDat_ = named(new QDateEdit(grpGen_), "CmbDat");
    cmbDat_->setCalendarPopup(true);
    gen->addRow(lblDat_ = new QLabel(grpGen_), cmbDat_);
    edtCur_ = named(new QLineEdit(grpGen_), "EdtCur");
    edtCur_->setInputMask(QStringLiteral(">AXX;_"));
    edtCur_->setMaximumWidth(60);
    gen->addRow(lblCur_ = new QLabel(grpGen_), edtCur_);
    edtDec_ = named(new QLineEdit(grpGen_), "EdtDec");
    edtDec_->setMaximumWidth(40);
    gen->addRow(lblDec_ = new QLabel(grpGen_), edtDec_);
    lblVer_ = named(new QLabel(grpGen_), "LblVer");
    lblVer_->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    gen->addRow(lblVer_);
    layout->addWidget(grpGen_);

    grpErr_ = named(new QGroupBox(this), "GrpErr");
    auto* err = new QHBoxLayout(grpErr_);
    auto* picture = new QLabel(grpErr_);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    lblErr_ = named(new QLabel(grpErr_), "LblErr");
    lblErr_->setWordWrap(true);
    err->addWidget(picture);
    err->addWidget(lblErr_, 1);
    layout->addWidget(grpErr_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk_ = named(new QPushButton(this), "BtnOK1");
    btnOk_->setDefault(true);
    btnEsc_ = named(new QPushButton(this), "BtnEsc");
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnEsc_);
    layout->addLayout(buttons);

    const auto rule = [this](QLineEdit* edit, std::function<void()> leave) {
        connect(edit, &QLineEdit::editingFinished, this, [this, leave = std::move(leave)] {
            if (pushing_)
                return;
            pull();
            leave();
            push();
        });
    };
    rule(edtDes_, [this] { logic_.leaveDescription(); });
    rule(edtPrj_, [this] { logic_.leaveTitle(); });
    rule(edtFos_, [this] { logic_.leaveCode(); });
    rule(edtPer_, [this] { logic_.leavePeriod(); });
    rule(edtCur_, [this] { logic_.leaveCurrency(); });
    rule(edtDec_, [this] { logic_.leaveDecimals(); });
    connect(cmbDat_, &QDateEdit::editingFinished, this, [this] {
        if (pushing_)
            return;
        pull();
        logic_.leaveDate();
        push();
    });
    connect(btnBrw_, &QPushButton::clicked, this, [this] {
        pull();
        logic_.browse();
        push();
    });
    connect(radCop_, &QRadioButton::clicked, this, [this] {
        pull();
        logic_.chooseCopy();
        push();
    });
    connect(radNew_, &QRadioButton::clicked, this, [this] {
        pull();
        logic_.chooseNew();
        push();
    });
    connect(chkClo_, &QCheckBox::clicked, this, [this](bool checked) {
        pull();
        logic_.toggleClose(checked);
        push();
    });
    connect(chkBal_, &QCheckBox::clicked, this, [this](bool checked) {
        pull();
        logic_.toggleBalances(checked);
        push();
    });
    connect(btnOk_, &QPushButton::clicked, this, &TFrmNew::okClicked);
    connect(btnEsc_, &QPushButton::clicked, this, &QDialog::reject);
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

void TFrmNew::retranslate()
{
    setWindowTitle(kyo::tr(N_("New Project")));
    lblDes_->setText(kyo::tr(N_("&Description")));
    btnBrw_->setText(kyo::tr(N_("&Browse...")));
    lblPat_->setText(kyo::tr(N_("Dri&ve:\\Path")));
    grpOpt_->setTitle(kyo::tr(N_("Source")));
    radCop_->setText(kyo::tr(N_("Copy from &Current Project")));
    radNew_->setText(kyo::tr(N_("Create a Ne&w Project")));
    chkClo_->setText(kyo::tr(N_("Close &period of current project")));
    chkBal_->setText(kyo::tr(N_("Pass ba&lances as well")));
    lblAcc_->setText(kyo::tr(N_("Income Account for &Opening Balances")));
    lblPrj_->setText(kyo::tr(N_("Project Name")));
    lblFos_->setText(kyo::tr(N_("Project Code")));
    lblMon_->setText(kyo::tr(N_("Month")));
    lblPer_->setText(kyo::tr(N_("One Period =")));
    lblDat_->setText(kyo::tr(N_("Starting date")));
    lblCur_->setText(kyo::tr(N_("Reference Currency")));
    lblDec_->setText(kyo::tr(N_("Decimals")));
    lblVer_->setText(kyo::tr(N_("VERIFY! No changes allowed later")));
    grpErr_->setTitle(kyo::tr(N_("ERROR")));
    btnEsc_->setText(kyo::tr(N_("Cancel")));
    btnOk_->setText(logic_.mode() == NewProject::Complete ? kyo::tr(N_("OK")) : kyo::tr(N_("&Next")));
}

bool TFrmNew::run(NewProject::Mode mode)
{
    if (platform::alreadyRunning(this))
        return false;
    logic_.start(mode);
    if (const QString format = logic_.longDateFormat(); !format.isEmpty())
        cmbDat_->setDisplayFormat(format);
    push();
    if (QWidget* owner = parentWidget())
        platform::placeOnScreen(this, owner->frameGeometry().topLeft() + QPoint(20, 30));
    (mode == NewProject::Complete ? edtPrj_ : edtDes_)->setFocus();
    return exec() == QDialog::Accepted;
}

void TFrmNew::pull()
{
    logic_.description = edtDes_->text();
    logic_.folder = edtPat_->text();
    logic_.title = edtPrj_->text();
    logic_.code = edtFos_->text();
    logic_.period = edtPer_->text();
    logic_.startDate = cmbDat_->date();
    logic_.currency = edtCur_->text();
    logic_.decimals = edtDec_->text();
    logic_.account = logic_.accountsEnabled ? cmbAcc_->currentIndex() : -1;
    logic_.questionTopLeft = frameGeometry().topLeft() + QPoint(0, 60);
}

void TFrmNew::push()
{
    pushing_ = true;
    const NewProject::Mode mode = logic_.mode();
    const bool first = mode == NewProject::Describe;
    const bool source = mode == NewProject::Source;
    const bool complete = mode == NewProject::Complete;
    pnlDes_->setVisible(first || source);
    pnlDes_->setEnabled(first);
    btnBrw_->setVisible(first);
    grpOpt_->setVisible(source);
    grpGen_->setVisible(complete);
    edtDes_->setText(logic_.description);
    edtPat_->setText(logic_.folder);
    radCop_->setEnabled(logic_.copyEnabled);
    radCop_->setChecked(logic_.copyChosen);
    radNew_->setChecked(!logic_.copyChosen);
    pnlCop_->setVisible(logic_.copyPanelShown);
    chkClo_->setVisible(logic_.closeShown);
    chkClo_->setChecked(logic_.closePeriod);
    chkBal_->setEnabled(logic_.balancesEnabled);
    chkBal_->setChecked(logic_.balances);
    if (cmbAcc_->count() != logic_.accounts.size()) {
        cmbAcc_->clear();
        cmbAcc_->addItems(logic_.accounts);
    }
    cmbAcc_->setEnabled(logic_.accountsEnabled);
    lblAcc_->setEnabled(logic_.accountsEnabled);
    cmbAcc_->setCurrentIndex(logic_.accountsEnabled ? std::max(0, logic_.account) : -1);
    edtPrj_->setText(logic_.title);
    edtFos_->setText(logic_.code);
    edtPer_->setText(logic_.period);
    cmbDat_->setDate(logic_.startDate);
    edtCur_->setText(logic_.currency);
    edtDec_->setText(logic_.decimals);
    grpErr_->setVisible(!complete && !logic_.error().isEmpty());
    lblErr_->setText(logic_.error());
    btnOk_->setText(complete ? kyo::tr(N_("OK")) : kyo::tr(N_("&Next")));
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
        edtPrj_->setFocus();
    else if (logic_.focus() == NewProject::Field::Currency)
        edtCur_->setFocus();
}

} // namespace kyo::newproject
