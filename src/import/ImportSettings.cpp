#include "import/ImportSettings.h"

#include "engine/RecordScan.h"
#include "store/TableLayouts.h"

namespace kyo::import
{

namespace
{

QString charAt(const QString& text, int i, QChar fallback)
{
    return QString(i < text.size() ? text[i] : fallback);
}

} // namespace

SeriesAction ImportSettings::action(int series) const
{
    if (series == 0)
        return SeriesAction::Copy;
    const QChar c = series < actions.size() ? actions[series] : QLatin1Char('2');
    if (c == QLatin1Char('0'))
        return SeriesAction::Copy;
    if (c == QLatin1Char('1'))
        return SeriesAction::Specify;
    return SeriesAction::Ignore;
}

void ImportSettings::setAction(int series, SeriesAction a)
{
    QString next;
    for (int s = 0; s < 5; ++s) {
        SeriesAction mine = s == series ? a : action(s);
        // at most one series is Specify: choosing it turns any other into Ignore
        if (s != series && a == SeriesAction::Specify && mine == SeriesAction::Specify)
            mine = SeriesAction::Ignore;
        if (s == 0)
            mine = SeriesAction::Copy;
        next += QChar(static_cast<char>(mine));
    }
    actions = next;
}

int ImportSettings::level(int series) const
{
    const QChar c = series < levels.size() ? levels[series] : QLatin1Char('0');
    return c.isDigit() ? c.digitValue() : 0;
}

void ImportSettings::setLevel(int series, int lev)
{
    QString next;
    for (int s = 0; s < 5; ++s)
        next += s == series ? QString::number(qBound(0, lev, 9)) : charAt(levels, s, QLatin1Char('0'));
    levels = next;
}

int ImportSettings::specifiedSeries() const
{
    for (int s = 1; s < 5; ++s)
        if (action(s) == SeriesAction::Specify)
            return s;
    return -1;
}

ImportSettings ImportSettings::fromRecord(const engine::DbfFile& file, const char* record)
{
    ImportSettings s;
    auto field = [&](const char* name) { return file.fieldIndex(QString::fromLatin1(name)); };
    auto text = [&](const char* name, QString& to) {
        const int f = field(name);
        if (f >= 0)
            to = file.value(record, f).toString().trimmed();
    };
    text("IMPACT", s.actions);
    text("IMPLEV", s.levels);
    if (s.actions.size() != 5)
        s.actions = QStringLiteral("02222");
    if (s.levels.size() != 5)
        s.levels = QStringLiteral("00000");
    if (const int f = field("IMPSUM"); f >= 0)
        s.summarize = file.value(record, f).toBool();
    text("IMPVS0", s.sourceFirst);
    text("IMPVS1", s.sourceLast);
    text("IMPVT0", s.targetFirst);
    text("IMPVT1", s.targetLast);
    text("IMPACC", s.account);
    if (const int f = field("IMPDAT"); f >= 0)
        s.date = file.value(record, f).toDate();
    text("IMPSRC", s.source);
    text("IMPPRJ", s.project);
    if (const int f = field("IMPSEQ"); f >= 0)
        s.sequence = static_cast<int>(file.value(record, f).toInt());
    text("TAGFLD", s.tag);
    return s;
}

void ImportSettings::toRecord(const engine::DbfFile& file, char* record) const
{
    auto set = [&](const char* name, const engine::Value& v) {
        const int f = file.fieldIndex(QString::fromLatin1(name));
        if (f >= 0)
            file.setValue(record, f, v);
    };
    set("IMPACT", actions);
    set("IMPLEV", levels);
    set("IMPSUM", summarize);
    set("IMPVS0", sourceFirst);
    set("IMPVS1", sourceLast);
    set("IMPVT0", targetFirst);
    set("IMPVT1", targetLast);
    set("IMPACC", account);
    set("IMPDAT", date);
    set("IMPSRC", source);
    set("IMPPRJ", project);
    set("IMPSEQ", sequence);
    set("TAGFLD", tag);
}

std::vector<ImportSettings> readHistory(const QString& path)
{
    engine::RecordScan scan = engine::RecordScan::open(path);
    return readHistory(scan.file());
}

std::vector<ImportSettings> readHistory(engine::DbfFile& held)
{
    std::vector<ImportSettings> rows;
    for (const engine::RecordView& r : engine::RecordScan(held))
        rows.push_back(ImportSettings::fromRecord(held, r.data()));
    return rows;
}

} // namespace kyo::import
