#pragma once

#include "core/CurrencyService.h"
#include "prefs/PreferenceRules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kyo::app
{
struct AppState;
}
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
}

namespace kyo::prefs
{

// What the preferences need of the rest of the program.
struct PreferencesContext {
    app::AppState& app;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    // The open project's currencies (their starting date StartDate); none:
    // the session's starting date.
    app::CurrencyService* currencies;
    // The system's printer set-up, given the printer selected now; returns
    // the printer selected afterwards (the 1.7-second rule included).
    std::function<QString(const QString& current)> printerSetup;
};

// The user preferences window's state and rules, without the window: the
// program-wide choices (language, date order and separator, printer) go to
// the settings file, the open project's choices (h_Conf, h_DBud) to its
// header. The window shows view() and forwards every event here.
class Preferences
{
public:
    explicit Preferences(PreferencesContext context);

    struct View {
        QStringList languageLines; // section Lang of the settings
        int language = -1; // the selected line, -1 with none
        QStringList dateOrders; // the three orders, joined by the separator
        int dateOrder = 0;
        int separator = -1; // index in dateSeparators(), -1 for another one
        std::array<QString, 3> preview; // today in the short, medium and long format
        QString printer; // the printer selected now
        bool projectShown = false; // the project's part is shown
        ProjectFlags flags {};
        QDate budgetDate;
    };
    const View& view() const { return view_; }

    // Showing the window: fills the view from the state, the settings and
    // the open project's header; remembers what Cancel restores.
    void show();

    void selectLanguage(int line);
    // A click on the date order or the separator list: the short format in
    // effect changes at once, and the preview with it.
    void changeDateFormat(int order, int separator);
    void setFlag(ProjectFlag flag, bool on);
    void leavePrintGroup();
    void setBudgetDate(const QDate& date);
    void leaveBudgetDate();
    void choosePrinter();

    // OK: a new language is selected (the open project is closed and opened
    // again with the same user, without a login); the settings are written;
    // the project's choices go into its header. False when the settings
    // could not be written (the user was told; the other choices hold).
    bool ok();
    // Cancel: the short format and the printer of the showing come back.
    void cancel();

private:
    void refreshPreview();
    void switchLanguage(const QString& code);
    QDate startDate() const;

    PreferencesContext ctx_;
    View view_;
    QString shownShortFormat_;
    QString shownPrinter_;
};

// Windows that show dates or follow the project's choices hear of every OK
// of the preferences. Returns an id for removePreferencesListener.
int addPreferencesListener(std::function<void()> listener);
void removePreferencesListener(int id);

} // namespace kyo::prefs
