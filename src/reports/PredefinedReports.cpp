#include "reports/PredefinedReports.h"

#include "engine/Table.h"
#include <algorithm>

namespace kyo::reports::PredefinedReports {

namespace {

// Opens the table for the function's span and closes it again, leaving it
// shared.
class OpenFor {
public:
    OpenFor(engine::Table& t, bool exclusive) : t_(t)
    {
        t_.close();
        t_.setExclusive(exclusive);
        t_.setFilter({});
        t_.open();
    }
    ~OpenFor()
    {
        t_.close();
        t_.setExclusive(false);
    }

private:
    engine::Table& t_;
};

QChar keyOf(engine::Table& t)
{
    const QString key = t.field(u"PRELET").asString();
    return key.isEmpty() ? QLatin1Char(' ') : key.at(0);
}

} // namespace

std::vector<Entry> listed(engine::Table& table)
{
    OpenFor open(table, false);
    std::vector<Entry> out;
    for (table.first(); !table.eof(); table.next()) {
        const QChar key = keyOf(table);
        if (key.unicode() > u'Z')
            continue;
        out.push_back({ key, table.field(u"PREDES").asString().trimmed(), table.field(u"PRERPT").asString() });
    }
    return out;
}

std::optional<QString> definition(engine::Table& table, QChar letter)
{
    OpenFor open(table, false);
    const QChar first = letter.toUpper();
    const QChar next = letter.toLower();
    std::optional<QString> out;
    for (table.first(); !table.eof(); table.next()) {
        const QChar key = keyOf(table);
        const QString part = table.field(u"PRERPT").asString();
        if (!out) {
            if (key == first)
                out = part;
        } else if (key == next && first != next) {
            // each row holds 200 characters; the table gives them back
            // without their trailing blanks
            const qsizetype full = (out->size() + kRowLength - 1) / kRowLength * kRowLength;
            *out = out->leftJustified(std::max<qsizetype>(full, kRowLength), QLatin1Char(' ')) + part;
        } else {
            break;
        }
    }
    return out;
}

QString description(engine::Table& table, QChar letter)
{
    OpenFor open(table, false);
    if (table.locate(QStringLiteral("PRELET"), { engine::Value(QString(letter)) }))
        return table.field(u"PREDES").asString().trimmed();
    return {};
}

void save(engine::Table& table, QChar letter, const QString& desc, const QString& def)
{
    OpenFor open(table, true);
    const QChar upper = letter.toUpper();
    const QChar lower = letter.toLower();
    for (table.first(); !table.eof();) {
        const QChar key = keyOf(table);
        if (key == upper || key == lower)
            table.remove();
        else
            table.next();
    }
    table.pack();
    QChar key = upper;
    int from = 0;
    do {
        table.appendRecord({ engine::Value(QString(key)), engine::Value(desc.left(20)),
            engine::Value(def.mid(from, kRowLength)) });
        from += kRowLength;
        key = lower;
    } while (from < def.size());
}

bool remove(engine::Table& table, QChar letter)
{
    OpenFor open(table, false);
    if (!table.locate(QStringLiteral("PRELET"), { engine::Value(QString(letter)) }))
        return false;
    table.remove();
    return true;
}

void clearDescription(engine::Table& table, QChar letter)
{
    OpenFor open(table, false);
    if (!table.locate(QStringLiteral("PRELET"), { engine::Value(QString(letter)) }))
        return;
    table.edit();
    table.field(u"PREDES").setString(QString());
    table.post();
}

} // namespace kyo::reports::PredefinedReports
