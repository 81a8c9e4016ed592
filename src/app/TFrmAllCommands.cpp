// The main window's command dispatch and its own commands: help,
// calculator, web page, about box, printer set-up and exit.
#include "app/TFrmAll.h"

#include "core/DateFormats.h"
#include "core/Version.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "app/TFrmHlp.h"
#include "core/Translation.h"
#include "platform/DesktopWeb.h"
#include "platform/PrinterSetup.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kyo::app
{

namespace
{

// Settings of section Kyo that only the main window reads: the calculator
// command and the address of the maker's web page.
constexpr const char* kCalculatorKey = "sCalc";
constexpr const char* kWebAddressKey = "sWeb";

QString settingsValue(const AppState& state, const char* key)
{
    IniFile ini;
    if (state.settingsFile.isEmpty() || !ini.load(state.settingsFile))
        return {};
    return ini.value(QString::fromLatin1(settings::kSection), QString::fromLatin1(key), QString());
}

} // namespace

void TFrmAll::runCommand(const QString& name)
{
    const Command* command = findCommand(name);
    if (!command || command->isMenu)
        return;
    if (!router_.route(*command))
        runOwnCommand(*command);
    // The command's window has closed: its work may have changed what the
    // other commands may do.
    if (!closing_)
        UpdateMenus();
}

void TFrmAll::runOwnCommand(const Command& command)
{
    const QLatin1String name(command.name);
    if (name == QLatin1String("MnPrjXit"))
        close();
    else if (name == QLatin1String("MnHlpNdx"))
        helpIndex();
    else if (name == QLatin1String("MnHlpCal"))
        calculator();
    else if (name == QLatin1String("MnHlpWeb"))
        webPage();
    else if (name == QLatin1String("MnHlpAbt"))
        about();
    else if (name == QLatin1String("MnSetPrn"))
        printerSetup();
}

void TFrmAll::helpIndex()
{
    help_->showTopic(kMainWindowHelpContext);
}

void TFrmAll::calculator()
{
    using Outcome = platform::Calculator::Outcome;
    const QString configured = settingsValue(state_, kCalculatorKey);
    switch (calculator_.open(configured)) {
    case Outcome::Started:
    case Outcome::Raised:
        break;
    case Outcome::StillRunning:
        // The desktop gave no way to bring it to the front.
        dialogs_.information(kyo::tr("The calculator is already open."));
        break;
    case Outcome::NotFound:
        if (configured.trimmed().isEmpty())
            dialogs_.error(kyo::tr("No calculator was found on this computer.") + QLatin1Char('\n')
                + kyo::tr("Install one of these programs: ")
                + platform::calculatorCandidates().join(QStringLiteral(", ")));
        else
            dialogs_.error(kyo::tr("The calculator could not be found: ") + configured);
        break;
    case Outcome::FailedToStart:
        dialogs_.error(kyo::tr("The calculator could not be started: ") + calculator_.program());
        break;
    }
}

void TFrmAll::webPage()
{
    const QString address = settingsValue(state_, kWebAddressKey);
    if (!platform::openWebPage(address, state_.languageCode))
        dialogs_.error(kyo::tr("The web page could not be opened: ")
            + platform::webPageUrl(address, state_.languageCode).toString());
}

void TFrmAll::about()
{
    const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    const QString text = kyo::tr("KYO") + QLatin1Char('\n') + kyo::tr("Accounts of projects") + QLatin1Char('\n')
        + kyo::tr("Vouchers, five account series, currencies and reports") + QStringLiteral("\n\n")
        + kyo::tr("Version ") + QLatin1String(kyo::kVersion) + QStringLiteral(", ") + formatDate(built, state_.dateFormats.mediumFormat);
    dialogs_.message({ platform::MessageKind::Information, text, platform::Buttons::Ok, kMainWindowHelpContext,
        kyo::tr("About KYO"), {}, {} });
}

void TFrmAll::printerSetup()
{
    state_.printerName = platform::runPrinterSetup(this, state_.printerName);
}

} // namespace kyo::app
