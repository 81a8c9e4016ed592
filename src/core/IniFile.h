#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kyo::engine {
class CodePage;
}

namespace kyo::app {

// A Windows-style initialisation file, read and written by KYO itself:
// [Section] lines and key=value lines. Section and key names compare without
// regard to letter case; a value is everything after the first "=", trimmed,
// and loses one pair of enclosing quotes on reading. Every line the file held
// keeps its place and spelling, comments and unknown lines included; a line
// that is neither a section, a key nor a comment is skipped on reading and
// kept on writing. Lines end with CR LF when written.
//
// The text is UTF-8, or a dBase code page (the project header). A file that
// is not valid UTF-8 is read as Windows-1252, so no byte is lost.
class IniFile {
public:
    IniFile() = default;

    // Reads the file. A missing file gives an empty document and true; a
    // file that exists but cannot be read gives false (and an empty document).
    bool load(const QString& path, const engine::CodePage* codePage = nullptr);
    // Writes the document to path (beside it, then renamed into place).
    // Returns false, with errorMessage set, when that fails; the old file is
    // then untouched. A character the code page cannot hold also fails.
    bool save(const QString& path, const engine::CodePage* codePage = nullptr, QString* errorMessage = nullptr) const;

    void parse(const QString& text);
    QString text() const; // lines joined by CR LF

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    // The value of the first such key of the first such section.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;
    // The keys of a section, in file order, spelled as in the file.
    QStringList keys(const QString& section) const;
    // The key=value lines of a section, whole and trimmed (the language list
    // reads its lines this way); blank, comment and malformed lines are left out.
    QStringList sectionLines(const QString& section) const;
    QStringList sections() const;

    // Sets a key: an existing key keeps its place; a new key ends its section;
    // a new section ends the file. Line breaks in the value become spaces (a
    // value is one line).
    // Returns false, changing nothing, for a key no line could hold: empty,
    // with "=" or a line break, or starting with "[" or ";".
    bool setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    // Removes the section with all its lines.
    void eraseSection(const QString& section);
    // Erases the section and writes it again, at its old place (at the end
    // when it was not there), from the given key=value pairs in their order.
    // Entries whose key no line could hold are left out; returns false then.
    bool rewriteSection(const QString& section, const std::vector<std::pair<QString, QString>>& entries);

    static bool isValidKey(const QString& key);

private:
    // The range [begin, end) of lines of a section's body; begin is the line
    // after the header. nullopt when absent.
    struct Range {
        int header;
        int begin;
        int end;
    };
    std::optional<Range> find(const QString& section) const;
    int findKey(const Range& range, const QString& key) const;

    std::vector<QString> lines_;
};

} // namespace kyo::app
