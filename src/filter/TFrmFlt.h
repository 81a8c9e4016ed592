#pragma once

#include "filter/FilterBuilder.h"
#include "filter/FilterEditor.h"

#include <QDialog>
#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kyo::app
{
struct AppState;
}

namespace kyo::filter
{

// The filter builder window: the expression, the assistant over the target
// table's dictionary rows, and the check that says "Filter not valid".
class TFrmFlt : public QDialog
{
    Q_OBJECT
public:
    TFrmFlt(app::AppState& app, QWidget* parent = nullptr);
    ~TFrmFlt() override;

    // Runs the window modally on the request (FilterEditor).
    std::optional<QString> edit(const FilterRequest& request);
    // Sets the window up for the request without running it; false when the
    // target names no dictionary source and the window closes at once.
    bool prepare(const FilterRequest& request);
    QString expression() const;
    // Leaving the window (after exec or in a test).
    void finish();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditPanel();
    void buildAssistant();
    void retranslate();
    void checkExpression();
    void prepareValueInput();
    void assistOrPaste();
    bool pasteCondition();
    void showAssistant(bool on);
    const FilterField* currentField() const;
    FilterOperator currentOperator() const;

    app::AppState& app_;
    std::unique_ptr<FilterBuilder> builder_;
    QLabel* lblEdt_ = nullptr;
    QPlainTextEdit* EdtFlt = nullptr;
    QLabel* LblVld = nullptr;
    QPushButton* BtnAst = nullptr;
    QPushButton* BtnClr = nullptr;
    QPushButton* BtnOK1 = nullptr;
    QPushButton* BtnEsc = nullptr;
    QGroupBox* GrpAst = nullptr;
    QTableWidget* dbgFld = nullptr;
    QGroupBox* RdgCon = nullptr;
    std::array<QRadioButton*, 2> connectors_ {};
    QGroupBox* RdgOpr = nullptr;
    std::array<QRadioButton*, kFilterOperatorCount> operators_ {};
    QLabel* LblVal = nullptr;
    QLineEdit* EdtVal = nullptr;
    QRadioButton* RadTru = nullptr;
    QRadioButton* RadFal = nullptr;
    QCheckBox* ChkCas = nullptr;
    QCheckBox* ChkSQL = nullptr;
    bool preparing_ = false;
    int languageListener_ = 0;
};

// A FilterEditor that shows this window.
FilterEditor filterEditor(TFrmFlt& window);

} // namespace kyo::filter
