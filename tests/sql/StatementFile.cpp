#include "StatementFile.h"

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <stdexcept>

namespace kyo::test
{

namespace
{

using Kind = StatementRecord::Kind;

const std::map<QString, Kind>& keywords()
{
    static const std::map<QString, Kind> map = {
        { QStringLiteral("create"), Kind::Create },
        { QStringLiteral("rows"), Kind::Rows },
        { QStringLiteral("copy"), Kind::Copy },
        { QStringLiteral("delete"), Kind::Delete },
        { QStringLiteral("open"), Kind::Open },
        { QStringLiteral("close"), Kind::Close },
        { QStringLiteral("empty"), Kind::Empty },
        { QStringLiteral("param"), Kind::Param },
        { QStringLiteral("clearparams"), Kind::ClearParams },
        { QStringLiteral("statement"), Kind::Statement },
        { QStringLiteral("append"), Kind::Append },
        { QStringLiteral("query"), Kind::Query },
        { QStringLiteral("filter"), Kind::Filter },
        { QStringLiteral("layout"), Kind::Layout },
    };
    return map;
}

[[noreturn]] void fail(const QString& path, int line, const QString& message)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(message).toStdString());
}

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

} // namespace

StatementFile StatementFile::parse(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
    return parseText(path, QString::fromUtf8(file.readAll()));
}

StatementFile StatementFile::parseText(const QString& path, const QString& text)
{
    StatementFile out;
    out.path = path;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));

    int i = 0;
    const int n = static_cast<int>(lines.size());
    while (i < n) {
        if (isBlank(lines[i]) || lines[i].trimmed().startsWith(QLatin1Char('#'))) {
            ++i;
            continue;
        }
        StatementRecord rec;
        rec.line = i + 1;
        QStringList words = lines[i].trimmed().split(spaces);
        const QString keyword = words.takeFirst();
        const auto found = keywords().find(keyword);
        if (found == keywords().end())
            fail(path, rec.line, QStringLiteral("unknown directive '%1'").arg(keyword));
        rec.kind = found->second;
        rec.args = words;
        ++i;
        // The record's further lines run to the next blank line.
        QStringList rest;
        const int restStart = i;
        while (i < n && !isBlank(lines[i]))
            rest.append(lines[i++]);

        switch (rec.kind) {
        case Kind::Create:
            rec.text = (QStringList { words.join(QLatin1Char(' ')) } + rest).join(QLatin1Char(' '));
            break;
        case Kind::Rows:
        case Kind::Layout:
            rec.body = rest;
            rec.bodyLine = restStart + 1;
            break;
        case Kind::Statement:
        case Kind::Append:
            if (rest.isEmpty())
                fail(path, rec.line, QStringLiteral("%1 without a statement").arg(keyword));
            rec.text = rest.join(QLatin1Char('\n'));
            break;
        case Kind::Query:
        case Kind::Filter: {
            const qsizetype sep = rest.indexOf(QStringLiteral("----"));
            if (sep < 0)
                fail(path, rec.line, QStringLiteral("%1 without a '----' line").arg(keyword));
            if (sep == 0)
                fail(path, rec.line, QStringLiteral("%1 without a statement").arg(keyword));
            rec.text = rest.mid(0, sep).join(QLatin1Char('\n'));
            rec.body = rest.mid(sep + 1);
            rec.bodyLine = restStart + static_cast<int>(sep) + 2;
            break;
        }
        default:
            if (!rest.isEmpty())
                fail(path, restStart + 1, QStringLiteral("'%1' takes no further lines").arg(keyword));
            break;
        }
        out.records.push_back(std::move(rec));
    }
    return out;
}

} // namespace kyo::test
