#include "backup/TFrmRes.h"
#include "platform/ModalGuard.h"
#include "core/HelpContexts.h"

#include "platform/Named.h"

#include "core/Translation.h"
#include "core/Dialogs.h"
#include "platform/HelpContext.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kyo::backup {

TFrmRes::TFrmRes(platform::Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFrmRes"));
    setModal(true);
    platform::setHelpContext(this, app::help::kBackupRestore);
    LblHdr = platform::named<QLabel>(this, "LblHdr");
    LblHdr->setTextFormat(Qt::PlainText);
    LblPth = platform::named<QLabel>(this, "LblPth");
    EdtPth = platform::named<QLineEdit>(this, "EdtPth");
    EdtPth->setMinimumWidth(360);
    LblPth->setBuddy(EdtPth);
    BtnBrw = platform::named<QPushButton>(this, "BtnBrw", QStringLiteral("..."));
    BtnBrw->setAutoDefault(false);
    BtnBrw->setMaximumWidth(40);
    auto* buttons = new QDialogButtonBox(this);
    BtnOK1 = platform::named<QPushButton>(buttons, "BtnOK1");
    buttons->addButton(BtnOK1, QDialogButtonBox::AcceptRole);
    BtnOK1->setDefault(true);
    BtnCan = platform::named<QPushButton>(buttons, "BtnCan");
    buttons->addButton(BtnCan, QDialogButtonBox::RejectRole);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LblHdr, 0, 0, 1, 2);
    grid->addWidget(LblPth, 1, 0, 1, 2);
    grid->addWidget(EdtPth, 2, 0);
    grid->addWidget(BtnBrw, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnBrw, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = dialogs_.chooseFolder({windowTitle(), EdtPth->text()}))
            EdtPth->setText(*chosen);
    });
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmRes::~TFrmRes()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmRes::retranslate()
{
    setWindowTitle(kyo::tr("Restore"));
    LblPth->setText(kyo::tr("Enter restore path"));
    BtnOK1->setText(kyo::tr("OK"));
    BtnCan->setText(kyo::tr("Cancel"));
}

bool TFrmRes::run(const QString& heading, const QString& folder)
{
    if (platform::alreadyRunning(this))
        return false;
    LblHdr->setText(heading);
    EdtPth->setText(folder);
    EdtPth->selectAll();
    EdtPth->setFocus();
    adjustSize();
    return exec() == QDialog::Accepted;
}

QString TFrmRes::folder() const
{
    return EdtPth->text();
}

} // namespace kyo::backup
