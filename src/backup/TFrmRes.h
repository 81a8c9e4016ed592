#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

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

    // Shows the dialog modally; the typed folder on OK.
    bool run(const QString& heading, const QString& folder);
    QString folder() const;

private:
    platform::Dialogs& dialogs_;
    QLabel* LblHdr;
    QLineEdit* EdtPth;
};

} // namespace kyo::backup
