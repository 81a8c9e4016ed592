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
    auto* label = platform::named<QLabel>(this, "LblPth");
    EdtPth = platform::named<QLineEdit>(this, "EdtPth");
    EdtPth->setMinimumWidth(360);
    label->setBuddy(EdtPth);
    auto* browse = platform::named<QPushButton>(this, "BtnBrw", QStringLiteral("..."));
    browse->setAutoDefault(false);
    browse->setMaximumWidth(40);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK1"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCan"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(LblHdr, 0, 0, 1, 2);
    grid->addWidget(label, 1, 0, 1, 2);
    grid->addWidget(EdtPth, 2, 0);
    grid->addWidget(browse, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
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
    findChild<QLabel*>(QStringLiteral("LblPth"))->setText(kyo::tr("Enter restore path"));
    findChild<QPushButton*>(QStringLiteral("BtnOK1"))->setText(kyo::tr("OK"));
    findChild<QPushButton*>(QStringLiteral("BtnCan"))->setText(kyo::tr("Cancel"));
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
