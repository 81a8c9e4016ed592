#include "accounts/AccountRules.h"
#include "engine/TextCase.h"

#include "accounts/AccountUsage.h"
#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "store/AccountTree.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

namespace kyo::accounts
{

using engine::Value;
using namespace store::AccountField;

namespace
{

bool numericSubstitute(int field)
{
    return field == ACCLEV || field == ACCBUD || field == ACCPER || field == ACCBAL || field == ACCHSB;
}

// What an empty field stands for in the start values.
Value substitute(int field)
{
    return numericSubstitute(field) ? Value(0) : Value(QString());
}

// The same written into a field of the record.
Value storedSubstitute(int field)
{
    if (field == ACCHSB)
        return Value(false);
    if (field == ACCLEV)
        return Value(0);
    if (numericSubstitute(field))
        return Value(0.0);
    return Value(QString());
}

QString rightTrimmed(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool isUserType(const QString& type)
{
    return type == QLatin1String("I") || type == QLatin1String("E") || type == QLatin1String("T");
}

} // namespace


AccountRules::AccountRules(store::TDM1& dm, platform::Dialogs& dialogs, platform::Tones& tones, AccountRulesHost& host)
    : dm_(dm)
    , dialogs_(dialogs)
    , tones_(tones)
    , host_(host)
{
}

AccountRules::~AccountRules()
{
    detach();
}

void AccountRules::attach()
{
    engine::Table& t = dm_.TblAc1;
    t.beforeEdit = [this](engine::Dataset& d) { editStart(d); };
    t.onNewRecord = [this](engine::Dataset& d) { newRecord(d); };
    t.beforePost = [this](engine::Dataset& d) { beforePost(d); };
    t.afterPost = [this](engine::Dataset& d) { afterPost(d); };
    t.beforeCancel = [this](engine::Dataset& d) { beforeCancel(d); };
    t.beforeDelete = [this](engine::Dataset& d) { beforeDelete(d); };
    t.afterDelete = [this](engine::Dataset& d) { afterDelete(d); };
    dm_.dsAc1.onDataChange = [this](engine::DataSource&, int field) {
        if (field >= 0)
            fieldChanged(field);
    };
}

void AccountRules::detach()
{
    engine::Table& t = dm_.TblAc1;
    t.beforeEdit = nullptr;
    t.onNewRecord = nullptr;
    t.beforePost = nullptr;
    t.afterPost = nullptr;
    t.beforeCancel = nullptr;
    t.beforeDelete = nullptr;
    t.afterDelete = nullptr;
    dm_.dsAc1.onDataChange = nullptr;
}

// ---- helpers

Value AccountRules::current(int field) const
{
    return dm_.TblAc1.value(field);
}

QString AccountRules::currentText(int field) const
{
    return rightTrimmed(current(field).toString());
}

void AccountRules::write(int field, const Value& value)
{
    // the caller has the switch off, so this write runs no rule
    dm_.TblAc1.setValue(field, value);
}

const Value& AccountRules::start(int field) const
{
    return dm_.state.accountStartValues[static_cast<size_t>(field)];
}

QString AccountRules::startText(int field) const
{
    return rightTrimmed(start(field).toString());
}

// A field set back to its start value; a substitute 0 of an empty number
// goes back as it was typed into the start values.
void AccountRules::restoreStart(int field)
{
    const Value& v = start(field);
    if (field == ACCHSB)
        write(field, Value(v.toBool()));
    else
        write(field, v);
}

bool AccountRules::AccountUsed(const QString& code)
{
    const int series = host_.series();
    if (series == usedCacheSeries_ && code == usedCacheCode_)
        return usedCacheValue_;
    bool used = true;
    try {
        used = accounts::AccountUsed(dm_.appState().projectFolder, series, code);
    } catch (const engine::EngineError& e) {
        dialogs_.engineError(e);
        return true;
    }
    usedCacheSeries_ = series;
    usedCacheCode_ = code;
    usedCacheValue_ = used;
    return used;
}

QString AccountRules::normalizedCode(const QString& typed, bool specialSeries)
{
    QString code = typed.trimmed();
    while (!code.isEmpty() && code.at(0) > QLatin1Char('z'))
        code.remove(0, 1);
    code = code.left(6);
    if (!specialSeries)
        code = engine::upperText(code);
    return code;
}

QString AccountRules::completedCurrency(const QString& typed, const QString& currencyList, const QString& accepted)
{
    const qsizetype at = currencyList.indexOf(typed);
    if (at < 0)
        return accepted;
    if (typed.size() == 3) {
        // only an entry's code is a currency: three characters across two
        // entries ("R2U" of "EUR2USD2") are none
        for (qsizetype entry = 0; entry + 3 <= currencyList.size(); entry += 4)
            if (QStringView(currencyList).mid(entry, 3) == typed)
                return typed;
        return accepted;
    }
    const qsizetype p = at + 1; // 1-based, as the list's positions are counted
    return currencyList.mid((p / 4) * 4, 3);
}

// ---- edit start and new account

void AccountRules::editStart(engine::Dataset& table)
{
    store::ProjectState& state = dm_.state;
    usedCacheSeries_ = -1;
    if (state.rulesSwitch) {
        const bool inserting = table.state() == engine::Dataset::State::Insert;
        for (int f = 0; f < store::kAccountFieldCount && f < table.fieldCount(); ++f) {
            const Value v = table.value(f);
            const bool empty = v.isNull() || (v.isText() && v.toString().isEmpty());
            state.accountStartValues[static_cast<size_t>(f)] = empty ? substitute(f) : v;
            if (inserting && empty) {
                store::RulesSwitchOff off(state);
                table.setValue(f, storedSubstitute(f));
            }
        }
    }
    state.accountAcceptedValues = state.accountStartValues;
    state.rulesSwitch = true;
}

void AccountRules::newRecord(engine::Dataset& table)
{
    store::ProjectState& state = dm_.state;
    {
        store::RulesSwitchOff off(state);
        table.setValue(ACCSER, Value(QString::number(host_.series())));
        table.setValue(ACCTYP, Value(QStringLiteral("E")));
        table.setValue(ACCLEV, Value(0));
        table.setValue(ACCCUR, Value(host_.defaultCurrency()));
    }
    editStart(table);
    newAccount_ = true;
}

// ---- field rules

void AccountRules::fieldChanged(int field)
{
    store::ProjectState& state = dm_.state;
    if (!state.rulesSwitch || field < 0 || field >= store::kAccountFieldCount)
        return;
    if (dm_.TblAc1.state() == engine::Dataset::State::Browse || !dm_.TblAc1.isOpen())
        return;
    store::RulesSwitchOff off(state);
    error_ = false;
    auto& accepted = state.accountAcceptedValues;
    const QString startCode = startText(ACCCOD);
    const QString usedMessage
        = kyo::tr("Some voucher used this Account!") + QStringLiteral(" (") + startCode + QLatin1Char(')');
    QString message = usedMessage;
    auto fail = [&](const QString& text) {
        if (!error_)
            message = text;
        error_ = true;
    };

    // a system account comes with the project: only its description changes
    if (startText(ACCTYP) == QLatin1String("S") && field != ACCDES) {
        restoreStart(field);
        host_.markChanged();
        return;
    }

    switch (field) {
    case ACCTYP: {
        QString type = engine::upperText(currentText(ACCTYP));
        if (!isUserType(type)) {
            type = rightTrimmed(accepted[ACCTYP].toString());
            write(ACCTYP, Value(type));
        }
        if (type != startText(ACCTYP) && !newAccount_) {
            if (AccountUsed(startCode))
                fail(usedMessage);
            else if (!startText(ACCSUB).isEmpty())
                fail(kyo::tr("This account is subaccount"));
            else if (start(ACCHSB).toBool())
                fail(kyo::tr("This account has subaccounts"));
        }
        if (!error_) {
            if (type == QLatin1String("T"))
                write(ACCBUD, Value(0.0));
            host_.moveBudget(type, currentText(ACCCUR), current(ACCBUD).toDouble());
            accepted[ACCTYP] = Value(type);
        }
        break;
    }
    case ACCQCK: {
        const QString key = currentText(ACCQCK);
        // a cleared shortcut is no shortcut, whatever other accounts lack one
        if (key != startText(ACCQCK) && !key.trimmed().isEmpty()) {
            engine::Table& other = dm_.TblAc2;
            if (other.isOpen() && other.locate(QStringLiteral("ACCQCK"), { Value(key) }))
                fail(kyo::tr("Shortcut") + kyo::tr(" exists already") + QStringLiteral(" : ")
                    + rightTrimmed(other.field(QStringLiteral("ACCDES")).asString()));
        }
        break;
    }
    case ACCCOD:
        codeRule(currentText(ACCCOD), message);
        if (!dm_.TblAc1.isOpen() || dm_.TblAc1.state() == engine::Dataset::State::Browse)
            return; // the account went: nothing is left to check
        break;
    case ACCSUB:
        parentRule(currentText(ACCSUB));
        break;
    case ACCCUR: {
        QString currency = engine::upperText(currentText(ACCCUR));
        if (!startText(ACCSUB).isEmpty())
            fail(kyo::tr("This account is subaccount"));
        else if (start(ACCHSB).toBool())
            fail(kyo::tr("This account has subaccounts"));
        if (!error_) {
            const QString acceptedCurrency = rightTrimmed(accepted[ACCCUR].toString());
            currency = completedCurrency(currency, host_.currencyList(), acceptedCurrency);
            write(ACCCUR, Value(currency));
            if (currency != acceptedCurrency)
                host_.moveBudget(currentText(ACCTYP), currency, current(ACCBUD).toDouble());
            accepted[ACCCUR] = Value(currency);
        }
        break;
    }
    case ACCBUD: {
        if (currentText(ACCTYP) == QLatin1String("T")) {
            write(ACCBUD, Value(0.0));
            tones_.refusal();
        } else {
            const double amount = current(ACCBUD).toDouble();
            if (amount != accepted[ACCBUD].toDouble())
                host_.moveBudget(currentText(ACCTYP), currentText(ACCCUR), amount);
            accepted[ACCBUD] = Value(amount);
        }
        break;
    }
    default:
        break;
    }

    if (error_) {
        dialogs_.error(message);
        restoreStart(field);
        accepted[static_cast<size_t>(field)] = start(field);
    }
    host_.markChanged();
}

void AccountRules::codeRule(const QString& typed, QString& message)
{
    const QString code = normalizedCode(typed, dm_.state.specialSeries);
    if (code.isEmpty()) {
        deleteAtOnce();
        return;
    }
    const QString startCode = startText(ACCCOD);
    auto fail = [&](const QString& text) {
        if (!error_)
            message = text;
        error_ = true;
    };
    if (code.size() < 2)
        fail(kyo::tr("Error in field ") + QStringLiteral("ACCCOD"));
    if (code != startCode && !error_) {
        engine::Table& other = dm_.TblAc2;
        if (!newAccount_ && AccountUsed(startCode))
            fail(kyo::tr("Some voucher used this Account!") + QStringLiteral(" (") + startCode + QLatin1Char(')'));
        else if (other.isOpen() && other.locate(QStringLiteral("ACCCOD"), { Value(code) }))
            fail(kyo::tr("Account ") + code + kyo::tr(" exists already") + QStringLiteral(" : ")
                + rightTrimmed(other.field(QStringLiteral("ACCDES")).asString()));
        else if (start(ACCHSB).toBool())
            fail(kyo::tr("This account has subaccounts"));
    }
    if (error_)
        restoreStart(ACCCOD);
    else if (code != typed)
        write(ACCCOD, Value(code));
}

// An account whose code was cleared goes at once: one still being added is
// dropped, an existing one passes the deletion rules first.
void AccountRules::deleteAtOnce()
{
    dm_.state.rulesSwitch = true;
    try {
        dm_.TblAc1.remove();
    } catch (const engine::Abort&) {
        // the deletion rules refused and said why; the account stays as stored
    }
}

void AccountRules::parentRule(const QString& typed)
{
    engine::Table& table = dm_.TblAc1;
    if (currentText(ACCCOD).trimmed().size() < 2) {
        host_.moveToColumn(QStringLiteral("ACCCOD"));
        write(ACCSUB, Value(QString()));
        return;
    }
    if (currentText(ACCDES).trimmed().isEmpty()) {
        host_.moveToColumn(QStringLiteral("ACCDES"));
        write(ACCSUB, Value(QString()));
        return;
    }
    QString parent = typed.trimmed();
    if (!dm_.state.specialSeries)
        parent = engine::upperText(parent);
    if (parent == startText(ACCSUB))
        return;
    const QString code = currentText(ACCCOD);
    write(ACCSUB, Value(parent));
    table.post();
    const int series = host_.series();
    const int fault = dm_.CheckAccountTree(series, false);
    if (fault == store::TreeFault::None) {
        host_.refreshWorkingCopy();
        return;
    }
    const QString at = dm_.state.failingCode[static_cast<size_t>(series)];
    dialogs_.error(
        store::AccountTreeMessage(fault) + QStringLiteral(" (") + (at.isEmpty() ? code : at) + QLatin1Char(')'));
    // the account takes its old parent back, and the levels are derived
    // again, so the flags the rules read stay true
    if (!table.isOpen())
        return;
    if (!table.locate(QStringLiteral("ACCCOD"), { Value(code) }))
        return;
    table.edit();
    dm_.state.rulesSwitch = false;
    restoreStart(ACCSUB);
    table.post();
    dm_.CheckAccountTree(series, false);
    host_.refreshWorkingCopy();
}

// ---- save, cancel, delete

void AccountRules::beforePost(engine::Dataset& table)
{
    store::ProjectState& state = dm_.state;
    if (!state.rulesSwitch)
        return;
    QString message;
    int field = -1;
    if (rightTrimmed(table.value(ACCDES).toString()).trimmed().isEmpty()) {
        message = kyo::tr("Field must not be empty");
        field = ACCDES;
        host_.moveToColumn(QStringLiteral("ACCDES"));
    } else if (table.value(ACCCOD).toString().trimmed().size() < 2) {
        message = kyo::tr("Error in field ") + QStringLiteral("ACCCOD");
        field = ACCCOD;
    }
    if (field < 0)
        return;
    dialogs_.error(message);
    {
        store::RulesSwitchOff off(state);
        restoreStart(field);
    }
    throw engine::Abort();
}

void AccountRules::afterPost(engine::Dataset&)
{
    if (newAccount_) {
        newAccount_ = false;
        host_.sortWorkingCopy(QStringLiteral("*"));
    }
    newAccount_ = false;
}

void AccountRules::beforeCancel(engine::Dataset&)
{
    host_.moveBudget(startText(ACCTYP), startText(ACCCUR), start(ACCBUD).toDouble());
    newAccount_ = false;
}

void AccountRules::beforeDelete(engine::Dataset& table)
{
    if (newAccount_)
        return;
    editStart(table);
    const QString code = startText(ACCCOD);
    QString refusal;
    if (startText(ACCTYP) == QLatin1String("S"))
        refusal = kyo::tr("Cannot delete a system account!");
    else if (AccountUsed(code))
        refusal = kyo::tr("Some voucher used this account!") + QStringLiteral(" (") + code + QLatin1Char(')');
    else if (start(ACCHSB).toBool())
        refusal = kyo::tr("This account has subaccounts") + QLatin1Char('.') + QLatin1Char('\n')
            + kyo::tr("Delete subaccounts first");
    if (!refusal.isEmpty()) {
        dialogs_.error(refusal);
        throw engine::Abort();
    }
    const platform::Answer answer = dialogs_.ask(platform::MessageKind::Confirmation,
        kyo::tr("Account ") + code + QLatin1Char('\n') + kyo::tr("OK to DELETE ?"), platform::Buttons::OkCancel);
    if (answer != platform::Answer::Ok)
        throw engine::Abort();
}

void AccountRules::afterDelete(engine::Dataset&)
{
    const QString type = startText(ACCTYP);
    if (type == QLatin1String("I") || type == QLatin1String("E"))
        host_.moveBudget(type, startText(ACCCUR), 0.0);
    host_.markChanged();
}

} // namespace kyo::accounts
