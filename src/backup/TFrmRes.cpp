#include "backup/TFrmRes.h"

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
    platform::setHelpContext(this, 118); // the help page of backup and restore
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("LblHdr"));
    heading_->setTextFormat(Qt::PlainText);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("LblPth"));
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("EdtPth"));
    path_->setMinimumWidth(360);
    label->setBuddy(path_);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BtnBrw"));
    browse->setAutoDefault(false);
    browse->setMaximumWidth(40);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK1"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCan"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(heading_, 0, 0, 1, 2);
    grid->addWidget(label, 1, 0, 1, 2);
    grid->addWidget(path_, 2, 0);
    grid->addWidget(browse, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = dialogs_.chooseFolder({windowTitle(), path_->text()}))
            path_->setText(*chosen);
    });
    label->setText(kyo::tr("Enter restore path"));
    ok->setText(kyo::tr("OK"));
    cancel->setText(kyo::tr("Cancel"));
}

bool TFrmRes::run(const QString& heading, const QString& folder)
{
    setWindowTitle(kyo::tr("Restore"));
    findChild<QLabel*>(QStringLiteral("LblPth"))->setText(kyo::tr("Enter restore path"));
    findChild<QPushButton*>(QStringLiteral("BtnOK1"))->setText(kyo::tr("OK"));
    findChild<QPushButton*>(QStringLiteral("BtnCan"))->setText(kyo::tr("Cancel"));
    heading_->setText(heading);
    path_->setText(folder);
    path_->selectAll();
    path_->setFocus();
    adjustSize();
    return exec() == QDialog::Accepted;
}

QString TFrmRes::folder() const
{
    return path_->text();
}

} // namespace kyo::backup
