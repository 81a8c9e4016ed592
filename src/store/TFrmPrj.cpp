#include "store/TFrmPrj.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/Translation.h"
#include "share/TFrmShr.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace kyo::store {

TFrmPrj::TFrmPrj(ProjectPicker& picker, QWidget* parent) : QDialog(parent), picker_(picker)
{
    setObjectName(QStringLiteral("TFrmPrj"));
    platform::setHelpContext(this, app::help::kProjects);
    setModal(true);
    buildList();
    buildPopupMenu();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnCn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LstPrj, 1);
    layout->addWidget(EdtPat);
    layout->addLayout(buttons);
    resize(420, 320);
    connectControls();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

void TFrmPrj::buildList()
{
    LstPrj = platform::named<QListWidget>(this, "LstPrj");
    LstPrj->setContextMenuPolicy(Qt::CustomContextMenu);
    LstPrj->installEventFilter(this);
    EdtPat = platform::named<QLineEdit>(this, "EdtPat");
    EdtDes = platform::named<QLineEdit>(LstPrj->viewport(), "EdtDes");
    EdtDes->setMaxLength(kProjectNameLength + 10);
    EdtDes->hide();
    EdtDes->installEventFilter(this);
    BtnOK1 = platform::named<QPushButton>(this, "BtnOK1");
    BtnOK1->setDefault(true);
    BtnCn1 = platform::named<QPushButton>(this, "BtnCn1");
}

void TFrmPrj::buildPopupMenu()
{
    PopMn1 = platform::named<QMenu>(this, "PopMn1");
    MnuOpn = platform::namedAction(PopMn1, "MnuOpn");
    MnuDel = platform::namedAction(PopMn1, "MnuDel");
    MnuAdd = platform::namedAction(PopMn1, "MnuAdd");
    MnuRen = platform::namedAction(PopMn1, "MnuRen");
    MnuShr = platform::namedAction(PopMn1, "MnuShr");
}

void TFrmPrj::connectControls()
{
    connect(LstPrj, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != picker_.selected()) {
            picker_.select(row);
            EdtPat->setText(picker_.folderText());
        }
    });
    connect(LstPrj, &QListWidget::itemDoubleClicked, this, [this] { acceptByMode(); });
    connect(LstPrj, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = LstPrj->itemAt(at))
            LstPrj->setCurrentItem(item);
        PopMn1->popup(LstPrj->viewport()->mapToGlobal(at));
    });
    connect(EdtPat, &QLineEdit::textEdited, this, [this](const QString& text) { picker_.setFolderText(text); });
    connect(BtnOK1, &QPushButton::clicked, this, [this] { acceptByMode(); });
    connect(BtnCn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(MnuOpn, &QAction::triggered, this, [this] { openSelected(); });
    connect(MnuDel, &QAction::triggered, this, [this] {
        picker_.deleteSelected();
        refresh();
    });
    connect(MnuAdd, &QAction::triggered, this, [this] {
        newRequested_ = true;
        reject();
    });
    connect(MnuRen, &QAction::triggered, this, [this] { startRename(); });
    connect(MnuShr, &QAction::triggered, this, [this] { checkShare(); });
    connect(EdtDes, &QLineEdit::editingFinished, this, [this] { finishRename(); });
}

TFrmPrj::~TFrmPrj()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmPrj::retranslate()
{
    setWindowTitle(picker_.mode() == ProjectPicker::Open ? kyo::tr("Select a project") : kyo::tr("Delete a project"));
    BtnOK1->setText(kyo::trHelper("OK"));
    BtnCn1->setText(kyo::trHelper("Cancel"));
    MnuOpn->setText(kyo::tr("&Open"));
    MnuDel->setText(kyo::tr("&Delete..."));
    MnuAdd->setText(kyo::tr("&New"));
    MnuRen->setText(kyo::tr("&Rename"));
    MnuShr->setText(kyo::tr("Check the &share..."));
}

bool TFrmPrj::run(ProjectPicker::Mode mode)
{
    if (platform::alreadyRunning(this))
        return false;
    newRequested_ = false;
    picker_.start(mode);
    retranslate();
    refresh();
    const bool ok = exec() == QDialog::Accepted;
    picker_.finish();
    return ok;
}

void TFrmPrj::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LstPrj->setFocus();
}

void TFrmPrj::refresh()
{
    const QSignalBlocker block(LstPrj);
    LstPrj->clear();
    LstPrj->addItems(picker_.list().names);
    LstPrj->setCurrentRow(picker_.selected());
    EdtPat->setText(picker_.folderText());
    BtnOK1->setEnabled(picker_.okEnabled());
}

void TFrmPrj::handle(ProjectPicker::Outcome outcome)
{
    if (outcome == ProjectPicker::Outcome::CloseWithOk)
        accept();
    else
        refresh();
}

void TFrmPrj::acceptByMode()
{
    if (renaming_)
        return;
    handle(picker_.accept());
}

void TFrmPrj::openSelected()
{
    handle(picker_.open());
}

void TFrmPrj::checkShare()
{
    const QString folder = picker_.folderText().trimmed();
    if (folder.isEmpty())
        return;
    auto* check = new share::TFrmShr(folder, this);
    check->setAttribute(Qt::WA_DeleteOnClose);
    check->open();
}

void TFrmPrj::startRename()
{
    QListWidgetItem* item = LstPrj->currentItem();
    if (!item)
        return;
    renaming_ = true;
    BtnOK1->setDefault(false);
    BtnOK1->setAutoDefault(false);
    EdtDes->setGeometry(LstPrj->visualItemRect(item));
    EdtDes->setText(item->text());
    EdtDes->show();
    EdtDes->setFocus();
    EdtDes->selectAll();
}

void TFrmPrj::finishRename()
{
    if (!renaming_)
        return;
    renaming_ = false;
    const QString typed = EdtDes->text();
    EdtDes->hide();
    picker_.rename(typed);
    BtnOK1->setDefault(true);
    refresh();
    LstPrj->setFocus();
}

bool TFrmPrj::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == LstPrj && key->key() == Qt::Key_Delete) {
            picker_.deleteSelected();
            refresh();
            return true;
        }
        if (watched == EdtDes && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            LstPrj->setFocus();  // Enter returns to the list; leaving the editor renames
            return true;
        }
        if (watched == EdtDes && key->key() == Qt::Key_Escape) {
            EdtDes->setText(QString());
            LstPrj->setFocus();
            return true;
        }
    }
    if (watched == EdtDes && event->type() == QEvent::FocusOut)
        finishRename();
    return QDialog::eventFilter(watched, event);
}

} // namespace kyo::store
