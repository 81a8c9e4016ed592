#include "accounts/SeriesEditor.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/FolderPath.h"
#include "core/Dialogs.h"
#include "store/AccountTree.h"
#include "store/ProjectFiles.h"
#include "store/ProjectSession.h"
#include "store/ScratchTables.h"
#include "store/StoreHelpers.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

namespace kyo::accounts
{

using engine::Value;
using namespace store::AccountField;
namespace Scratch = store::Scratch;

namespace
{

QString accountsTemplate()
{
    return QString::fromLatin1(store::kProjectFiles[1]);
}

QString anotherUser()
{
    return kyo::tr("Another user is editing accounts");
}

} // namespace

SeriesEditor::SeriesEditor(SeriesEditorServices services, SeriesEditorView* view)
    : s_(std::move(services))
    , view_(view)
    , rules_(s_.dm, s_.dialogs, s_.tones, *this)
{
}

SeriesEditor::~SeriesEditor()
{
    if (open_)
        rules_.detach();
}

QString SeriesEditor::projectFolder() const
{
    return engine::FolderPath::withSlash(s_.dm.appState().projectFolder);
}

QString SeriesEditor::defaultCurrency() const
{
    QString currency = s_.currencies ? s_.currencies->selectedCurrency() : s_.session.header.currency;
    currency = currency.trimmed();
    if (currency.isEmpty())
        currency = currencyList_.left(3);
    return currency;
}

// CurList when the currencies subsystem gives none: every code of the
// currency table in order of first appearance, with its decimals digit.
QString SeriesEditor::loadCurrencyList() const
{
    if (s_.currencies)
        return s_.currencies->packed();
    engine::Table currencies(QStringLiteral("currencies"));
    currencies.setFolder(projectFolder());
    currencies.setFileName(QString::fromLatin1(store::kProjectFiles[2]));
    currencies.open();
    QString list;
    const int name = currencies.fieldIndex(u"CURNAM");
    const int decimals = currencies.fieldIndex(u"CURDEC");
    if (name < 0)
        return list;
    for (currencies.first(); !currencies.eof(); currencies.next()) {
        const QString code = currencies.value(name).toString().trimmed().left(3);
        if (code.isEmpty())
            continue;
        bool known = false;
        for (qsizetype i = 0; i + 3 <= list.size(); i += 4)
            if (QStringView(list).mid(i, 3) == code)
                known = true;
        if (known)
            continue;
        const QString digit
            = decimals >= 0 && currencies.value(decimals).toInt() == 0 ? QStringLiteral("0") : QStringLiteral("2");
        list += store::PadRight(code, 3) + digit;
    }
    return list;
}

bool SeriesEditor::open(int series)
{
    store::TDM1& dm = s_.dm;
    series_ = series < 0 || series > 4 ? 0 : series;
    open_ = false;
    const QString folder = projectFolder();
    const QString programFolder = dm.appState().programFolder;
    try {
        currencyList_ = loadCurrencyList();
        store::copyTemplateToScratch(programFolder, accountsTemplate(), folder, QString::fromLatin1(Scratch::kNix1));
        store::copyTemplateToScratch(programFolder, accountsTemplate(), folder, QString::fromLatin1(Scratch::kNix2));
        dm.QryTmp.close();
        dm.QryTmp.setFolder(folder);
        dm.QryTmp.setSql(
            QStringLiteral("SELECT * FROM KyoAcc WHERE ACCSER = '") + QString::number(series_) + QLatin1Char('\''));
        dm.QryTmp.open();
    } catch (const engine::EngineError& e) {
        dm.QryTmp.close();
        s_.dialogs.engineError(e);
        releaseAccounts();
        return false;
    }

    // the rules hang on TblAc1 while this editor has it
    rules_.attach();
    engine::Table& ac1 = dm.TblAc1;
    ac1.close();
    ac1.setFilter({});
    ac1.setFolder(folder);
    ac1.setFileName(QString::fromLatin1(Scratch::kNix1));
    ac1.setExclusive(true);
    try {
        ac1.open();
    } catch (const engine::EngineError&) {
        dm.QryTmp.close();
        s_.dialogs.warning(anotherUser());
        ac1.close();
        ac1.setExclusive(false);
        rules_.detach();
        releaseAccounts();
        return false;
    }
    // the editor's own copy of the series goes in without the record rules;
    // they are on again when the editor opens, and after a failure too
    store::RulesSwitchOff off(dm.state);
    try {
        ac1.emptyTable();
        ac1.appendAll(dm.QryTmp);
        dm.QryTmp.close();
        dm.TblAc2.close();
        dm.TblAc2.setFilter({});
        dm.TblAc2.setExclusive(false);
        dm.TblAc2.setFolder(folder);
        dm.TblAc2.setFileName(QString::fromLatin1(Scratch::kNix1));
        sortWorkingCopy(QStringLiteral("ACCCOD"));
    } catch (const engine::EngineError& e) {
        dm.QryTmp.close();
        ac1.close();
        ac1.setExclusive(false);
        dm.TblAc2.close();
        s_.dialogs.engineError(e);
        rules_.detach();
        releaseAccounts();
        return false;
    }

    dm.state.matchCode[0] = QString::fromLatin1(MatchCode::kFull);
    seriesName_ = dm.state.seriesName[static_cast<size_t>(series_)].trimmed();
    matchCode_ = series_ == 0 ? QString::fromLatin1(MatchCode::kFull)
                              : MatchCode::sanitized(dm.state.matchCode[static_cast<size_t>(series_)]);
    open_ = true;
    totalBudgets();
    changed_ = false;
    return true;
}

// ---- sorting

void SeriesEditor::sortWorkingCopy(const QString& requested)
{
    const QString field = requested == QLatin1String("*") ? sortField_ : requested;
    store::TDM1& dm = s_.dm;
    dm.QryTmp.close();
    QString remembered;
    if (dm.TblAc1.isOpen())
        remembered = dm.TblAc1.value(ACCCOD).toString().trimmed();
    dm.TblAc1.close();
    dm.TblAc2.close();
    rebuildSorted(field);
    reopenWorkingCopy();
    if (remembered.size() >= 2)
        dm.TblAc1.locate(QStringLiteral("ACCCOD"), { Value(remembered) });
    sortField_ = field;
    if (view_)
        view_->workingCopyChanged();
}

// The working copy rewritten in the order of the field: copied aside to
// Nix2.dbf, emptied, and filled again from the sorted statement.
void SeriesEditor::rebuildSorted(const QString& field)
{
    store::TDM1& dm = s_.dm;
    const QString folder = projectFolder();
    store::copyToScratch(
        store::scratchPath(folder, QString::fromLatin1(Scratch::kNix1)), folder, QString::fromLatin1(Scratch::kNix2));
    engine::Table& ac1 = dm.TblAc1;
    ac1.setExclusive(true);
    ac1.open();
    try {
        ac1.emptyTable();
        dm.QryTmp.setFolder(folder);
        dm.QryTmp.setSql(QStringLiteral("Select * from Nix2.dbf ORDER BY ") + field);
        dm.QryTmp.open();
        ac1.appendAll(dm.QryTmp);
        dm.QryTmp.close();
    } catch (...) {
        dm.QryTmp.close();
        ac1.close();
        ac1.setExclusive(false);
        throw;
    }
    ac1.close();
    ac1.setExclusive(false);
}

// Both cursors on the working copy: TblAc1 for the grid, TblAc2 beside it
// for look-ups and the tree check, so neither holds it exclusively (the
// copy lives in this copy's own scratch folder; the accounts table is the
// lock between users).
void SeriesEditor::reopenWorkingCopy()
{
    store::TDM1& dm = s_.dm;
    const QString folder = projectFolder();
    for (engine::Table* t : { &dm.TblAc1, &dm.TblAc2 }) {
        t->close();
        t->setFilter({});
        t->setExclusive(false);
        t->setFolder(folder);
        t->setFileName(QString::fromLatin1(Scratch::kNix1));
        t->open();
    }
}

bool SeriesEditor::sortBy(const QString& field)
{
    engine::Table& ac1 = s_.dm.TblAc1;
    if (ac1.isOpen() && ac1.state() != engine::Dataset::State::Browse) {
        try {
            ac1.post();
        } catch (const engine::Abort&) {
            return false;
        }
    }
    sortWorkingCopy(field);
    return true;
}

void SeriesEditor::moveToColumn(const QString& field)
{
    if (view_)
        view_->moveToColumn(field);
}

void SeriesEditor::refreshWorkingCopy()
{
    engine::Table& ac1 = s_.dm.TblAc1;
    // the cursor reads its record again, so it holds what the check wrote
    if (ac1.isOpen() && ac1.state() == engine::Dataset::State::Browse) {
        const engine::Bookmark mark = ac1.bookmark();
        if (mark.isValid())
            ac1.gotoBookmark(mark);
    }
    if (view_)
        view_->workingCopyChanged();
}

bool SeriesEditor::hasUserAccounts()
{
    engine::Table& ac2 = s_.dm.TblAc2;
    if (!ac2.isOpen())
        return false;
    for (ac2.first(); !ac2.eof(); ac2.next()) {
        const QString type = ac2.value(ACCTYP).toString().trimmed();
        if (type == QLatin1String("I") || type == QLatin1String("T") || type == QLatin1String("E"))
            return true;
    }
    return false;
}

// ---- match code

bool SeriesEditor::chooseMatch(MatchCode::Choice choice)
{
    if (!matchChoiceEnabled())
        return false;
    bool panel = false;
    if (choice == MatchCode::FullAccounts)
        matchCode_ = QString::fromLatin1(MatchCode::kFull);
    else if (choice == MatchCode::OpenSystem)
        matchCode_ = QString::fromLatin1(MatchCode::kOpen);
    else
        panel = true;
    changed_ = true;
    return panel;
}

std::array<int, 3> SeriesEditor::matchListEntries() const
{
    std::array<int, 3> entries {};
    for (int i = 0; i < 3; ++i)
        entries[static_cast<size_t>(i)]
            = MatchCode::listIndexOf(i < matchCode_.size() ? matchCode_.at(i) : QLatin1Char('?'));
    return entries;
}

void SeriesEditor::chooseMatchEntry(int list, int entry)
{
    if (!matchChoiceEnabled() || list < 0 || list > 2)
        return;
    std::array<int, 3> entries = matchListEntries();
    entries[static_cast<size_t>(list)] = entry;
    matchCode_ = MatchCode::fromListIndexes(entries);
    changed_ = true;
}

// ---- budget totals

void SeriesEditor::totalBudgets()
{
    totals_.reset(currencyList_);
    engine::Table& ac2 = s_.dm.TblAc2;
    if (ac2.isOpen()) {
        for (ac2.first(); !ac2.eof(); ac2.next()) {
            const QString type = ac2.value(ACCTYP).toString().trimmed();
            const double budget = ac2.value(ACCBUD).toDouble();
            if ((type == QLatin1String("I") || type == QLatin1String("E")) && budget != 0.0)
                totals_.add(type, ac2.value(ACCCUR).toString().trimmed(), budget);
        }
    }
    s_.dm.state.accountAcceptedValues[ACCTYP] = Value(QStringLiteral("x"));
    moveBudget(QStringLiteral("x"), QStringLiteral("x"), 0.0);
}

void SeriesEditor::moveBudget(const QString& type, const QString& currency, double amount)
{
    auto& accepted = s_.dm.state.accountAcceptedValues;
    const QString acceptedType = accepted[ACCTYP].toString().trimmed();
    if (acceptedType == QLatin1String("I") || acceptedType == QLatin1String("E"))
        totals_.add(acceptedType, accepted[ACCCUR].toString().trimmed(), -accepted[ACCBUD].toDouble());
    if (type == QLatin1String("I") || type == QLatin1String("E"))
        totals_.add(type, currency, amount);
    // the accepted values now say what the totals hold of this account, so
    // the next change takes out exactly what this one put in
    accepted[ACCTYP] = Value(type);
    accepted[ACCCUR] = Value(currency);
    accepted[ACCBUD] = Value(amount);
    totalsChanged();
}

void SeriesEditor::totalsChanged()
{
    changed_ = true;
    if (view_)
        view_->budgetTotalsChanged();
}

// ---- OK and closing

SeriesEditor::AcceptResult SeriesEditor::accept()
{
    store::TDM1& dm = s_.dm;
    const QString name = seriesName_.trimmed();
    if ((name.isEmpty() || name.startsWith(QLatin1Char('?'))) && hasUserAccounts()) {
        seriesName_ = QLatin1Char('?') + kyo::tr("Name Series");
        return AcceptResult::NeedsName;
    }
    engine::Table& ac1 = dm.TblAc1;
    if (ac1.isOpen() && ac1.state() != engine::Dataset::State::Browse) {
        try {
            ac1.post();
        } catch (const engine::Abort&) {
            return AcceptResult::Refused;
        }
    }

    const int fault = dm.CheckAccountTree(series_, false);
    if (fault != store::TreeFault::None) {
        refreshWorkingCopy();
        s_.dialogs.warning(store::AccountTreeMessage(fault) + QStringLiteral(" (")
            + dm.state.failingCode[static_cast<size_t>(series_)] + QLatin1Char(')'));
        return AcceptResult::TreeFault;
    }

    const QString folder = projectFolder();
    const QString digit = QString::number(series_);
    try {
        sortWorkingCopy(QStringLiteral("ACCCOD"));
        ac1.close();
        const QString accounts = engine::Folder(folder).file(accountsTemplate());
        try {
            store::copyToScratch(accounts, folder, QString::fromLatin1(Scratch::kNix2));
        } catch (const engine::EngineError&) {
            s_.dialogs.warning(anotherUser());
            reopenWorkingCopy();
            return AcceptResult::Failed;
        }
        store::copyTemplateToScratch(
            dm.appState().programFolder, accountsTemplate(), folder, QString::fromLatin1(Scratch::kNix3));

        // every other series as it was, this series as edited, in the order
        // the rest of the program reads the chart in
        dm.QryTmp.close();
        dm.QryTmp.setFolder(folder);
        dm.QryTmp.setSql(QStringLiteral("SELECT * FROM Nix2 WHERE ACCSER <> '") + digit + QStringLiteral("' \n")
            + QStringLiteral("UNION SELECT * FROM Nix1 ORDER BY AccSer, AccCod"));
        dm.QryTmp.open();
        engine::Table& ac2 = dm.TblAc2;
        ac2.close();
        ac2.setFileName(QString::fromLatin1(Scratch::kNix3));
        ac2.setExclusive(true);
        ac2.open();
        ac2.emptyTable();
        ac2.appendAll(dm.QryTmp);
        dm.QryTmp.close();
        ac2.close();
        ac2.setExclusive(false);
        ac2.setFileName(QString::fromLatin1(Scratch::kNix1));

        // one rename puts the new chart in place
        engine::AtomicFile::copy(store::scratchPath(folder, QString::fromLatin1(Scratch::kNix3)), accounts);
        dm.TblAcc.close();
        dm.TblAcc.open();
    } catch (const engine::EngineError& e) {
        dm.QryTmp.close();
        dm.TblAc2.close();
        dm.TblAc2.setExclusive(false);
        s_.dialogs.engineError(e);
        try {
            if (!dm.TblAcc.isOpen())
                dm.TblAcc.open();
            reopenWorkingCopy();
            if (view_)
                view_->workingCopyChanged();
        } catch (const engine::EngineError&) {
            // the window stays, with nothing merged; Cancel still closes it
        }
        return AcceptResult::Failed;
    }

    store::ProjectHeader& header = s_.session.header;
    header.series[static_cast<size_t>(series_)] = matchCode_ + name;
    dm.state.matchCode[static_cast<size_t>(series_)] = matchCode_;
    dm.state.seriesName[static_cast<size_t>(series_)] = name;
    seriesName_ = name;
    // the statistics are counted after the header string is stored, so the
    // special-series switch follows a new name of series 2 at once
    dm.CountSeries(header.series);
    s_.session.WriteHeader();
    changed_ = false;
    return AcceptResult::Accepted;
}

bool SeriesEditor::mayClose()
{
    if (!changed_)
        return true;
    return s_.dialogs.confirm(kyo::tr("Abandon all changes?"));
}

void SeriesEditor::close()
{
    store::TDM1& dm = s_.dm;
    dm.state.rulesSwitch = false;
    dm.QryTmp.close();
    for (engine::Table* t : { &dm.TblAc1, &dm.TblAc2 }) {
        try {
            if (t->isOpen() && t->state() != engine::Dataset::State::Browse)
                t->cancel();
        } catch (...) {
            // closing drops the pending edit anyway
        }
        t->close();
        t->setExclusive(false);
        t->setFilter({});
        t->setFileName(accountsTemplate());
    }
    rules_.detach();
    releaseAccounts();
    open_ = false;
    changed_ = false;
}

// Another copy of KYO may open the accounts again once the editor is closed.
void SeriesEditor::releaseAccounts()
{
    engine::Table& acc = s_.dm.TblAcc;
    if (!acc.exclusive())
        return;
    acc.close();
    acc.setExclusive(false);
    try {
        acc.open();
    } catch (const engine::EngineError& e) {
        s_.dialogs.engineError(e);
    }
}

bool ReopenAccountsExclusive(store::TDM1& dm)
{
    engine::Table& acc = dm.TblAcc;
    acc.close();
    acc.setExclusive(true);
    try {
        acc.open();
        return true;
    } catch (const engine::EngineError&) {
        acc.close();
        acc.setExclusive(false);
        try {
            acc.open();
        } catch (const engine::EngineError&) {
            // the look-ups open it again when they need it
        }
        return false;
    }
}

} // namespace kyo::accounts
