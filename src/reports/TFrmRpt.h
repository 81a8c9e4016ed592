#pragma once

#include "reports/ReportDialog.h"

#include <QDialog>
#include <map>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kyo::platform {
class DbGrid;
class TableModel;
} // namespace kyo::platform

namespace kyo::reports {

// The report definition window, "Report Definition": one family's controls
// over ReportDialog, which holds every rule. Thin: each control forwards its
// event to the operation of the same name and shows the dialog's view again.
class TFrmRpt : public QDialog {
    Q_OBJECT
public:
    TFrmRpt(ReportDialog& dialog, store::TDM1& dm, QWidget* parent = nullptr);
    ~TFrmRpt() override;

    // Opens on the definition string; true when closed with Preview or Print.
    bool run();
    // Opens without waiting (tests).
    void start();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void retranslate();
    void refresh();
    void closeOk(int mode);

    ReportDialog& dialog_;
    store::TDM1& dm_;
    bool refreshing_ = false;
    std::map<QString, QWidget*> w_;
    platform::TableModel* accModel_ = nullptr;
    platform::DbGrid* grid_ = nullptr;
    int languageListener_ = 0;
};

} // namespace kyo::reports
