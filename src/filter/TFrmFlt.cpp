#include "filter/TFrmFlt.h"
#include "platform/ModalGuard.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "engine/TextCase.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "platform/WindowPlacement.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kyo::filter
{

TFrmFlt::TFrmFlt(app::AppState& app, QWidget* parent)
    : QDialog(parent)
    , app_(app)
{
    setObjectName(QStringLiteral("TFrmFlt"));
    platform::setHelpContext(this, app::help::kFilterBuilder);
    auto* layout = new QVBoxLayout(this);
    buildEditPanel();
    buildAssistant();
    layout->addWidget(edtFlt_->parentWidget());
    layout->addWidget(grpAst_);
    grpAst_->hide();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmFlt::~TFrmFlt()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmFlt::retranslate()
{
    setWindowTitle(kyo::tr(N_("Filter")));
    lblEdt_->setText(kyo::tr(N_("E&dit")));
    lblVld_->setText(kyo::tr(N_("Filter not valid")));
    btnAst_->setText(!grpAst_->isHidden() ? kyo::tr(N_("P&aste")) : kyo::tr(N_("&Assist")));
    btnClr_->setText(kyo::tr(N_("&Clear")));
    btnOK1_->setText(kyo::trHelper(NH_("OK")));
    btnEsc_->setText(kyo::trHelper(NH_("Cancel")));
    grpAst_->setTitle(kyo::tr(N_("Assist")));
    dbgFld_->setHorizontalHeaderLabels({kyo::tr(N_("Selection on:")), kyo::tr(N_("Field ")), QStringLiteral("=")});
    rdgCon_->setTitle(kyo::tr(N_("Connector")));
    connectors_[0]->setText(kyo::tr(N_("a&nd")));
    connectors_[1]->setText(kyo::tr(N_("&or")));
    rdgOpr_->setTitle(kyo::tr(N_("Operator")));
    for (int i = 0; i < kFilterOperatorCount; ++i)
        operators_[static_cast<size_t>(i)]->setText(kyo::tr(operatorCaption(static_cast<FilterOperator>(i))));
    radTru_->setText(kyo::tr(N_("&True")));
    radFal_->setText(kyo::tr(N_("&False")));
    chkCas_->setText(kyo::tr(N_("Case Sens&itive")));
}

void TFrmFlt::buildEditPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    auto* label = lblEdt_ = new QLabel(panel);
    edtFlt_ = new QPlainTextEdit(panel);
    edtFlt_->setObjectName(QStringLiteral("EdtFlt"));
    edtFlt_->setTabChangesFocus(true);
    edtFlt_->setMinimumHeight(70);
    edtFlt_->installEventFilter(this);
    label->setBuddy(edtFlt_);
    lblVld_ = new QLabel(panel);
    lblVld_->setObjectName(QStringLiteral("LblVld"));
    lblVld_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblVld_->hide();
    btnAst_ = new QPushButton(panel);
    btnAst_->setObjectName(QStringLiteral("BtnAst"));
    btnAst_->setAutoDefault(false);
    btnClr_ = new QPushButton(panel);
    btnClr_->setObjectName(QStringLiteral("BtnClr"));
    btnClr_->setAutoDefault(false);
    btnOK1_ = new QPushButton(panel);
    btnOK1_->setObjectName(QStringLiteral("BtnOK1"));
    btnOK1_->setAutoDefault(false);
    btnEsc_ = new QPushButton(panel);
    btnEsc_->setObjectName(QStringLiteral("BtnEsc"));
    btnEsc_->setAutoDefault(false);
    // the builder always works in SQL mode; the box stays for the callers that set it
    chkSql_ = new QCheckBox(QStringLiteral("&SQL"), panel);
    chkSql_->setObjectName(QStringLiteral("ChkSQL"));
    chkSql_->setChecked(true);
    chkSql_->hide();
    grid->addWidget(label, 0, 0);
    grid->addWidget(lblVld_, 0, 1, Qt::AlignRight);
    grid->addWidget(edtFlt_, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAst_);
    buttons->addWidget(btnClr_);
    buttons->addStretch();
    buttons->addWidget(btnOK1_);
    buttons->addWidget(btnEsc_);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(btnAst_, &QPushButton::clicked, this, &TFrmFlt::assistOrPaste);
    connect(btnClr_, &QPushButton::clicked, this, [this] {
        edtFlt_->clear();
        lblVld_->hide();
    });
    connect(btnOK1_, &QPushButton::clicked, this, &TFrmFlt::accept);
    connect(btnEsc_, &QPushButton::clicked, this, &TFrmFlt::reject);
}

void TFrmFlt::buildAssistant()
{
    grpAst_ = new QGroupBox(this);
    grpAst_->setObjectName(QStringLiteral("GrpAst"));
    auto* grid = new QGridLayout(grpAst_);
    dbgFld_ = new QTableWidget(0, 3, grpAst_);
    dbgFld_->setObjectName(QStringLiteral("dbgFld"));
    dbgFld_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFld_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFld_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFld_->verticalHeader()->hide();
    dbgFld_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    dbgFld_->setMinimumWidth(360);
    dbgFld_->viewport()->installEventFilter(this);
    connect(dbgFld_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && !preparing_)
            prepareValueInput();
    });
    grid->addWidget(dbgFld_, 0, 0, 4, 1);

    rdgCon_ = new QGroupBox(grpAst_);
    rdgCon_->setObjectName(QStringLiteral("RdgCon"));
    auto* con = new QVBoxLayout(rdgCon_);
    connectors_[0] = new QRadioButton(rdgCon_);
    connectors_[1] = new QRadioButton(rdgCon_);
    for (QRadioButton* b : connectors_)
        con->addWidget(b);
    grid->addWidget(rdgCon_, 0, 1);

    rdgOpr_ = new QGroupBox(grpAst_);
    rdgOpr_->setObjectName(QStringLiteral("RdgOpr"));
    auto* opr = new QVBoxLayout(rdgOpr_);
    for (int i = 0; i < kFilterOperatorCount; ++i) {
        const auto op = static_cast<FilterOperator>(i);
        operators_[static_cast<size_t>(i)] = new QRadioButton(rdgOpr_);
        opr->addWidget(operators_[static_cast<size_t>(i)]);
        connect(operators_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, op](bool on) {
            const FilterField* field = currentField();
            if (!on || preparing_ || !field)
                return;
            const FilterOperator kept = operatorFor(*field, op);
            if (kept != op)
                operators_[static_cast<size_t>(kept)]->setChecked(true);
        });
    }
    grid->addWidget(rdgOpr_, 1, 1, 3, 1);

    lblVal_ = new QLabel(grpAst_);
    lblVal_->setObjectName(QStringLiteral("LblVal"));
    edtVal_ = new QLineEdit(grpAst_);
    edtVal_->setObjectName(QStringLiteral("EdtVal"));
    lblVal_->setBuddy(edtVal_);
    radTru_ = new QRadioButton(grpAst_);
    radTru_->setObjectName(QStringLiteral("RadTru"));
    radFal_ = new QRadioButton(grpAst_);
    radFal_->setObjectName(QStringLiteral("RadFal"));
    radTru_->setChecked(true);
    chkCas_ = new QCheckBox(grpAst_);
    chkCas_->setObjectName(QStringLiteral("ChkCas"));
    auto* value = new QHBoxLayout;
    grid->addWidget(lblVal_, 4, 0, 1, 2);
    value->addWidget(edtVal_, 1);
    value->addWidget(radTru_);
    value->addWidget(radFal_);
    value->addWidget(chkCas_);
    grid->addLayout(value, 5, 0, 1, 2);

    connect(edtVal_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const FilterField* field = currentField();
        if (field && field->type == 'C' && !chkCas_->isChecked() && text != engine::upperText(text)) {
            const int cursor = edtVal_->cursorPosition();
            edtVal_->setText(engine::upperText(text));
            edtVal_->setCursorPosition(cursor);
        }
    });
    connect(chkCas_, &QCheckBox::toggled, this, [this] {
        if (preparing_)
            return;
        const QString previous = engine::upperText(edtVal_->text().trimmed());
        prepareValueInput();
        edtVal_->setText(previous);
    });
}

bool TFrmFlt::prepare(const FilterRequest& request)
{
    app_.screenTag = QStringLiteral("FFlt");
    builder_ = std::make_unique<FilterBuilder>(request.tablePath, app_.programFolder, app_.languageCode);
    if (!builder_->sourceCode())
        return false;
    builder_->loadDictionary();
    preparing_ = true;
    dbgFld_->setRowCount(0);
    const auto& fields = builder_->fields();
    dbgFld_->setRowCount(static_cast<int>(fields.size()));
    for (int row = 0; row < static_cast<int>(fields.size()); ++row) {
        const FilterField& f = fields[static_cast<size_t>(row)];
        dbgFld_->setItem(row, 0, new QTableWidgetItem(f.description));
        dbgFld_->setItem(row, 1, new QTableWidgetItem(f.name));
        dbgFld_->setItem(row, 2, new QTableWidgetItem(QString(QLatin1Char(f.type))));
    }
    dbgFld_->resizeColumnsToContents();
    dbgFld_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (!fields.empty())
        dbgFld_->setCurrentCell(0, 0);
    btnAst_->setEnabled(builder_->assistAvailable());
    operators_[static_cast<size_t>(FilterOperator::Like)]->show();
    chkCas_->show();
    chkCas_->setChecked(true);
    edtFlt_->setPlainText(request.filter);
    preparing_ = false;
    checkExpression();
    showAssistant(false);
    connectors_[0]->setChecked(true);
    operators_[0]->setChecked(true);
    return true;
}

std::optional<QString> TFrmFlt::edit(const FilterRequest& request)
{
    if (platform::alreadyRunning(this))
        return std::nullopt;
    if (!prepare(request)) {
        finish();
        return std::nullopt;
    }
    const int result = exec();
    finish();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return expression();
}

void TFrmFlt::finish()
{
    app_.screenTag.clear();
}

QString TFrmFlt::expression() const
{
    return edtFlt_->toPlainText().trimmed();
}

const FilterField* TFrmFlt::currentField() const
{
    if (!builder_)
        return nullptr;
    const int row = dbgFld_->currentRow();
    const auto& fields = builder_->fields();
    return row >= 0 && row < static_cast<int>(fields.size()) ? &fields[static_cast<size_t>(row)] : nullptr;
}

FilterOperator TFrmFlt::currentOperator() const
{
    for (int i = 0; i < kFilterOperatorCount; ++i)
        if (operators_[static_cast<size_t>(i)]->isChecked())
            return static_cast<FilterOperator>(i);
    return FilterOperator::Equal;
}

void TFrmFlt::checkExpression()
{
    if (!builder_)
        return;
    lblVld_->setVisible(!builder_->check(expression()));
}

void TFrmFlt::prepareValueInput()
{
    const FilterField* field = currentField();
    if (!field)
        return;
    preparing_ = true;
    const ValueInput input = valueInputFor(*field, chkCas_->isChecked());
    lblVal_->setText(input.label);
    chkCas_->setVisible(input.caseSensitiveShown);
    edtVal_->setVisible(!input.trueFalse);
    radTru_->setVisible(input.trueFalse);
    radFal_->setVisible(input.trueFalse);
    edtVal_->setValidator(nullptr);
    edtVal_->setInputMask(QString());
    edtVal_->setMaxLength(32767);
    switch (field->type) {
    case 'D':
        // the classic "00.00.0000": digits in place, the dots fixed
        edtVal_->setInputMask(QStringLiteral("99.99.9999"));
        break;
    case 'N': {
        const int w = std::max(field->width, 1);
        edtVal_->setMaxLength(w);
        edtVal_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(field->decimals > 0 ? QStringLiteral("[-+ ]?[0-9 .]*([.,][0-9]*)?")
                                                   : QStringLiteral("[-+ ]?[0-9 ]*")),
            edtVal_));
        break;
    }
    case 'C':
        edtVal_->setMaxLength(std::max(field->width, 1));
        break;
    default:
        break;
    }
    const FilterOperator op = currentOperator();
    const FilterOperator kept = operatorFor(*field, op);
    if (kept != op)
        operators_[static_cast<size_t>(kept)]->setChecked(true);
    edtVal_->clear();
    preparing_ = false;
}

bool TFrmFlt::pasteCondition()
{
    const FilterField* field = currentField();
    if (!field)
        return false;
    const QString condition = assistedCondition(
        *field, currentOperator(), edtVal_->text(), chkCas_->isChecked(), radTru_->isChecked());
    edtFlt_->setPlainText(appendCondition(expression(), connectors_[1]->isChecked(), condition));
    return true;
}

void TFrmFlt::assistOrPaste()
{
    if (grpAst_->isVisible())
        pasteCondition();
    checkExpression();
    if (lblVld_->isVisible())
        return;
    showAssistant(true);
    prepareValueInput();
    dbgFld_->setFocus();
}

void TFrmFlt::showAssistant(bool on)
{
    grpAst_->setVisible(on);
    rdgCon_->setVisible(on && !expression().isEmpty());
    btnAst_->setText(on ? kyo::tr(N_("P&aste")) : kyo::tr(N_("&Assist")));
    adjustSize();
    // the assistant makes the window taller: it stays on the screen
    if (isVisible())
        platform::placeOnScreen(this, frameGeometry().topLeft());
}

void TFrmFlt::accept()
{
    if (grpAst_->isVisible() && edtVal_->isVisible() && valuePending(edtVal_->text()))
        pasteCondition();
    checkExpression();
    if (lblVld_->isVisible())
        return;
    QDialog::accept();
}

bool TFrmFlt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFlt_) {
        if (event->type() == QEvent::FocusIn && grpAst_->isVisible())
            showAssistant(false);
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // the expression is one line of text: Enter never breaks it
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return true;
        }
    } else if (watched == dbgFld_->viewport() && event->type() == QEvent::Wheel) {
        // a wheel turn moves the current row, away from the user to the prior one
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int step = wheel->angleDelta().y() > 0 ? -1 : wheel->angleDelta().y() < 0 ? 1 : 0;
        const int row = std::clamp(dbgFld_->currentRow() + step, 0, std::max(dbgFld_->rowCount() - 1, 0));
        if (dbgFld_->rowCount() > 0)
            dbgFld_->setCurrentCell(row, 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

FilterEditor filterEditor(TFrmFlt& window)
{
    return [&window](const FilterRequest& request) { return window.edit(request); };
}

} // namespace kyo::filter
