#include "users/TFrmPas.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/Translation.h"
#include "users/UserEntry.h"
#include "platform/WindowPlacement.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kyo::users
{

namespace
{


QLineEdit* maskedEdit(QWidget* parent, const char* name)
{
    auto* edit = platform::named<QLineEdit>(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    return edit;
}

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TFrmPas::TFrmPas(app::AppState& app, store::ProjectHeader& header, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , form_(app, header, dialogs)
{
    setObjectName(QStringLiteral("TFrmPas"));
    platform::setHelpContext(this, app::help::kUsers);
    setModal(true);
    // no close box: the window ends through its own buttons only
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildProjectPanel(*layout);
    buildUserList(*layout);
    buildUserPanel(*layout);
    buildVerifyPanel(*layout);
    buildButtons(*layout);
    connectControls();
    setMinimumWidth(320);
    languageListener_ = translation::addLanguageListener([this](const QString&) {
        form_.retranslate();
        showView();
    });
}

void TFrmPas::buildProjectPanel(QVBoxLayout& layout)
{
    PnlPrj = platform::named<QFrame>(this, "PnlPrj");
    PnlPrj->setFrameShape(QFrame::Panel);
    PnlPrj->setFrameShadow(QFrame::Raised);
    PnlPrj->setAutoFillBackground(true);
    paint(PnlPrj, QPalette::Window, QColor(Qt::yellow));
    LblPrj = platform::named<QLabel>(PnlPrj, "LblPrj");
    LblPrj->setAlignment(Qt::AlignCenter);
    paint(LblPrj, QPalette::WindowText, QColor(Qt::black));
    QFont titleFont = LblPrj->font();
    titleFont.setBold(true);
    LblPrj->setFont(titleFont);
    auto* projectLayout = new QVBoxLayout(PnlPrj);
    projectLayout->setContentsMargins(8, 10, 8, 10);
    projectLayout->addWidget(LblPrj);
    layout.addWidget(PnlPrj);
    layout.addSpacing(6);
}

void TFrmPas::buildUserList(QVBoxLayout& layout)
{
    LstUsr = platform::named<QListWidget>(this, "LstUsr");
    LstUsr->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    LstUsr->setSelectionMode(QAbstractItemView::SingleSelection);
    layout.addWidget(LstUsr);
}

void TFrmPas::buildUserPanel(QVBoxLayout& layout)
{
    PnlUsr = platform::named<QFrame>(this, "PnlUsr");
    LblUsr = platform::named<QLabel>(PnlUsr, "LblUsr");
    EdtUsr = platform::named<QLineEdit>(PnlUsr, "EdtUsr");
    EdtUsr->setMaxLength(kUserNameWidth);
    LblPwd = platform::named<QLabel>(PnlUsr, "LblPwd");
    EdtPwd = maskedEdit(PnlUsr, "EdtPwd");
    LblUsr->setBuddy(EdtUsr);
    LblPwd->setBuddy(EdtPwd);
    auto* userLayout = new QGridLayout(PnlUsr);
    userLayout->setContentsMargins(0, 0, 0, 0);
    userLayout->addWidget(LblUsr, 0, 0);
    userLayout->addWidget(EdtUsr, 0, 1);
    userLayout->addWidget(LblPwd, 1, 0);
    userLayout->addWidget(EdtPwd, 1, 1);
    userLayout->setColumnMinimumWidth(0, 90);
    layout.addWidget(PnlUsr);
}

void TFrmPas::buildVerifyPanel(QVBoxLayout& layout)
{
    PnlPw2 = platform::named<QFrame>(this, "PnlPw2");
    LblPw2 = platform::named<QLabel>(PnlPw2, "LblPw2");
    EdtPw2 = maskedEdit(PnlPw2, "EdtPw2");
    LblLev = platform::named<QLabel>(PnlPw2, "LblLev");
    EdtLev = platform::named<QLineEdit>(PnlPw2, "EdtLev");
    EdtLev->setMaxLength(3);
    EdtLev->setMaximumWidth(48);
    LblPw2->setBuddy(EdtPw2);
    LblLev->setBuddy(EdtLev);
    auto* verifyLayout = new QGridLayout(PnlPw2);
    verifyLayout->setContentsMargins(0, 0, 0, 0);
    verifyLayout->addWidget(LblPw2, 0, 0);
    verifyLayout->addWidget(EdtPw2, 0, 1);
    verifyLayout->addWidget(LblLev, 1, 0);
    verifyLayout->addWidget(EdtLev, 1, 1, Qt::AlignLeft);
    verifyLayout->setColumnMinimumWidth(0, 90);
    layout.addWidget(PnlPw2);
}

void TFrmPas::buildButtons(QVBoxLayout& layout)
{
    LblMax = platform::named<QLabel>(this, "LblMax");
    LblMax->setWordWrap(true);
    paint(LblMax, QPalette::WindowText, QColor(Qt::red));
    layout.addWidget(LblMax);

    BtnOK1 = platform::named<QPushButton>(this, "BtnOK1");
    BtnOK1->setDefault(true);
    BtnEsc = platform::named<QPushButton>(this, "BtnEsc");
    BtnEsc->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnEsc);
    layout.addLayout(buttons);
}

void TFrmPas::connectControls()
{
    connect(BtnOK1, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(BtnEsc, &QPushButton::clicked, this, [this] { reject(); });
    connect(LstUsr, &QListWidget::currentRowChanged, this, [this](int row) { listRowChanged(row); });
    connect(LstUsr, &QListWidget::itemDoubleClicked, this, [this] { okClicked(); });
}

bool TFrmPas::run(PasswordMode mode)
{
    if (platform::alreadyRunning(this))
        return false;
    form_.start(mode);
    showView();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        platform::placeOnScreen(this, main->frameGeometry().topLeft() + QPoint(20, 30));
    const bool ok = exec() == QDialog::Accepted;
    // no password stays behind in the window
    EdtPwd->clear();
    EdtPw2->clear();
    form_.fields.password.clear();
    form_.fields.verify.clear();
    return ok;
}

void TFrmPas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyFocus();
}

void TFrmPas::reject()
{
    takeFields();
    finish(form_.cancel());
}

void TFrmPas::okClicked()
{
    takeFields();
    finish(form_.ok());
}

void TFrmPas::listRowChanged(int row)
{
    form_.select(row + 1);
    const int current = form_.view().currentSlot - 1;
    if (row != current) {
        const QSignalBlocker block(LstUsr);
        LstUsr->setCurrentRow(current);
    }
}

void TFrmPas::finish(PasswordForm::Outcome outcome)
{
    switch (outcome) {
    case PasswordForm::Outcome::CloseOk:
        accept();
        return;
    case PasswordForm::Outcome::CloseCancel:
        QDialog::reject();
        return;
    case PasswordForm::Outcome::Stay:
        showView();
        applyFocus();
        return;
    }
}

TFrmPas::~TFrmPas()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmPas::takeFields()
{
    form_.fields.userName = EdtUsr->text();
    form_.fields.password = EdtPwd->text();
    form_.fields.verify = EdtPw2->text();
    form_.fields.level = EdtLev->text();
}

void TFrmPas::showView()
{
    const PasswordView& view = form_.view();
    setWindowTitle(view.caption);
    LblPrj->setText(view.projectTitle);
    LblUsr->setText(kyo::tr("&User name"));
    LblPwd->setText(kyo::tr("&Password"));
    LblPw2->setText(kyo::tr("&Verify"));
    LblLev->setText(kyo::tr("&Level"));
    LblMax->setText(view.levelWarning);
    {
        const QSignalBlocker block(LstUsr);
        LstUsr->clear();
        LstUsr->addItems(view.listLines);
        LstUsr->setCurrentRow(view.currentSlot - 1);
        // exactly the five slots, without a scroll bar
        LstUsr->setFixedHeight(LstUsr->sizeHintForRow(0) * LstUsr->count() + 2 * LstUsr->frameWidth() + 4);
    }
    EdtUsr->setText(form_.fields.userName);
    EdtPwd->setText(form_.fields.password);
    EdtPw2->setText(form_.fields.verify);
    EdtLev->setText(form_.fields.level);
    EdtUsr->setEnabled(view.userNameEnabled);
    EdtLev->setEnabled(view.levelEnabled);
    LblLev->setEnabled(view.levelEnabled);
    BtnOK1->setText(view.okCaption);
    BtnEsc->setText(view.cancelCaption);
    BtnEsc->setEnabled(view.cancelEnabled);

    PnlPrj->setVisible(view.projectShown);
    LstUsr->setVisible(view.listShown);
    PnlUsr->setVisible(view.userPanelShown);
    PnlPw2->setVisible(view.verifyPanelShown);
    LblMax->setVisible(view.levelWarningShown);
}

void TFrmPas::applyFocus()
{
    const PasswordView& view = form_.view();
    switch (view.focus) {
    case PasswordFocus::List:
        LstUsr->setFocus();
        break;
    case PasswordFocus::UserName:
        EdtUsr->setFocus();
        break;
    case PasswordFocus::Password:
        EdtPwd->setFocus();
        if (view.selectPassword)
            EdtPwd->selectAll();
        break;
    case PasswordFocus::Verify:
        EdtPw2->setFocus();
        break;
    case PasswordFocus::Level:
        EdtLev->setFocus();
        break;
    case PasswordFocus::OkButton:
        BtnOK1->setFocus();
        break;
    }
}

} // namespace kyo::users
