#include "users/PasswordForm.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "core/Dialogs.h"
#include "store/ProjectHeader.h"
#include "users/UserEntry.h"

#include <algorithm>

namespace kyo::users
{

namespace
{

// The level typed into EdtLev: its first character as a number, 0 when it
// is not a digit, at most the highest level.
int normalisedLevel(const QString& typed)
{
    if (typed.isEmpty() || typed.at(0) < QLatin1Char('0') || typed.at(0) > QLatin1Char('9'))
        return 0;
    return std::min(typed.at(0).unicode() - '0', kHighestLevel);
}

} // namespace

PasswordForm::PasswordForm(app::AppState& app, store::ProjectHeader& header, platform::Dialogs& dialogs)
    : app_(app)
    , header_(header)
    , dialogs_(dialogs)
{
}

void PasswordForm::start(PasswordMode mode)
{
    view_ = PasswordView();
    view_.mode = mode;
    upgraded_ = false;
    fields = PasswordFields();
    fields.level = QStringLiteral("0");
    if (mode == PasswordMode::Login) {
        app_.loggedInUser = 0;
        fields.userName = app_.userName;
    }
    view_.currentSlot = std::clamp(app_.loggedInUser, 1, kUserSlots);
    layOut();
    if (mode == PasswordMode::Login)
        view_.focus = fields.userName.isEmpty() ? PasswordFocus::UserName : PasswordFocus::Password;
}

void PasswordForm::retranslate()
{
    const PasswordFocus focus = view_.focus;
    const bool select = view_.selectPassword;
    layOut();
    view_.focus = focus;
    view_.selectPassword = select;
}

void PasswordForm::layOut()
{
    const PasswordMode mode = view_.mode;
    view_.caption = mode == PasswordMode::Login ? kyo::tr("Login") : kyo::tr("Users");
    view_.projectShown = mode == PasswordMode::Login;
    view_.projectTitle = header_.title;
    view_.listShown = mode == PasswordMode::List;
    view_.userPanelShown = mode != PasswordMode::List;
    view_.verifyPanelShown = mode == PasswordMode::Edit;
    view_.okCaption = kyo::trHelper("OK");
    view_.cancelCaption = kyo::trHelper("Cancel");
    view_.cancelEnabled = true;
    view_.selectPassword = false;

    view_.listLines.clear();
    highest_ = 0;
    for (int slot = 1; slot <= kUserSlots; ++slot) {
        const QString& entry = header_.users[static_cast<size_t>(slot - 1)];
        view_.listLines << entryListLine(slot, entry);
        highest_ = std::max(highest_, std::min(entryLevel(entry), kHighestLevel));
    }

    // a new project's first users are defined by whoever creates it
    manages_ = app_.userLevel == highest_ || header_.setupState > 1;
    view_.userNameEnabled = manages_ || mode == PasswordMode::Login;

    const bool levelFiveMissing = highest_ != kHighestLevel;
    view_.levelWarning = kyo::tr("At least one user must have level ") + QString::number(kHighestLevel);
    view_.levelWarningShown = mode == PasswordMode::List && levelFiveMissing;
    view_.levelEnabled = mode == PasswordMode::Edit && (manages_ || levelFiveMissing);

    if (mode == PasswordMode::List) {
        view_.okCaption = kyo::tr("&Edit");
        view_.cancelCaption = kyo::tr("&Close");
        view_.cancelEnabled = !levelFiveMissing;
        view_.focus = PasswordFocus::List;
    } else if (mode == PasswordMode::Edit) {
        if (fields.userName.isEmpty())
            view_.focus = PasswordFocus::UserName;
        else if (fields.password.isEmpty())
            view_.focus = PasswordFocus::Password;
        else if (fields.verify.isEmpty())
            view_.focus = PasswordFocus::Verify;
        else
            view_.focus = view_.levelEnabled ? PasswordFocus::Level : PasswordFocus::OkButton;
    }
}

void PasswordForm::select(int slot)
{
    if (manages_ && slot >= 1 && slot <= kUserSlots)
        view_.currentSlot = slot;
}

PasswordForm::Outcome PasswordForm::ok()
{
    switch (view_.mode) {
    case PasswordMode::Login:
        return login();
    case PasswordMode::List:
        loadCurrentSlot();
        view_.mode = PasswordMode::Edit;
        layOut();
        return Outcome::Stay;
    case PasswordMode::Edit:
        return storeUser();
    }
    return Outcome::Stay;
}

PasswordForm::Outcome PasswordForm::cancel()
{
    switch (view_.mode) {
    case PasswordMode::Login:
        app_.userLevel = 0;
        return Outcome::CloseCancel;
    case PasswordMode::List:
        return view_.cancelEnabled ? Outcome::CloseCancel : Outcome::Stay;
    case PasswordMode::Edit:
        view_.mode = PasswordMode::List;
        layOut();
        return Outcome::Stay;
    }
    return Outcome::Stay;
}

PasswordForm::Outcome PasswordForm::login()
{
    const QString name = fields.userName.trimmed();
    app_.userName = name;
    app_.userLevel = 0;
    app_.loggedInUser = 0;
    // Whether the answer took the time of an Argon2id check: a refusal that
    // did not (a name no slot holds, a level-0 user, an entry of the older
    // form) spends it anyway, so how soon the answer comes tells nothing.
    bool checkSpent = false;
    // The first slot of that name whose password fits admits; a name held by
    // several slots is tried in each.
    for (int slot = 1; slot <= kUserSlots && !name.isEmpty(); ++slot) {
        const QString& entry = header_.users[static_cast<size_t>(slot - 1)];
        if (entryName(entry).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const int level = entryLevel(entry);
        // level 0 cannot log in
        if (level < 1 || level > kHighestLevel)
            continue;
        checkSpent = checkSpent || entryForm(entry) == EntryForm::Stored;
        const PasswordCheck check = checkPassword(entry, fields.password, header_.title);
        if (check == PasswordCheck::Refused)
            continue;
        app_.loggedInUser = slot;
        app_.userLevel = level;
        if (check == PasswordCheck::AdmittedUpgrade)
            upgrade(slot);
        break;
    }
    if (app_.userLevel == 0 && !checkSpent)
        spendCheckTime();
    if (app_.userLevel > 0) {
        fields.password.clear();
        return Outcome::CloseOk;
    }
    // refused in silence: the window stays open on the password
    layOut();
    view_.focus = PasswordFocus::Password;
    view_.selectPassword = true;
    return Outcome::Stay;
}

void PasswordForm::upgrade(int slot)
{
    QString& entry = header_.users[static_cast<size_t>(slot - 1)];
    // when no hash can be made now the older entry stays and is tried again
    // at the next login
    if (const auto stored = upgradedEntry(entry, fields.password, header_.title)) {
        entry = *stored;
        upgraded_ = true;
    }
}

void PasswordForm::loadCurrentSlot()
{
    const QString& entry = header_.users[static_cast<size_t>(view_.currentSlot - 1)];
    fields.userName = entryName(entry);
    fields.password.clear();
    fields.verify.clear();
    fields.level = QString::number(entryLevel(entry));
}

PasswordForm::Outcome PasswordForm::storeUser()
{
    QString& entry = header_.users[static_cast<size_t>(view_.currentSlot - 1)];
    // A field the window shows disabled keeps the slot's value whatever it
    // was sent, so a user who manages only their own entry changes nothing
    // but the password.
    if (!view_.userNameEnabled)
        fields.userName = entryName(entry);
    if (!view_.levelEnabled)
        fields.level = QString::number(entryLevel(entry));

    const QString name = fields.userName.trimmed();
    app_.userName = name;
    if (name.isEmpty()) {
        entry.clear();
        layOut();
        return Outcome::Stay;
    }
    const int level = normalisedLevel(fields.level);
    fields.level = QString::number(level);
    if (fields.verify != fields.password)
        fields.verify.clear();
    if (level != 0 && !fields.verify.isEmpty()) {
        const auto stored = storedEntry(name, level, fields.password, header_.title);
        if (!stored) {
            dialogs_.error(kyo::tr("The password could not be stored: not enough memory."));
            layOut();
            return Outcome::Stay;
        }
        entry = *stored;
        // the logged-in user's own level follows their entry at once
        if (view_.currentSlot == app_.loggedInUser)
            app_.userLevel = level;
        fields.password.clear();
        fields.verify.clear();
        view_.mode = PasswordMode::List;
    }
    layOut();
    return Outcome::Stay;
}

} // namespace kyo::users
