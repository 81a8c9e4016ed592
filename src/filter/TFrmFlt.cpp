#include "filter/TFrmFlt.h"
#include "platform/Named.h"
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
    layout->addWidget(EdtFlt->parentWidget());
    layout->addWidget(GrpAst);
    GrpAst->hide();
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
    LblVld->setText(kyo::tr(N_("Filter not valid")));
    BtnAst->setText(!GrpAst->isHidden() ? kyo::tr(N_("P&aste")) : kyo::tr(N_("&Assist")));
    BtnClr->setText(kyo::tr(N_("&Clear")));
    BtnOK1->setText(kyo::trHelper(NH_("OK")));
    BtnEsc->setText(kyo::trHelper(NH_("Cancel")));
    GrpAst->setTitle(kyo::tr(N_("Assist")));
    dbgFld->setHorizontalHeaderLabels({kyo::tr(N_("Selection on:")), kyo::tr(N_("Field ")), QStringLiteral("=")});
    RdgCon->setTitle(kyo::tr(N_("Connector")));
    connectors_[0]->setText(kyo::tr(N_("a&nd")));
    connectors_[1]->setText(kyo::tr(N_("&or")));
    RdgOpr->setTitle(kyo::tr(N_("Operator")));
    for (int i = 0; i < kFilterOperatorCount; ++i)
        operators_[static_cast<size_t>(i)]->setText(kyo::tr(operatorCaption(static_cast<FilterOperator>(i))));
    RadTru->setText(kyo::tr(N_("&True")));
    RadFal->setText(kyo::tr(N_("&False")));
    ChkCas->setText(kyo::tr(N_("Case Sens&itive")));
}

void TFrmFlt::buildEditPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    auto* label = lblEdt_ = new QLabel(panel);
    EdtFlt = platform::named<QPlainTextEdit>(panel, "EdtFlt");
    EdtFlt->setTabChangesFocus(true);
    EdtFlt->setMinimumHeight(70);
    EdtFlt->installEventFilter(this);
    label->setBuddy(EdtFlt);
    LblVld = platform::named<QLabel>(panel, "LblVld");
    LblVld->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LblVld->hide();
    BtnAst = platform::named<QPushButton>(panel, "BtnAst");
    BtnAst->setAutoDefault(false);
    BtnClr = platform::named<QPushButton>(panel, "BtnClr");
    BtnClr->setAutoDefault(false);
    BtnOK1 = platform::named<QPushButton>(panel, "BtnOK1");
    BtnOK1->setAutoDefault(false);
    BtnEsc = platform::named<QPushButton>(panel, "BtnEsc");
    BtnEsc->setAutoDefault(false);
    // the builder always works in SQL mode; the box stays for the callers that set it
    ChkSQL = platform::named<QCheckBox>(panel, "ChkSQL", QStringLiteral("&SQL"));
    ChkSQL->setChecked(true);
    ChkSQL->hide();
    grid->addWidget(label, 0, 0);
    grid->addWidget(LblVld, 0, 1, Qt::AlignRight);
    grid->addWidget(EdtFlt, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAst);
    buttons->addWidget(BtnClr);
    buttons->addStretch();
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnEsc);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(BtnAst, &QPushButton::clicked, this, &TFrmFlt::assistOrPaste);
    connect(BtnClr, &QPushButton::clicked, this, [this] {
        EdtFlt->clear();
        LblVld->hide();
    });
    connect(BtnOK1, &QPushButton::clicked, this, &TFrmFlt::accept);
    connect(BtnEsc, &QPushButton::clicked, this, &TFrmFlt::reject);
}

void TFrmFlt::buildAssistant()
{
    GrpAst = platform::named<QGroupBox>(this, "GrpAst");
    auto* grid = new QGridLayout(GrpAst);
    dbgFld = platform::named<QTableWidget>(GrpAst, "dbgFld", 0, 3);
    dbgFld->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFld->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFld->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFld->verticalHeader()->hide();
    dbgFld->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    dbgFld->setMinimumWidth(360);
    dbgFld->viewport()->installEventFilter(this);
    connect(dbgFld, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && !preparing_)
            prepareValueInput();
    });
    grid->addWidget(dbgFld, 0, 0, 4, 1);

    RdgCon = platform::named<QGroupBox>(GrpAst, "RdgCon");
    auto* con = new QVBoxLayout(RdgCon);
    connectors_[0] = new QRadioButton(RdgCon);
    connectors_[1] = new QRadioButton(RdgCon);
    for (QRadioButton* b : connectors_)
        con->addWidget(b);
    grid->addWidget(RdgCon, 0, 1);

    RdgOpr = platform::named<QGroupBox>(GrpAst, "RdgOpr");
    auto* opr = new QVBoxLayout(RdgOpr);
    for (int i = 0; i < kFilterOperatorCount; ++i) {
        const auto op = static_cast<FilterOperator>(i);
        operators_[static_cast<size_t>(i)] = new QRadioButton(RdgOpr);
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
    grid->addWidget(RdgOpr, 1, 1, 3, 1);

    LblVal = platform::named<QLabel>(GrpAst, "LblVal");
    EdtVal = platform::named<QLineEdit>(GrpAst, "EdtVal");
    LblVal->setBuddy(EdtVal);
    RadTru = platform::named<QRadioButton>(GrpAst, "RadTru");
    RadFal = platform::named<QRadioButton>(GrpAst, "RadFal");
    RadTru->setChecked(true);
    ChkCas = platform::named<QCheckBox>(GrpAst, "ChkCas");
    auto* value = new QHBoxLayout;
    grid->addWidget(LblVal, 4, 0, 1, 2);
    value->addWidget(EdtVal, 1);
    value->addWidget(RadTru);
    value->addWidget(RadFal);
    value->addWidget(ChkCas);
    grid->addLayout(value, 5, 0, 1, 2);

    connect(EdtVal, &QLineEdit::textEdited, this, [this](const QString& text) {
        const FilterField* field = currentField();
        if (field && field->type == 'C' && !ChkCas->isChecked() && text != engine::upperText(text)) {
            const int cursor = EdtVal->cursorPosition();
            EdtVal->setText(engine::upperText(text));
            EdtVal->setCursorPosition(cursor);
        }
    });
    connect(ChkCas, &QCheckBox::toggled, this, [this] {
        if (preparing_)
            return;
        const QString previous = engine::upperText(EdtVal->text().trimmed());
        prepareValueInput();
        EdtVal->setText(previous);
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
    dbgFld->setRowCount(0);
    const auto& fields = builder_->fields();
    dbgFld->setRowCount(static_cast<int>(fields.size()));
    for (int row = 0; row < static_cast<int>(fields.size()); ++row) {
        const FilterField& f = fields[static_cast<size_t>(row)];
        dbgFld->setItem(row, 0, new QTableWidgetItem(f.description));
        dbgFld->setItem(row, 1, new QTableWidgetItem(f.name));
        dbgFld->setItem(row, 2, new QTableWidgetItem(QString(QLatin1Char(f.type))));
    }
    dbgFld->resizeColumnsToContents();
    dbgFld->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (!fields.empty())
        dbgFld->setCurrentCell(0, 0);
    BtnAst->setEnabled(builder_->assistAvailable());
    operators_[static_cast<size_t>(FilterOperator::Like)]->show();
    ChkCas->show();
    ChkCas->setChecked(true);
    EdtFlt->setPlainText(request.filter);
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
    return EdtFlt->toPlainText().trimmed();
}

const FilterField* TFrmFlt::currentField() const
{
    if (!builder_)
        return nullptr;
    const int row = dbgFld->currentRow();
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
    LblVld->setVisible(!builder_->check(expression()));
}

void TFrmFlt::prepareValueInput()
{
    const FilterField* field = currentField();
    if (!field)
        return;
    preparing_ = true;
    const ValueInput input = valueInputFor(*field, ChkCas->isChecked());
    LblVal->setText(input.label);
    ChkCas->setVisible(input.caseSensitiveShown);
    EdtVal->setVisible(!input.trueFalse);
    RadTru->setVisible(input.trueFalse);
    RadFal->setVisible(input.trueFalse);
    EdtVal->setValidator(nullptr);
    EdtVal->setInputMask(QString());
    EdtVal->setMaxLength(32767);
    switch (field->type) {
    case 'D':
        // the classic "00.00.0000": digits in place, the dots fixed
        EdtVal->setInputMask(QStringLiteral("99.99.9999"));
        break;
    case 'N': {
        const int w = std::max(field->width, 1);
        EdtVal->setMaxLength(w);
        EdtVal->setValidator(new QRegularExpressionValidator(
            QRegularExpression(field->decimals > 0 ? QStringLiteral("[-+ ]?[0-9 .]*([.,][0-9]*)?")
                                                   : QStringLiteral("[-+ ]?[0-9 ]*")),
            EdtVal));
        break;
    }
    case 'C':
        EdtVal->setMaxLength(std::max(field->width, 1));
        break;
    default:
        break;
    }
    const FilterOperator op = currentOperator();
    const FilterOperator kept = operatorFor(*field, op);
    if (kept != op)
        operators_[static_cast<size_t>(kept)]->setChecked(true);
    EdtVal->clear();
    preparing_ = false;
}

bool TFrmFlt::pasteCondition()
{
    const FilterField* field = currentField();
    if (!field)
        return false;
    const QString condition = assistedCondition(
        *field, currentOperator(), EdtVal->text(), ChkCas->isChecked(), RadTru->isChecked());
    EdtFlt->setPlainText(appendCondition(expression(), connectors_[1]->isChecked(), condition));
    return true;
}

void TFrmFlt::assistOrPaste()
{
    if (GrpAst->isVisible())
        pasteCondition();
    checkExpression();
    if (LblVld->isVisible())
        return;
    showAssistant(true);
    prepareValueInput();
    dbgFld->setFocus();
}

void TFrmFlt::showAssistant(bool on)
{
    GrpAst->setVisible(on);
    RdgCon->setVisible(on && !expression().isEmpty());
    BtnAst->setText(on ? kyo::tr(N_("P&aste")) : kyo::tr(N_("&Assist")));
    adjustSize();
    // the assistant makes the window taller: it stays on the screen
    if (isVisible())
        platform::placeOnScreen(this, frameGeometry().topLeft());
}

void TFrmFlt::accept()
{
    if (GrpAst->isVisible() && EdtVal->isVisible() && valuePending(EdtVal->text()))
        pasteCondition();
    checkExpression();
    if (LblVld->isVisible())
        return;
    QDialog::accept();
}

bool TFrmFlt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdtFlt) {
        if (event->type() == QEvent::FocusIn && GrpAst->isVisible())
            showAssistant(false);
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // the expression is one line of text: Enter never breaks it
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return true;
        }
    } else if (watched == dbgFld->viewport() && event->type() == QEvent::Wheel) {
        // a wheel turn moves the current row, away from the user to the prior one
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int step = wheel->angleDelta().y() > 0 ? -1 : wheel->angleDelta().y() < 0 ? 1 : 0;
        const int row = std::clamp(dbgFld->currentRow() + step, 0, std::max(dbgFld->rowCount() - 1, 0));
        if (dbgFld->rowCount() > 0)
            dbgFld->setCurrentCell(row, 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

FilterEditor filterEditor(TFrmFlt& window)
{
    return [&window](const FilterRequest& request) { return window.edit(request); };
}

} // namespace kyo::filter
