#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kyo::platform {
class Dialogs;
}

namespace kyo::backup {

// The restore dialog: the archive's heading, the field for the folder to
// restore into (prefilled with the folder the backup was made of), a button
// that browses for a folder, OK and Cancel.
class TFrmRes : public QDialog {
    Q_OBJECT
public:
    TFrmRes(platform::Dialogs& dialogs, QWidget* parent);
    ~TFrmRes() override;

    // Shows the dialog modally; the typed folder on OK.
    bool run(const QString& heading, const QString& folder);
    QString folder() const;

private:
    void retranslate();

    platform::Dialogs& dialogs_;
    QLabel* LblHdr;
    QLabel* LblPth;
    QLineEdit* EdtPth;
    QPushButton* BtnBrw;
    QPushButton* BtnOK1;
    QPushButton* BtnCan;
    int languageListener_ = 0;
};

} // namespace kyo::backup
