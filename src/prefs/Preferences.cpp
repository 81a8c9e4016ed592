#include "prefs/Preferences.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "core/Dialogs.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"

#include <map>

namespace kyo::prefs
{

namespace
{

struct Listeners {
    std::map<int, std::function<void()>> byId;
    int next = 1;
};

Listeners& listeners()
{
    static Listeners instance;
    return instance;
}

void notifyListeners()
{
    // a copy: a listener may add or remove listeners
    const auto current = listeners().byId;
    for (const auto& [id, listener] : current)
        if (listener)
            listener();
}

} // namespace

int addPreferencesListener(std::function<void()> listener)
{
    Listeners& all = listeners();
    const int id = all.next++;
    all.byId.emplace(id, std::move(listener));
    return id;
}

void removePreferencesListener(int id)
{
    listeners().byId.erase(id);
}

Preferences::Preferences(PreferencesContext context)
    : ctx_(std::move(context))
{
}

QDate Preferences::startDate() const
{
    return ctx_.currencies ? ctx_.currencies->startDate() : ctx_.session.startDate;
}

void Preferences::show()
{
    const app::AppState& app = ctx_.app;
    view_ = View();
    view_.languageLines = app.languageLines;
    view_.language = languageLineFor(view_.languageLines, app.languageCode);

    shownShortFormat_ = app.dateFormats.shortFormat;
    const QString separator = shownShortFormat_.mid(2, 1);
    view_.dateOrders = dateOrderLines(separator);
    view_.dateOrder = dateOrderOf(shownShortFormat_);
    view_.separator = static_cast<int>(dateSeparators().indexOf(separator));
    refreshPreview();

    view_.printer = app.printerName;
    shownPrinter_ = app.printerName;

    view_.projectShown = ctx_.session.isOpen();
    if (view_.projectShown) {
        view_.flags = readProjectFlags(ctx_.session.header.preferences);
        view_.budgetDate = store::dateOfDayNumber(ctx_.session.header.budgetRateDate);
    }
}

void Preferences::refreshPreview()
{
    const app::DateFormats& formats = ctx_.app.dateFormats;
    const QDate today = ctx_.app.today.isValid() ? ctx_.app.today : QDate::currentDate();
    view_.preview = {
        app::formatDate(today, formats.shortFormat),
        app::formatDate(today, formats.mediumFormat),
        app::formatDate(today, formats.longFormat),
    };
}

void Preferences::selectLanguage(int line)
{
    if (line >= 0 && line < view_.languageLines.size())
        view_.language = line;
}

void Preferences::changeDateFormat(int order, int separator)
{
    view_.dateOrder = order >= 0 && order < DateOrderCount ? order : YearMonthDay;
    view_.separator = separator >= 0 && separator < dateSeparators().size() ? separator : -1;
    // A separator the list does not offer (one from the system's format)
    // stays until another is chosen.
    QString text = view_.separator >= 0 ? dateSeparators().at(view_.separator) : ctx_.app.dateFormats.separator;
    if (text.size() != 1)
        text = dateSeparators().front();
    ctx_.app.dateFormats = app::SetupDateFormats(shortFormatFor(view_.dateOrder, text));
    view_.dateOrders = dateOrderLines(text);
    refreshPreview();
}

void Preferences::setFlag(ProjectFlag flag, bool on)
{
    if (flag >= 0 && flag < ProjectFlagCount)
        view_.flags[static_cast<size_t>(flag)] = on;
}

void Preferences::leavePrintGroup()
{
    applyPrintRule(view_.flags);
}

void Preferences::setBudgetDate(const QDate& date)
{
    view_.budgetDate = date;
}

void Preferences::leaveBudgetDate()
{
    view_.budgetDate = boundedBudgetDate(view_.budgetDate, startDate());
}

void Preferences::choosePrinter()
{
    if (ctx_.printerSetup)
        view_.printer = ctx_.printerSetup(view_.printer);
}

void Preferences::switchLanguage(const QString& code)
{
    app::AppState& app = ctx_.app;
    store::ProjectSession& session = ctx_.session;
    const bool reopen = session.isOpen();
    const QString project = app.projectName;
    const int level = app.userLevel;
    if (reopen)
        session.CloseProject();
    // The main window takes the help pages of app.languageCode when it hears
    // of the new language, so the code changes first.
    app.languageCode = code;
    translation::selectLanguage(app.programFolder, code);
    if (reopen) {
        app.projectName = project;
        // the same user, already logged in: the opening skips the login
        app.userLevel = level + app::kLevelAlreadyLoggedIn;
        session.OpenProject();
    }
}

bool Preferences::ok()
{
    app::AppState& app = ctx_.app;
    if (view_.language >= 0 && view_.language < view_.languageLines.size()) {
        const QString code = languageCodeOf(view_.languageLines.at(view_.language));
        if (!code.isEmpty() && code != app.languageCode.toUpper())
            switchLanguage(code);
    }

    app.screenTag.clear();
    app.printerName = view_.printer;
    QString error;
    const bool written = app::WriteSettings(app, &error);
    if (!written)
        ctx_.dialogs.error(kyo::tr("The settings could not be written: ") + error);

    // The header is written when the project closes.
    if (view_.projectShown && ctx_.session.isOpen()) {
        leavePrintGroup();
        leaveBudgetDate();
        ctx_.session.header.preferences = buildProjectFlags(view_.flags);
        if (view_.budgetDate.isValid())
            ctx_.session.header.budgetRateDate = store::dayNumber(view_.budgetDate);
    }
    notifyListeners();
    return written;
}

void Preferences::cancel()
{
    ctx_.app.dateFormats = app::SetupDateFormats(shownShortFormat_);
    ctx_.app.printerName = shownPrinter_;
    view_.printer = shownPrinter_;
    refreshPreview();
}

} // namespace kyo::prefs
