#include "charts/TFrmChr.h"
#include "platform/ModalGuard.h"

#include "charts/ChartExport.h"
#include "charts/ChartReport.h"
#include "core/Dialogs.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/Named.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/PreviewWindow.h"
#include "reportengine/SvgExport.h"
#include "reports/QtReportOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kyo::charts
{

TFrmChr::TFrmChr(
    ChartSelection& selection, platform::Dialogs& dialogs, reports::QtReportOutput& output, QWidget* parent)
    : QDialog(parent)
    , selection_(selection)
    , dialogs_(dialogs)
    , output_(output)
{
    setObjectName(QStringLiteral("TFrmChr"));
    build();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

TFrmChr::~TFrmChr()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmChr::build()
{
    auto* all = new QVBoxLayout(this);
    all->addLayout(buildFields());
    all->addStretch(1);
    all->addLayout(buildButtons());
    connectControls();
}

QGridLayout* TFrmChr::buildFields()
{
    using platform::named;
    auto* grid = new QGridLayout;
    int row = 0;
    auto line = [&](QLabel* label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(label, row, 0);
        if (extra) {
            grid->addWidget(field, row, 1);
            grid->addWidget(extra, row, 2);
        } else {
            grid->addWidget(field, row, 1, 1, 2);
        }
        label->setBuddy(field);
        ++row;
    };
    LblKnd = named<QLabel>(this, "LblKnd");
    CmbKnd = named<QComboBox>(this, "CmbKnd");
    line(LblKnd, CmbKnd);
    LblSrV = named<QLabel>(this, "LblSrV");
    CmbSerV = named<QComboBox>(this, "CmbSerV");
    line(LblSrV, CmbSerV);
    LblTyp = named<QLabel>(this, "LblTyp");
    ChkInc = named<QCheckBox>(this, "ChkInc");
    ChkExp = named<QCheckBox>(this, "ChkExp");
    grid->addWidget(LblTyp, row, 0);
    grid->addWidget(ChkInc, row, 1);
    grid->addWidget(ChkExp, row, 2);
    ++row;
    LblLvV = named<QLabel>(this, "LblLvV");
    EdtLvV = named<QSpinBox>(this, "EdtLvV");
    EdtLvV->setRange(0, 9);
    line(LblLvV, EdtLvV);
    LblCur = named<QLabel>(this, "LblCur");
    CmbCur = named<QComboBox>(this, "CmbCur");
    CmbCua = named<QComboBox>(this, "CmbCua");
    line(LblCur, CmbCur, CmbCua);
    LblDatTyp = named<QLabel>(this, "LblDatTyp");
    CmbDat = named<QComboBox>(this, "CmbDat");
    line(LblDatTyp, CmbDat);
    LblFrom = named<QLabel>(this, "LblFrom");
    CmcFrm = named<QDateEdit>(this, "CmcFrm");
    CmcFrm->setCalendarPopup(true);
    line(LblFrom, CmcFrm);
    LblUntil = named<QLabel>(this, "LblUntil");
    CmcUnt = named<QDateEdit>(this, "CmcUnt");
    CmcUnt->setCalendarPopup(true);
    line(LblUntil, CmcUnt);
    LblAcc = named<QLabel>(this, "LblAcc");
    EdtAcc = named<QLineEdit>(this, "EdtAcc");
    line(LblAcc, EdtAcc);
    ChkStk = named<QCheckBox>(this, "ChkStk");
    grid->addWidget(ChkStk, row++, 1, 1, 2);
    LblFlt = named<QLabel>(this, "LblFlt");
    EdtFlt = named<QLineEdit>(this, "EdtFlt");
    line(LblFlt, EdtFlt);
    LblPre = named<QLabel>(this, "LblPre");
    CmbPre = named<QComboBox>(this, "CmbPre");
    LblTgs = named<QLabel>(this, "LblTgs");
    line(LblPre, CmbPre, LblTgs);
    LblErr = named<QLabel>(this, "LblErr");
    LblErr->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    LblErr->setWordWrap(true);
    grid->addWidget(LblErr, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 220);
    return grid;
}

QHBoxLayout* TFrmChr::buildButtons()
{
    using platform::named;
    BtnOK1 = named<QPushButton>(this, "BtnOK1");
    BtnOK2 = named<QPushButton>(this, "BtnOK2");
    BtnSvg = named<QPushButton>(this, "BtnSvg");
    BtnExp = named<QPushButton>(this, "BtnExp");
    BtnEsc = named<QPushButton>(this, "BtnEsc");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { BtnOK1, BtnOK2, BtnSvg, BtnExp }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    buttons->addWidget(BtnEsc);
    return buttons;
}

void TFrmChr::connectControls()
{
    const auto changed = [this] {
        if (refreshing_)
            return;
        readControls();
        refresh();
    };
    connect(CmbKnd, qOverload<int>(&QComboBox::activated), this, changed);
    connect(CmbSerV, qOverload<int>(&QComboBox::activated), this, changed);
    connect(CmbCur, qOverload<int>(&QComboBox::activated), this, changed);
    connect(CmbCua, qOverload<int>(&QComboBox::activated), this, changed);
    connect(CmbDat, qOverload<int>(&QComboBox::activated), this, changed);
    connect(ChkInc, &QCheckBox::toggled, this, changed);
    connect(ChkExp, &QCheckBox::toggled, this, changed);
    connect(ChkStk, &QCheckBox::toggled, this, changed);
    connect(EdtLvV, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(CmcFrm, &QDateEdit::dateChanged, this, changed);
    connect(CmcUnt, &QDateEdit::dateChanged, this, changed);
    connect(EdtAcc, &QLineEdit::textEdited, this, changed);
    connect(EdtFlt, &QLineEdit::textEdited, this, changed);
    connect(CmbPre, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (refreshing_ || index <= 0)
            return;
        readControls();
        selection_.takePredefined(CmbPre->itemData(index).toChar());
        refresh();
    });
    connect(BtnOK1, &QPushButton::clicked, this, [this] { deliver(Output::Preview); });
    connect(BtnOK2, &QPushButton::clicked, this, [this] { deliver(Output::Print); });
    connect(BtnSvg, &QPushButton::clicked, this, [this] { saveSvg(); });
    connect(BtnExp, &QPushButton::clicked, this, [this] { exportFigures(nullptr); });
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmChr::retranslate()
{
    const bool was = refreshing_;
    refreshing_ = true;
    setWindowTitle(kyo::tr(N_("Charts")));
    LblKnd->setText(kyo::tr(N_("&Kind")));
    LblSrV->setText(kyo::tr(N_("Se&ries")));
    LblTyp->setText(kyo::tr(N_("Types")));
    ChkInc->setText(kyo::tr(N_("&Income")));
    ChkExp->setText(kyo::tr(N_("E&xpense")));
    LblLvV->setText(kyo::tr(N_("&Level")));
    LblCur->setText(kyo::tr(N_("C&urrency")));
    LblDatTyp->setText(kyo::tr(N_("Perio&d")));
    LblFrom->setText(kyo::tr(N_("Fro&m")));
    LblUntil->setText(kyo::tr(N_("U&ntil")));
    LblAcc->setText(kyo::tr(N_("&Accounts")));
    ChkStk->setText(kyo::tr(N_("S&tacked: the sub accounts of the first account")));
    LblFlt->setText(kyo::tr(N_("Account filt&er")));
    LblPre->setText(kyo::tr(N_("Predefined rep&ort")));
    BtnOK1->setText(kyo::tr(N_("Pre&view")));
    BtnOK2->setText(kyo::tr(N_("&Print")));
    BtnSvg->setText(kyo::tr(N_("Save as &SVG...")));
    BtnExp->setText(kyo::tr(N_("Export &figures...")));
    BtnEsc->setText(kyo::tr(N_("Close")));
    EdtAcc->setPlaceholderText(kyo::tr(N_("codes, separated by commas")));
    const int kind = CmbKnd->currentIndex();
    CmbKnd->clear();
    for (ChartKind k : { ChartKind::Budget, ChartKind::Balances, ChartKind::Rates })
        CmbKnd->addItem(chartTitle(k));
    CmbKnd->setCurrentIndex(std::max(0, kind));
    const int mode = CmbCua->currentIndex();
    CmbCua->clear();
    CmbCua->addItems({ kyo::tr(N_("Convert")), kyo::tr(N_("Select")) });
    CmbCua->setCurrentIndex(std::max(0, mode));
    const int dates = CmbDat->currentIndex();
    CmbDat->clear();
    CmbDat->addItems({ kyo::tr(N_("Current period")), kyo::tr(N_("On voucher date")), kyo::tr(N_("On value date")) });
    CmbDat->setCurrentIndex(std::max(0, dates));
    refreshing_ = was;
    if (!was && isVisible())
        refresh();
    // the texts of another language take another room
    if (layout())
        layout()->activate();
    adjustSize();
}

void TFrmChr::readControls()
{
    ChartView& v = selection_.view;
    v.kind = ChartKind(std::clamp(CmbKnd->currentIndex(), 0, 2));
    v.series = std::max(0, CmbSerV->currentIndex());
    v.income = ChkInc->isChecked();
    v.expense = ChkExp->isChecked();
    v.level = EdtLvV->value();
    v.currency = CmbCur->currentText();
    v.mode = CmbCua->currentIndex() == 1 ? QLatin1Char('S') : QLatin1Char('C');
    v.dateKind = std::max(0, CmbDat->currentIndex());
    if (v.dateKind != 0) {
        v.from = CmcFrm->date();
        v.until = CmcUnt->date();
    }
    v.accounts = EdtAcc->text();
    v.stacked = ChkStk->isChecked();
    // a tag list stays until a filter is typed over it
    if (!v.tagged() || EdtFlt->isModified())
        v.filter = EdtFlt->text();
    EdtFlt->setModified(false);
    selection_.check();
}

void TFrmChr::refresh()
{
    const bool was = refreshing_;
    refreshing_ = true;
    const ChartView& v = selection_.view;
    CmbKnd->setCurrentIndex(int(v.kind));
    CmbSerV->clear();
    CmbSerV->addItems(selection_.seriesNames());
    CmbSerV->setCurrentIndex(v.series);
    ChkInc->setChecked(v.income);
    ChkExp->setChecked(v.expense);
    EdtLvV->setValue(v.level);
    CmbCur->clear();
    CmbCur->addItems(selection_.currencyCodes());
    CmbCur->setCurrentText(v.currency);
    CmbCua->setCurrentIndex(v.mode == QLatin1Char('S') ? 1 : 0);
    CmbDat->setCurrentIndex(v.dateKind);
    CmcFrm->setDisplayFormat(selection_.dateFormat());
    CmcUnt->setDisplayFormat(selection_.dateFormat());
    CmcFrm->setDate(v.from);
    CmcUnt->setDate(v.until);
    if (EdtAcc->text() != v.accounts)
        EdtAcc->setText(v.accounts);
    ChkStk->setChecked(v.stacked);
    const QString filter = v.tagged() ? QString() : v.filter;
    if (EdtFlt->text() != filter)
        EdtFlt->setText(filter);
    LblTgs->setText(v.tagged() ? kyo::tr(N_("Tagged accounts: ")) + QString::number(v.taggedCount()) : QString());
    CmbPre->clear();
    CmbPre->addItem(QString(), QChar());
    for (const auto& [letter, description] : selection_.predefined())
        CmbPre->addItem(QString(letter) + QStringLiteral("  ") + description, letter);
    CmbPre->setCurrentIndex(0);
    // what each kind asks for
    const bool budget = v.kind == ChartKind::Budget;
    const bool rates = v.kind == ChartKind::Rates;
    for (QWidget* w :
        std::initializer_list<QWidget*> { LblTyp, ChkInc, ChkExp, LblLvV, EdtLvV, LblFlt, EdtFlt, LblTgs })
        w->setEnabled(budget);
    for (QWidget* w : std::initializer_list<QWidget*> { LblSrV, CmbSerV, LblCur, CmbCur, CmbCua })
        w->setEnabled(!rates);
    LblAcc->setEnabled(true);
    EdtAcc->setEnabled(true);
    ChkStk->setEnabled(v.kind == ChartKind::Balances);
    LblAcc->setText(rates ? kyo::tr(N_("Curre&ncies")) : kyo::tr(N_("&Accounts")));
    if (rates)
        LblUntil->setText(kyo::tr(N_("U&ntil")));
    CmcFrm->setEnabled(v.dateKind != 0);
    CmcUnt->setEnabled(v.dateKind != 0);
    LblErr->setText(v.error.isEmpty() ? QStringLiteral(" ") : v.error);
    for (QPushButton* b : { BtnOK1, BtnOK2, BtnSvg, BtnExp })
        b->setEnabled(v.error.isEmpty());
    refreshing_ = was;
}

void TFrmChr::start()
{
    platform::setHelpContext(this, ChartSelection::kHelpTopic);
    selection_.activate();
    refresh();
    if (QWidget* main = parentWidget())
        move(main->geometry().topLeft() + QPoint(20, 30));
    show();
}

void TFrmChr::run()
{
    if (platform::alreadyRunning(this))
        return;
    start();
    exec();
    QString error;
    if (!selection_.save(&error))
        dialogs_.error(error);
}

bool TFrmChr::prepare(ChartFigures* figures)
{
    readControls();
    if (!selection_.check()) {
        refresh();
        return false;
    }
    const ChartOutcome outcome = selection_.compute();
    if (!outcome.completed) {
        if (!outcome.error.isEmpty())
            dialogs_.error(outcome.error);
        return false;
    }
    chart_ = std::make_unique<ChartReport>();
    chart_->build(outcome.figures, selection_.header(outcome.figures));
    if (figures)
        *figures = outcome.figures;
    QString error;
    selection_.save(&error);
    return true;
}

void TFrmChr::deliver(Output output)
{
    // one preview at a time, brought to the front when asked for again
    static platform::ModalPlace previewPlace;
    if (output == Output::Preview && previewPlace.alreadyRunning())
        return;
    ChartFigures figures;
    if (!prepare(&figures))
        return;
    try {
        reportengine::PreparedReport prepared = reportengine::Prepare(chart_->report());
        if (output == Output::Print) {
            output_.print(prepared);
            return;
        }
        // the preview's export writes the chart's figures
        reportengine::PreviewWindow preview(prepared,
            { dialogs_, [this](reportengine::PreparedReport& r) { output_.print(r); },
                [this, &figures] { exportFigures(&figures); } },
            this);
        preview.setWindowTitle(kyo::tr(N_("Preview")) + QStringLiteral(" : ") + chart_->report().title);
        previewPlace.exec(preview);
    } catch (const std::exception& e) {
        dialogs_.error(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmChr::saveSvg()
{
    if (!prepare())
        return;
    platform::FileRequest request;
    request.title = kyo::tr(N_("Save as SVG"));
    request.fileName = reports::reportFileName(chart_->report().title, QStringLiteral("svg"));
    request.defaultSuffix = QStringLiteral("svg");
    request.filters = { { kyo::tr(N_("SVG pictures (*.svg)")), { QStringLiteral("*.svg") } },
        { kyo::tr(N_("PDF files (*.pdf)")), { QStringLiteral("*.pdf") } } };
    const auto path = dialogs_.saveFile(request);
    if (!path)
        return;
    QString error;
    try {
        const reportengine::PreparedReport prepared = reportengine::Prepare(chart_->report());
        const bool pdf = path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
        if (!(pdf ? reportengine::writePdf(prepared, *path, &error) : reportengine::writeSvg(prepared, *path, &error)))
            dialogs_.error(error);
    } catch (const std::exception& e) {
        dialogs_.error(QString::fromLocal8Bit(e.what()));
    }
}

void TFrmChr::exportFigures(const ChartFigures* shown)
{
    ChartFigures figures;
    if (shown)
        figures = *shown;
    else if (!prepare(&figures))
        return;
    platform::FileRequest request;
    request.title = kyo::tr(N_("Export to spreadsheet"));
    request.fileName = reports::reportFileName(chart_->report().title, QStringLiteral("xlsx"));
    request.defaultSuffix = QStringLiteral("xlsx");
    request.filters = { { kyo::tr(N_("Excel workbooks (*.xlsx)")), { QStringLiteral("*.xlsx") } },
        { kyo::tr(N_("CSV files (*.csv)")), { QStringLiteral("*.csv") } } };
    const auto path = dialogs_.saveFile(request);
    if (!path)
        return;
    QString error;
    const bool csv = path->endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (!(csv ? writeFigureCsv(figures, *path, &error)
              : writeFigureXlsx(figures, chartTitle(figures.kind), *path, &error)))
        dialogs_.error(error);
}

} // namespace kyo::charts
