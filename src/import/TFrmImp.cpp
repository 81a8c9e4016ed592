#include "import/TFrmImp.h"
#include "platform/ModalGuard.h"
#include "core/HelpContexts.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Dialogs.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/Named.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kyo::import
{

using platform::named;

namespace
{


QString nameOf(const char* stem, int i)
{
    return QString::fromLatin1(stem) + QString::number(i);
}

template <typename T>
T* numbered(QWidget* parent, const char* stem, int i)
{
    return platform::named<T>(parent, nameOf(stem, i));
}

} // namespace

TFrmImp::TFrmImp(ImportSession& session, platform::Dialogs& dialogs, QWidget* mainWindow)
    : QDialog(mainWindow)
    , s_(session)
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("TFrmImp"));
    setModal(true);
    platform::setHelpContext(this, app::help::kImport);

    auto* layout = new QVBoxLayout(this);
    buildModeRow(*layout);
    buildImportPanel(*layout);
    buildAutomaticPanel(*layout);
    buildMessagePanel(*layout);
    buildPrintPanel(*layout);
    buildButtons(*layout);
    resize(560, 460);
    connectCommands();

    s_.changed = [this] { display(); };
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
}

void TFrmImp::buildModeRow(QVBoxLayout& layout)
{
    BtnHis = named<QPushButton>(this, "BtnHis");
    BtnSet = named<QPushButton>(this, "BtnSet");
    BtnAut = named<QPushButton>(this, "BtnAut");
    modes_ = new QButtonGroup(this);
    for (QPushButton* b : { BtnHis, BtnSet, BtnAut }) {
        b->setCheckable(true);
        modes_->addButton(b);
    }
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(BtnHis);
    modeRow->addWidget(BtnSet);
    modeRow->addWidget(BtnAut);
    modeRow->addStretch();
    buildNavigator(*modeRow);
    layout.addLayout(modeRow);
}

void TFrmImp::buildNavigator(QHBoxLayout& row)
{
    NavImp = named<QFrame>(this, "NavImp");
    auto* navRow = new QHBoxLayout(NavImp);
    navRow->setContentsMargins(0, 0, 0, 0);
    const char* arrows[] = { "|<", "<", ">", ">|" };
    for (int i = 0; i < 4; ++i) {
        nav_[static_cast<size_t>(i)] = numbered<QToolButton>(NavImp, "NavImp", i);
        nav_[static_cast<size_t>(i)]->setText(QString::fromLatin1(arrows[i]));
        navRow->addWidget(nav_[static_cast<size_t>(i)]);
        connect(nav_[static_cast<size_t>(i)], &QToolButton::clicked, this, [this, i] { s_.moveInHistory(static_cast<ImportSession::HistoryMove>(i)); });
    }
    row.addWidget(NavImp);
}

void TFrmImp::buildImportPanel(QVBoxLayout& layout)
{
    PnlImp = named<QFrame>(this, "PnlImp");
    PnlImp->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(PnlImp);
    LblSrc = named<QLabel>(PnlImp, "LblSrc");
    EdtSrc = named<QLineEdit>(PnlImp, "EdtSrc");
    LblSrc->setBuddy(EdtSrc);
    BtnBrw = named<QPushButton>(PnlImp, "BtnBrw");
    grid->addWidget(LblSrc, 0, 0);
    grid->addWidget(EdtSrc, 0, 1, 1, 3);
    grid->addWidget(BtnBrw, 0, 4);
    LblVs0 = named<QLabel>(PnlImp, "LblVs0");
    EdtVs0 = named<QLineEdit>(PnlImp, "EdtVs0");
    LblVs1 = named<QLabel>(PnlImp, "LblVs1");
    EdtVs1 = named<QLineEdit>(PnlImp, "EdtVs1");
    LblPrj = named<QLabel>(PnlImp, "LblPrj");
    for (QLineEdit* e : { EdtVs0, EdtVs1 }) {
        e->setMaxLength(5);
        e->setInputMask(QStringLiteral("99999"));
        e->setFixedWidth(70);
    }
    grid->addWidget(LblVs0, 1, 0);
    grid->addWidget(EdtVs0, 1, 1);
    grid->addWidget(LblVs1, 1, 2);
    grid->addWidget(EdtVs1, 1, 3);
    grid->addWidget(LblPrj, 1, 4);
    for (int s = 0; s < 5; ++s) {
        const size_t i = static_cast<size_t>(s);
        LblSr[i] = numbered<QLabel>(PnlImp, "LblSr", s);
        CmbSr[i] = numbered<QComboBox>(PnlImp, "CmbSr", s);
        LblDt[i] = numbered<QLabel>(PnlImp, "LblDt", s);
        CmbDt[i] = numbered<QComboBox>(PnlImp, "CmbDt", s);
        grid->addWidget(LblSr[i], 2 + s, 0);
        grid->addWidget(CmbSr[i], 2 + s, 1);
        grid->addWidget(LblDt[i], 2 + s, 2);
        grid->addWidget(CmbDt[i], 2 + s, 3, 1, 2, Qt::AlignLeft);
        connect(CmbSr[i], qOverload<int>(&QComboBox::activated), this,
            [this, s](int index) { s_.setSeriesAction(s, index == 0 ? SeriesAction::Copy : index == 1 ? SeriesAction::Specify : SeriesAction::Ignore); });
        connect(CmbDt[i], qOverload<int>(&QComboBox::activated), this,
            [this, s, i](int) { s_.setSeriesDetail(s, CmbDt[i]->currentText()); });
    }
    CmbSr[0]->setEnabled(false);
    buildTargetRows(*grid);
    layout.addWidget(PnlImp);
}

void TFrmImp::buildTargetRows(QGridLayout& grid)
{
    LblVT0 = named<QLabel>(PnlImp, "LblVT0");
    EdtVT0 = named<QLineEdit>(PnlImp, "EdtVT0");
    LblVT1 = named<QLabel>(PnlImp, "LblVT1");
    EdtVT1 = named<QLineEdit>(PnlImp, "EdtVT1");
    ChkSum = named<QCheckBox>(PnlImp, "ChkSum");
    EdtDat = named<QLineEdit>(PnlImp, "EdtDat");
    for (QLineEdit* e : { EdtVT0, EdtVT1, EdtDat }) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    EdtVT0->setFixedWidth(70);
    EdtVT1->setFixedWidth(70);
    grid.addWidget(LblVT0, 7, 0);
    grid.addWidget(EdtVT0, 7, 1);
    grid.addWidget(LblVT1, 7, 2);
    grid.addWidget(EdtVT1, 7, 3);
    grid.addWidget(ChkSum, 8, 0, 1, 2);
    grid.addWidget(EdtDat, 8, 3);
    grid.setColumnStretch(4, 1);
}

void TFrmImp::buildAutomaticPanel(QVBoxLayout& layout)
{
    PnlAut = named<QFrame>(this, "PnlAut");
    auto* autLayout = new QVBoxLayout(PnlAut);
    autLayout->setContentsMargins(0, 0, 0, 0);
    dbgAut = named<QTableWidget>(PnlAut, "dbgAut");
    dbgAut->setColumnCount(5);
    dbgAut->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgAut->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgAut->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAut->verticalHeader()->setVisible(false);
    dbgAut->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    dbgAut->setColumnWidth(0, 24);
    dbgAut->setColumnWidth(1, 110);
    dbgAut->setColumnWidth(3, 60);
    dbgAut->setColumnWidth(4, 60);
    dbgAut->installEventFilter(this);
    connect(dbgAut, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            s_.tagKey(row, TagKey::ShiftSpace);
    });
    LblTag = named<QLabel>(PnlAut, "LblTag");
    autLayout->addWidget(dbgAut);
    autLayout->addWidget(LblTag);
    layout.addWidget(PnlAut);
}

void TFrmImp::buildMessagePanel(QVBoxLayout& layout)
{
    PnlMsg = named<QLabel>(this, "PnlMsg");
    PnlMsg->setAlignment(Qt::AlignCenter);
    PnlMsg->setFrameShape(QFrame::Panel);
    layout.addWidget(PnlMsg);
}

void TFrmImp::buildPrintPanel(QVBoxLayout& layout)
{
    PnlPrn = named<QFrame>(this, "PnlPrn");
    auto* prnLayout = new QVBoxLayout(PnlPrn);
    LblCnt = named<QLabel>(PnlPrn, "LblCnt");
    RdgPrV = named<QGroupBox>(PnlPrn, "RdgPrV");
    auto* radios = new QHBoxLayout(RdgPrV);
    for (int i = 0; i < 3; ++i) {
        print_[static_cast<size_t>(i)] = numbered<QRadioButton>(RdgPrV, "RdgPrV", i);
        radios->addWidget(print_[static_cast<size_t>(i)]);
        connect(print_[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                s_.print = static_cast<PrintChoice>(i);
        });
    }
    prnLayout->addWidget(LblCnt);
    prnLayout->addWidget(RdgPrV);
    layout.addWidget(PnlPrn);
}

void TFrmImp::buildButtons(QVBoxLayout& layout)
{
    BtnGo1 = named<QPushButton>(this, "BtnGo1");
    BtnEsc = named<QPushButton>(this, "BtnEsc");
    BtnGo1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnGo1);
    buttons->addWidget(BtnEsc);
    layout.addStretch();
    layout.addLayout(buttons);
}

void TFrmImp::connectCommands()
{
    connect(BtnHis, &QPushButton::clicked, this, [this] { s_.selectMode(ImportMode::History); });
    connect(BtnSet, &QPushButton::clicked, this, [this] { s_.selectMode(ImportMode::Setup); });
    connect(BtnAut, &QPushButton::clicked, this, [this] {
        s_.selectMode(ImportMode::Automatic);
        if (s_.mode == ImportMode::Automatic && !s_.automatic.empty())
            dbgAut->setFocus();
    });
    connect(BtnBrw, &QPushButton::clicked, this, &TFrmImp::browse);
    for (QLineEdit* e : { EdtSrc, EdtVs0, EdtVs1 })
        connect(e, &QLineEdit::editingFinished, this, &TFrmImp::sourceLeft);
    connect(ChkSum, &QCheckBox::clicked, this, [this](bool on) { s_.setSummarize(on); });
    connect(BtnGo1, &QPushButton::clicked, this, [this] {
        if (s_.takeTypedSource(EdtSrc->text(), EdtVs0->text(), EdtVs1->text()))
            s_.proceed();
    });
    connect(BtnEsc, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmImp::~TFrmImp()
{
    translation::removeLanguageListener(languageListener_);
    s_.changed = nullptr;
}

void TFrmImp::retranslate()
{
    setWindowTitle(kyo::tr("Import"));
    BtnHis->setText(kyo::tr("&History"));
    BtnSet->setText(kyo::tr("&Setup"));
    BtnAut->setText(kyo::tr("&Automatic"));
    LblSrc->setText(kyo::tr("Dri&ve:\\Path"));
    BtnBrw->setText(kyo::tr("&Browse..."));
    LblVs0->setText(kyo::tr("Voucher No. "));
    LblVs1->setText(kyo::tr("until"));
    LblVT0->setText(kyo::tr("Voucher No. "));
    LblVT1->setText(kyo::tr("until"));
    ChkSum->setText(kyo::tr("Su&mmarize"));
    dbgAut->setHorizontalHeaderLabels({ QString(kTagMark), kyo::tr("Project"), kyo::tr("Source"), kyo::tr("From"), kyo::tr("Until") });
    LblTag->setText(kyo::tr("F9=Tag  F5=All  F6=Clear"));
    RdgPrV->setTitle(kyo::tr("Print Voucher"));
    print_[0]->setText(kyo::tr("No&w"));
    print_[1]->setText(kyo::tr("&Later"));
    print_[2]->setText(kyo::tr("Ne&ver"));
    BtnEsc->setText(kyo::tr("Cancel"));
    display();
}

void TFrmImp::showImport()
{
    if (platform::alreadyRunning(this))
        return;
    s_.open();
    print_[0]->setChecked(true);
    s_.print = PrintChoice::Now;
    if (parentWidget())
        platform::placeOnScreen(this, parentWidget()->window()->frameGeometry().topLeft() + QPoint(20, 30));
    exec();
}

void TFrmImp::done(int result)
{
    s_.close();
    QDialog::done(result);
}

void TFrmImp::sourceLeft()
{
    if (updating_)
        return;
    QWidget* next = QApplication::focusWidget();
    if (next == EdtSrc || next == BtnBrw)
        return;
    // only a field the user changed or left counts: a redisplay does not
    s_.leaveSource(EdtSrc->text(), EdtVs0->text(), EdtVs1->text());
}

void TFrmImp::browse()
{
    const QString start = ImportSession::browseStart(EdtSrc->text());
    const std::optional<QString> chosen = dialogs_.chooseFolder({ kyo::tr("Select a folder"), start });
    if (!chosen)
        return;
    EdtSrc->setText(*chosen);
    s_.leaveSource(*chosen, EdtVs0->text(), EdtVs1->text());
}

bool TFrmImp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgAut && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = dbgAut->currentRow();
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_F9) {
            const bool shift = key->modifiers() & Qt::ShiftModifier;
            s_.tagKey(row, shift ? TagKey::ShiftSpace : TagKey::Space);
            dbgAut->setCurrentCell(shift ? row : std::min(row + 1, dbgAut->rowCount() - 1), 0);
            return true;
        }
        if (key->key() == Qt::Key_F5 || key->key() == Qt::Key_F6) {
            s_.tagKey(row, key->key() == Qt::Key_F5 ? TagKey::F5 : TagKey::F6);
            dbgAut->setCurrentCell(row, 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmImp::display()
{
    updating_ = true;
    const ImportMode mode = s_.mode;
    const bool setup = mode == ImportMode::Setup;
    BtnHis->setEnabled(s_.hasHistory);
    BtnAut->setEnabled(s_.hasHistory);
    (mode == ImportMode::History ? BtnHis : setup ? BtnSet : BtnAut)->setChecked(true);
    NavImp->setVisible(mode == ImportMode::History);
    PnlImp->setVisible(mode != ImportMode::Automatic && !s_.printPanel);
    PnlImp->setEnabled(setup && s_.panelEnabled);
    BtnBrw->setVisible(setup);
    PnlAut->setVisible(mode == ImportMode::Automatic && !s_.printPanel);
    PnlPrn->setVisible(s_.printPanel);
    PnlMsg->setVisible(!s_.message.isEmpty());
    PnlMsg->setText(s_.message);
    LblCnt->setText(s_.countText);

    const ImportSettings& st = s_.settings;
    for (int s = 0; s < 5; ++s) {
        const size_t i = static_cast<size_t>(s);
        const bool shown = s_.seriesCount(s) != 0;
        LblSr[i]->setText(s_.seriesName(s));
        LblSr[i]->setVisible(shown);
        CmbSr[i]->clear();
        CmbSr[i]->addItems({ kyo::tr("Copy"), kyo::tr("Specify"), kyo::tr("Ignore") });
        CmbSr[i]->setCurrentIndex(static_cast<int>(st.action(s) == SeriesAction::Copy ? 0 : st.action(s) == SeriesAction::Specify ? 1 : 2));
        CmbSr[i]->setVisible(shown);
        const bool detail = shown && st.action(s) != SeriesAction::Ignore;
        LblDt[i]->setVisible(detail);
        CmbDt[i]->setVisible(detail);
        CmbDt[i]->clear();
        if (st.action(s) == SeriesAction::Copy) {
            LblDt[i]->setText(kyo::tr("Level"));
            CmbDt[i]->setFixedWidth(40);
            CmbDt[i]->addItems(s_.levelChoices(s));
        } else if (st.action(s) == SeriesAction::Specify) {
            LblDt[i]->setText(kyo::tr("Account "));
            CmbDt[i]->setFixedWidth(120);
            CmbDt[i]->addItems(s_.expenseChoices(s));
        }
        CmbDt[i]->setCurrentIndex(s_.detailIndex(s));
    }
    EdtSrc->setText(st.source);
    EdtVs0->setText(st.sourceFirst);
    EdtVs1->setText(st.sourceLast);
    EdtVT0->setText(st.targetFirst);
    EdtVT1->setText(s_.targetEndText());
    LblPrj->setText(st.project);
    ChkSum->setChecked(st.summarize);
    EdtDat->setText(app::formatDate(st.date, s_.dateFormat()));

    dbgAut->setRowCount(static_cast<int>(s_.automatic.size()));
    for (int r = 0; r < dbgAut->rowCount(); ++r) {
        const ImportSettings& row = s_.automatic[static_cast<size_t>(r)];
        const QString cells[] = { row.tag, row.project, row.source, row.sourceFirst, row.sourceLast };
        for (int c = 0; c < 5; ++c)
            dbgAut->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    BtnGo1->setText(s_.nextCaption());
    BtnGo1->setVisible(s_.nextVisible());
    BtnGo1->setEnabled(s_.nextEnabled());
    // the labels and boxes that changed take their room now, not at the next event
    PnlImp->layout()->activate();
    layout()->activate();
    updating_ = false;
}

} // namespace kyo::import
