#pragma once

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "core/CommandTable.h"
#include "core/StartSequence.h"
#include "platform/Calculator.h"
#include "core/Dialogs.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QMenu;

namespace kyo::app
{

class StatusBarPanels;
class TFrmHlp;

// The main window: the menu through which every function is reached, the
// status bar with the open project or the work in progress, and the rules
// that enable each command. Closing it ends the program.
class TFrmAll : public QMainWindow
{
    Q_OBJECT
public:
    // The status bar's two colours.
    enum class StatusColour { Normal, Busy };

    // programEnd: what closing the window runs (WriteSettings, then the
    // project closes), given by whoever owns the program's life.
    TFrmAll(AppState& state, platform::Dialogs& dialogs, ShellHooks& hooks, std::function<void()> programEnd = {},
        QWidget* parent = nullptr);
    ~TFrmAll() override;

    // SetStatus: the colour and the text of the status panel, repainted at once.
    void SetStatus(StatusColour colour, const QString& text);
    // UpdateMenus: applies every enabling rule afresh and writes the status text.
    void UpdateMenus();

    // The printers the start sequence chooses from; tests give a fixed list.
    void setPrinterSource(std::function<PrinterList()> source) { printers_ = std::move(source); }

    // Runs a command of the table as its menu item would.
    void runCommand(const QString& name);

    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    StatusBarPanels* statusPanels() const { return status_; }
    TFrmHlp* helpWindow() const { return help_; }
    CommandRouter& router() { return router_; }

    // Texts in the language now selected.
    void retranslate();
    // The calculator command, for windows that offer a calculator button.
    void openCalculator() { calculator(); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void shown();
    void runOwnCommand(const Command& command);
    void setHelpFile();

    // The main window's own commands.
    void helpIndex();
    void calculator();
    void webPage();
    void about();
    void printerSetup();

    AppState& state_;
    platform::Dialogs& dialogs_;
    ShellHooks& hooks_;
    CommandRouter router_;
    StatusBarPanels* status_;
    TFrmHlp* help_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    platform::Calculator calculator_;
    std::function<void()> programEnd_;
    std::function<PrinterList()> printers_;
    int languageListener_ = 0;
    bool inShown_ = false;
    bool reopenQueued_ = false;
    bool closing_ = false;
};

} // namespace kyo::app
