#include "lists/PayerList.h"

#include "engine/EngineError.h"
#include "engine/Table.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

namespace kyo::lists
{

using engine::Abort;
using engine::Dataset;
using namespace store::PayerField;

std::optional<QString> maskedCode(const QString& typed)
{
    QString code;
    for (const QChar c : typed.trimmed()) {
        // Latin-1 letters and digits: every table code page holds them.
        if (c.unicode() >= 0x100 || !(c.isLetter() || c.isDigit()))
            return std::nullopt;
        code += c.toUpper();
    }
    return code;
}

namespace
{

QString storedCode(const Dataset& table)
{
    return maskedCode(table.value(PYRCOD).toString()).value_or(table.value(PYRCOD).toString().trimmed());
}

} // namespace

PayerList::PayerList(store::TDM1& dm)
    : dm_(dm)
    , source_(QStringLiteral("dsPyr"), &dm.TblPyr)
{
    dm_.TblPyr.beforeEdit = [this](Dataset& table) { beforeEdit(table); };
    dm_.TblPyr.beforeInsert = [this](Dataset& table) { beforeInsert(table); };
    dm_.TblPyr.beforePost = [this](Dataset& table) { beforePost(table); };
    dm_.TblPyr.beforeDelete = [this](Dataset& table) { beforeDelete(table); };
}

PayerList::~PayerList()
{
    dm_.TblPyr.beforeEdit = nullptr;
    dm_.TblPyr.beforeInsert = nullptr;
    dm_.TblPyr.beforePost = nullptr;
    dm_.TblPyr.beforeDelete = nullptr;
}

void PayerList::open(QChar list)
{
    if (list != QLatin1Char(kPayerList) && list != QLatin1Char(kDescriptionList))
        throw engine::EngineError(QStringLiteral("there is no list \"%1\"").arg(list));
    engine::Table& table = dm_.TblPyr;
    table.close();
    table.setExclusive(false);
    table.setFilter(QStringLiteral("PyrSer='") + list + QLatin1Char('\''));
    codes_.clear();
    remembered_.clear();
    try {
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            const QString code = storedCode(table);
            if (!code.isEmpty() && !codes_.contains(code))
                codes_.append(code);
        }
        table.first();
    } catch (...) {
        table.close();
        table.setFilter({});
        codes_.clear();
        throw;
    }
    list_ = list;
}

void PayerList::newEntry()
{
    dm_.TblPyr.append();
}

void PayerList::deleteEntry()
{
    engine::Table& table = dm_.TblPyr;
    if (!table.isOpen() || (table.state() == Dataset::State::Browse && table.isEmpty()))
        return;
    // An entry with unsaved changes goes back to its stored code first (a new
    // one simply goes); the before-delete rule frees that code.
    table.remove();
}

RewriteResult PayerList::close()
{
    engine::Table& table = dm_.TblPyr;
    const QString folder = table.folder();
    std::optional<engine::EngineError> saveFailure;
    if (table.isOpen() && table.state() != Dataset::State::Browse) {
        // What the user typed last is kept when it passes the rules.
        try {
            table.post();
        } catch (const Abort&) {
        } catch (const engine::EngineError& e) {
            saveFailure = e;
        }
        if (table.isOpen() && table.state() != Dataset::State::Browse)
            table.cancel();
    }
    codes_.clear();
    remembered_.clear();
    list_ = QChar();
    table.close();
    table.setFilter({});
    const RewriteResult result = rewritePayerTable(folder);
    if (saveFailure)
        throw *saveFailure;
    return result;
}

void PayerList::beforeEdit(Dataset& table)
{
    if (isOpen())
        remembered_ = storedCode(table);
}

void PayerList::beforeInsert(Dataset&)
{
    if (isOpen())
        remembered_.clear();
}

void PayerList::beforeDelete(Dataset& table)
{
    // Every way of deleting (the window's menu, the grid's keys, a cleared
    // code) frees the code for the list.
    if (isOpen())
        codes_.removeAll(storedCode(table));
}

void PayerList::beforePost(Dataset& table)
{
    if (!isOpen())
        return;
    const bool inserting = table.state() == Dataset::State::Insert;
    table.setValue(PYRSER, QString(list_));
    if (table.value(PYRDES).toString().trimmed().size() <= kShortestRefusedText)
        throw Abort();

    const std::optional<QString> code = maskedCode(table.value(PYRCOD).toString());
    if (code && !code->isEmpty() && *code == remembered_) {
        table.setValue(PYRCOD, *code);
        return;
    }
    if (code && code->isEmpty()) {
        // Clearing the code of a stored entry deletes it; a new entry without
        // a code is simply not saved yet.
        if (inserting)
            throw Abort();
        table.remove();
        throw Abort();
    }
    if (code && code->size() == kCodeLength && !codes_.contains(*code)) {
        const qsizetype at = remembered_.isEmpty() ? -1 : codes_.indexOf(remembered_);
        if (at >= 0)
            codes_[at] = *code;
        else
            codes_.append(*code);
        table.setValue(PYRCOD, *code);
        remembered_ = *code;
        return;
    }
    table.setValue(PYRCOD, remembered_);
    throw Abort();
}

} // namespace kyo::lists
