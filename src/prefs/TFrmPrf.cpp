#include "prefs/TFrmPrf.h"
#include "platform/Named.h"
#include "platform/ModalGuard.h"
#include "core/HelpContexts.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/PrinterSetup.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace kyo::prefs
{

namespace
{


// The date editor shows the short format with the full year, so a typed
// year is never taken for one of another century.
QString editorFormat(const QString& shortFormat)
{
    QString format = shortFormat;
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

bool inside(const QWidget* widget, const QWidget* container)
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

} // namespace

TFrmPrf::TFrmPrf(PreferencesContext context, QWidget* mainWindow)
    : QDialog(mainWindow)
    , prefs_([this, &context] {
        if (!context.printerSetup)
            context.printerSetup = [this](const QString& current) { return platform::runPrinterSetup(this, current); };
        return context;
    }())
    , app_(context.app)
    , mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("TFrmPrf"));
    setModal(true);
    platform::setHelpContext(this, app::help::kPreferences);
    build();
    retranslate();
    languageListener_ = translation::addLanguageListener([this](const QString&) { retranslate(); });
    connect(qApp, &QApplication::focusChanged, this, &TFrmPrf::focusMoved);
}

TFrmPrf::~TFrmPrf()
{
    translation::removeLanguageListener(languageListener_);
    // the children's focus goes while they are destroyed: that is no move
    // for this window, whose own part is already gone
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TFrmPrf::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildProgramPanel(*layout);
    buildBar(*layout);
    buildProjectPanel(*layout);
    buildButtons(*layout);
    connectControls();
}

void TFrmPrf::buildProgramPanel(QVBoxLayout& layout)
{
    // the program-wide choices
    PnlKyo = platform::named<QFrame>(this, "PnlKyo");
    LblLng = platform::named<QLabel>(PnlKyo, "LblLng");
    CmbLng = platform::named<QComboBox>(PnlKyo, "CmbLng");
    LblYmd = platform::named<QLabel>(PnlKyo, "LblYmd");
    CmbYmd = platform::named<QComboBox>(PnlKyo, "CmbYmd");
    LblSep = platform::named<QLabel>(PnlKyo, "LblSep");
    CmbSep = platform::named<QComboBox>(PnlKyo, "CmbSep");
    BtnPrn = platform::named<QPushButton>(PnlKyo, "BtnPrn");
    LblPrn = platform::named<QLabel>(PnlKyo, "LblPrn");
    LblDt1 = platform::named<QLabel>(PnlKyo, "LblDt1");
    LblDt2 = platform::named<QLabel>(PnlKyo, "LblDt2");
    LblDt3 = platform::named<QLabel>(PnlKyo, "LblDt3");
    LblLng->setBuddy(CmbLng);
    LblYmd->setBuddy(CmbYmd);
    LblSep->setBuddy(CmbSep);
    CmbLng->setMinimumContentsLength(16);
    CmbYmd->setMinimumContentsLength(16);
    LblPrn->setMinimumWidth(160);
    auto* kyo = new QGridLayout(PnlKyo);
    kyo->addWidget(LblLng, 0, 0);
    kyo->addWidget(CmbLng, 0, 1);
    kyo->addWidget(LblYmd, 1, 0);
    kyo->addWidget(CmbYmd, 1, 1);
    kyo->addWidget(LblDt1, 1, 2);
    kyo->addWidget(LblSep, 2, 0);
    kyo->addWidget(CmbSep, 2, 1, Qt::AlignLeft);
    kyo->addWidget(LblDt2, 2, 2);
    kyo->addWidget(BtnPrn, 3, 0);
    kyo->addWidget(LblPrn, 3, 1);
    kyo->addWidget(LblDt3, 3, 2);
    kyo->setColumnStretch(2, 1);
    layout.addWidget(PnlKyo);
}

void TFrmPrf::buildBar(QVBoxLayout& layout)
{
    ShpBar = platform::named<QFrame>(this, "ShpBar");
    ShpBar->setFixedHeight(3);
    ShpBar->setAutoFillBackground(true);
    QPalette red = ShpBar->palette();
    red.setColor(QPalette::Window, Qt::red);
    ShpBar->setPalette(red);
    layout.addWidget(ShpBar);
}

void TFrmPrf::buildProjectPanel(QVBoxLayout& layout)
{
    // the open project's choices
    PnlPrj = platform::named<QFrame>(this, "PnlPrj");
    ChkTwo = platform::named<QCheckBox>(PnlPrj, "ChkTwo");
    GrpPrV = platform::named<QGroupBox>(PnlPrj, "GrpPrV");
    ChkNow = platform::named<QCheckBox>(GrpPrV, "ChkNow");
    ChkLat = platform::named<QCheckBox>(GrpPrV, "ChkLat");
    ChkNev = platform::named<QCheckBox>(GrpPrV, "ChkNev");
    ChkSwp = platform::named<QCheckBox>(PnlPrj, "ChkSwp");
    ChkSub = platform::named<QCheckBox>(PnlPrj, "ChkSub");
    LblBud = platform::named<QLabel>(PnlPrj, "LblBud");
    DatBud = platform::named<QDateEdit>(PnlPrj, "DatBud");
    DatBud->setCalendarPopup(true);
    LblBud->setBuddy(DatBud);
    auto* group = new QHBoxLayout(GrpPrV);
    group->addWidget(ChkNow);
    group->addWidget(ChkLat);
    group->addWidget(ChkNev);
    group->addStretch();
    auto* budget = new QHBoxLayout;
    budget->addWidget(LblBud);
    budget->addWidget(DatBud);
    budget->addStretch();
    auto* project = new QVBoxLayout(PnlPrj);
    project->addWidget(ChkTwo);
    project->addWidget(GrpPrV);
    project->addWidget(ChkSwp);
    project->addWidget(ChkSub);
    project->addLayout(budget);
    layout.addWidget(PnlPrj);
}

void TFrmPrf::buildButtons(QVBoxLayout& layout)
{
    BtnOK1 = platform::named<QPushButton>(this, "BtnOK1");
    BtnEsc = platform::named<QPushButton>(this, "BtnEsc");
    BtnOK1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK1);
    buttons->addWidget(BtnEsc);
    layout.addLayout(buttons);
}

void TFrmPrf::connectControls()
{
    connect(CmbLng, qOverload<int>(&QComboBox::activated), this, [this](int line) { prefs_.selectLanguage(line); });
    connect(CmbYmd, qOverload<int>(&QComboBox::activated), this, &TFrmPrf::pushDateFormat);
    connect(CmbSep, qOverload<int>(&QComboBox::activated), this, &TFrmPrf::pushDateFormat);
    connect(BtnPrn, &QPushButton::clicked, this, [this] {
        prefs_.choosePrinter();
        LblPrn->setText(prefs_.view().printer);
    });
    const std::array<std::pair<QCheckBox*, ProjectFlag>, ProjectFlagCount> checks { {
        { ChkTwo, AmountTwice },
        { ChkNow, PrintNow },
        { ChkLat, PrintLater },
        { ChkNev, PrintNever },
        { ChkSwp, ReverseColumns },
        { ChkSub, SubAccountBooking },
    } };
    for (const auto& [box, flag] : checks)
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) { prefs_.setFlag(flag, on); });
    connect(DatBud, &QDateEdit::dateChanged, this, [this](const QDate& date) { prefs_.setBudgetDate(date); });
    connect(DatBud, &QDateEdit::editingFinished, this, &TFrmPrf::leaveBudgetDate);
    // the calendar has set the date by the time the queued call runs
    connect(DatBud->calendarWidget(), &QCalendarWidget::clicked, this,
        [this] { QTimer::singleShot(0, this, &TFrmPrf::leaveBudgetDate); });
    connect(BtnOK1, &QPushButton::clicked, this, &TFrmPrf::confirm);
    connect(BtnEsc, &QPushButton::clicked, this, &TFrmPrf::reject);
}

void TFrmPrf::retranslate()
{
    setWindowTitle(kyo::tr("Set user preferences"));
    LblLng->setText(kyo::tr("&Language"));
    LblYmd->setText(kyo::tr("Date &format"));
    LblSep->setText(kyo::tr("Date &separator"));
    BtnPrn->setText(kyo::tr("P&rinter..."));
    ChkTwo->setText(kyo::tr("Voucher: &Amount must be entered twice"));
    GrpPrV->setTitle(kyo::tr("Allow Print Voucher:"));
    ChkNow->setText(kyo::tr("No&w"));
    ChkLat->setText(kyo::tr("&Later"));
    ChkNev->setText(kyo::tr("Ne&ver"));
    ChkSwp->setText(kyo::tr("Reverse &Debit-Credit columns in reports"));
    ChkSub->setText(kyo::tr("Allow &booking on Acc's having Sub-Accounts"));
    LblBud->setText(kyo::tr("Date to use for budget conversion rate"));
    BtnOK1->setText(kyo::trHelper("OK"));
    BtnEsc->setText(kyo::trHelper("Cancel"));
    // the order names follow the language as well
    const int order = CmbYmd->currentIndex();
    const QSignalBlocker block(CmbYmd);
    CmbYmd->clear();
    CmbYmd->addItems(dateOrderLines(app_.dateFormats.separator));
    CmbYmd->setCurrentIndex(order);
}

void TFrmPrf::refresh()
{
    const Preferences::View& v = prefs_.view();
    {
        const QSignalBlocker block(CmbLng);
        CmbLng->clear();
        for (const QString& line : v.languageLines)
            CmbLng->addItem(languageNameOf(line));
        CmbLng->setCurrentIndex(v.language);
    }
    {
        const QSignalBlocker block(CmbYmd);
        CmbYmd->clear();
        CmbYmd->addItems(v.dateOrders);
        CmbYmd->setCurrentIndex(v.dateOrder);
    }
    {
        const QSignalBlocker block(CmbSep);
        if (CmbSep->count() != dateSeparators().size()) {
            CmbSep->clear();
            CmbSep->addItems(dateSeparators());
        }
        CmbSep->setCurrentIndex(v.separator);
    }
    LblDt1->setText(v.preview[0]);
    LblDt2->setText(v.preview[1]);
    LblDt3->setText(v.preview[2]);
    LblPrn->setText(v.printer);

    PnlPrj->setVisible(v.projectShown);
    ShpBar->setVisible(v.projectShown);
    const std::array<QCheckBox*, ProjectFlagCount> boxes { ChkTwo, ChkNow, ChkLat, ChkNev, ChkSwp, ChkSub };
    for (int i = 0; i < ProjectFlagCount; ++i) {
        const QSignalBlocker block(boxes[static_cast<size_t>(i)]);
        boxes[static_cast<size_t>(i)]->setChecked(v.flags[static_cast<size_t>(i)]);
    }
    const QSignalBlocker block(DatBud);
    DatBud->setDisplayFormat(editorFormat(app_.dateFormats.shortFormat));
    DatBud->setDate(v.budgetDate.isValid() ? v.budgetDate : app_.today);
}

bool TFrmPrf::showPreferences()
{
    if (platform::alreadyRunning(this))
        return false;
    prefs_.show();
    refresh();
    if (mainWindow_)
        platform::placeOnScreen(this, mainWindow_->frameGeometry().topLeft() + QPoint(40, 60));
    CmbLng->setFocus();
    return exec() == QDialog::Accepted;
}

void TFrmPrf::pushDateFormat()
{
    prefs_.changeDateFormat(CmbYmd->currentIndex(), CmbSep->currentIndex());
    refresh();
}

void TFrmPrf::focusMoved(QWidget* from, QWidget* to)
{
    if (!isVisible() || !PnlPrj->isVisible())
        return;
    if (inside(from, GrpPrV) && !inside(to, GrpPrV)) {
        prefs_.leavePrintGroup();
        const QSignalBlocker block(ChkNev);
        ChkNev->setChecked(prefs_.view().flags[PrintNever]);
    }
}

void TFrmPrf::leaveBudgetDate()
{
    prefs_.leaveBudgetDate();
    const QSignalBlocker block(DatBud);
    if (prefs_.view().budgetDate.isValid())
        DatBud->setDate(prefs_.view().budgetDate);
}

void TFrmPrf::confirm()
{
    prefs_.ok();
    accept();
}

void TFrmPrf::reject()
{
    prefs_.cancel();
    QDialog::reject();
}

std::unique_ptr<platform::OwnedWindow<TFrmPrf>> installPreferences(
    const PreferencesContext& context, const app::ShellPlace& shell)
{
    auto window = std::make_unique<platform::OwnedWindow<TFrmPrf>>(new TFrmPrf(context, shell.mainWindow));
    QPointer<TFrmPrf> guard(window->get());
    shell.hooks.preferences = [guard] {
        if (guard)
            guard->showPreferences();
    };
    return window;
}

} // namespace kyo::prefs
