#include "core/IniFile.h"

#include "engine/AtomicFile.h"
#include "engine/CodePage.h"
#include "engine/EngineError.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kyo::app {

namespace {

enum class LineKind { Blank, Comment, Section, Key, Malformed };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    QString name;  // section or key name
    QString value; // key value, quotes removed
};

QString unquoted(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

ParsedLine parseLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.front() == QLatin1Char(';'))
        return {LineKind::Comment, {}, {}};
    if (trimmed.front() == QLatin1Char('[')) {
        const auto close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {LineKind::Malformed, {}, {}};
        return {LineKind::Section, trimmed.mid(1, close - 1).trimmed(), {}};
    }
    const auto equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return {LineKind::Malformed, {}, {}};
    const QString key = trimmed.left(equals).trimmed();
    if (key.isEmpty())
        return {LineKind::Malformed, {}, {}};
    return {LineKind::Key, key, unquoted(trimmed.mid(equals + 1).trimmed())};
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString decode(const QByteArray& bytes, const engine::CodePage* codePage)
{
    if (codePage)
        return codePage->decode(bytes.constData(), static_cast<int>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // An older editor wrote it in the Windows code page: reading it as such
    // keeps every character, where UTF-8 would turn the bytes into '?'.
    return engine::CodePage::windows1252().decode(bytes.constData(), static_cast<int>(bytes.size()));
}

} // namespace

bool IniFile::isValidKey(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || trimmed.front() == QLatin1Char('[') || trimmed.front() == QLatin1Char(';'))
        return false;
    return !key.contains(QLatin1Char('=')) && !key.contains(QLatin1Char('\n')) && !key.contains(QLatin1Char('\r'));
}

bool IniFile::load(const QString& path, const engine::CodePage* codePage)
{
    lines_.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(decode(file.readAll(), codePage));
    return file.error() == QFileDevice::NoError;
}

bool IniFile::save(const QString& path, const engine::CodePage* codePage, QString* errorMessage) const
{
    const QString content = text();
    QByteArray bytes;
    if (codePage) {
        const auto bad = codePage->encode(content, bytes);
        if (bad >= 0) {
            if (errorMessage)
                *errorMessage = QStringLiteral("the character \"%1\" cannot be written in code page %2")
                                    .arg(content.at(bad))
                                    .arg(codePage->number());
            return false;
        }
    } else {
        bytes = content.toUtf8();
    }
    try {
        engine::AtomicFile::writeBytes(path, bytes);
    } catch (const engine::EngineError& e) {
        if (errorMessage)
            *errorMessage = e.message() + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

void IniFile::parse(const QString& text)
{
    lines_.clear();
    QString all = text;
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList split = all.split(QLatin1Char('\n'));
    lines_.assign(split.begin(), split.end());
    // The text's last line break ends the last line; it does not begin an empty one.
    if (!lines_.empty() && lines_.back().isEmpty())
        lines_.pop_back();
}

QString IniFile::text() const
{
    QString out;
    for (const QString& line : lines_) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

std::optional<IniFile::Range> IniFile::find(const QString& section) const
{
    const int count = static_cast<int>(lines_.size());
    for (int i = 0; i < count; ++i) {
        const ParsedLine parsed = parseLine(lines_[static_cast<size_t>(i)]);
        if (parsed.kind != LineKind::Section || !sameName(parsed.name, section))
            continue;
        int end = i + 1;
        while (end < count && parseLine(lines_[static_cast<size_t>(end)]).kind != LineKind::Section)
            ++end;
        return Range{i, i + 1, end};
    }
    return std::nullopt;
}

int IniFile::findKey(const Range& range, const QString& key) const
{
    for (int i = range.begin; i < range.end; ++i) {
        const ParsedLine parsed = parseLine(lines_[static_cast<size_t>(i)]);
        if (parsed.kind == LineKind::Key && sameName(parsed.name, key.trimmed()))
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QString& section) const { return find(section).has_value(); }

bool IniFile::hasKey(const QString& section, const QString& key) const { return value(section, key).has_value(); }

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const auto range = find(section);
    if (!range)
        return std::nullopt;
    const int at = findKey(*range, key);
    if (at < 0)
        return std::nullopt;
    return parseLine(lines_[static_cast<size_t>(at)]).value;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    return value(section, key).value_or(fallback);
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const auto range = find(section))
        for (int i = range->begin; i < range->end; ++i) {
            const ParsedLine parsed = parseLine(lines_[static_cast<size_t>(i)]);
            if (parsed.kind == LineKind::Key)
                out << parsed.name;
        }
    return out;
}

QStringList IniFile::sectionLines(const QString& section) const
{
    QStringList out;
    if (const auto range = find(section))
        for (int i = range->begin; i < range->end; ++i) {
            const QString& line = lines_[static_cast<size_t>(i)];
            if (parseLine(line).kind == LineKind::Key)
                out << line.trimmed();
        }
    return out;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& line : lines_) {
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::Section)
            out << parsed.name;
    }
    return out;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    if (!isValidKey(key))
        return false;
    auto range = find(section);
    if (!range) {
        lines_.push_back(QLatin1Char('[') + section + QLatin1Char(']'));
        range = Range{static_cast<int>(lines_.size()) - 1, static_cast<int>(lines_.size()),
            static_cast<int>(lines_.size())};
    }
    const int at = findKey(*range, key);
    if (at >= 0) {
        // The key keeps the spelling the file gave it.
        const ParsedLine parsed = parseLine(lines_[static_cast<size_t>(at)]);
        lines_[static_cast<size_t>(at)] = parsed.name + QLatin1Char('=') + oneLine(value);
        return true;
    }
    // After the section's last non-blank line, so a blank line that parts it
    // from the next section stays where it is.
    int insertAt = range->end;
    while (insertAt > range->begin && lines_[static_cast<size_t>(insertAt - 1)].trimmed().isEmpty())
        --insertAt;
    lines_.insert(lines_.begin() + insertAt, key.trimmed() + QLatin1Char('=') + oneLine(value));
    return true;
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    if (const auto range = find(section)) {
        const int at = findKey(*range, key);
        if (at >= 0)
            lines_.erase(lines_.begin() + at);
    }
}

void IniFile::eraseSection(const QString& section)
{
    while (const auto range = find(section))
        lines_.erase(lines_.begin() + range->header, lines_.begin() + range->end);
}

bool IniFile::rewriteSection(const QString& section, const std::vector<std::pair<QString, QString>>& entries)
{
    bool allWritten = true;
    std::vector<QString> body;
    body.push_back(QLatin1Char('[') + section + QLatin1Char(']'));
    for (const auto& [key, entryValue] : entries) {
        if (!isValidKey(key)) {
            allWritten = false;
            continue;
        }
        body.push_back(key.trimmed() + QLatin1Char('=') + oneLine(entryValue));
    }
    const auto range = find(section);
    int insertAt = static_cast<int>(lines_.size());
    if (range) {
        insertAt = range->header;
        // Blank lines that part the section from the next stay behind it.
        int end = range->end;
        while (end > range->begin && lines_[static_cast<size_t>(end - 1)].trimmed().isEmpty())
            --end;
        lines_.erase(lines_.begin() + range->header, lines_.begin() + end);
        eraseSection(section); // a second copy of the section would come back on reading
    }
    lines_.insert(lines_.begin() + insertAt, body.begin(), body.end());
    return allWritten;
}

} // namespace kyo::app
