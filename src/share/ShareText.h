#pragma once

#include <QString>
#include <QStringList>
#include <concepts>
#include <vector>

namespace kyo::share {

// A text of the check's report and progress, kept as the sources write it
// (the catalog text and what goes into its %1, %2, ...), so that it is shown
// in the language chosen when it is shown: a window keeps a finished report
// and shows it again in a new language.
class Text {
public:
    Text() = default;
    // A catalog text, marked for the catalog with N_: Text(N_("Holder: %1")).
    explicit Text(const char* source) { pieces_.push_back({QString::fromUtf8(source), {}, true}); }
    // Shown as it stands in every language: a path, a host name, a message of
    // the system.
    static Text verbatim(const QString& text);

    // The next %n of the last piece, as QString::arg fills it.
    Text arg(const QString& value) const;
    Text arg(const QString& a, const QString& b) const { return arg(a).arg(b); }
    template <std::integral N>
    Text arg(N value) const
    {
        return arg(QString::number(value));
    }

    Text& operator+=(const Text& more);
    friend Text operator+(Text a, const Text& b) { return a += b; }
    friend Text operator+(Text a, const QString& b) { return a += verbatim(b); }

    bool isEmpty() const;
    // In the language of the moment.
    QString toString() const;
    // Joins texts with a separator that is the same in every language.
    static Text join(const std::vector<Text>& texts, const QString& separator);

private:
    struct Piece {
        QString source;
        QStringList args;
        bool translated = true;
    };
    std::vector<Piece> pieces_;
};

} // namespace kyo::share
