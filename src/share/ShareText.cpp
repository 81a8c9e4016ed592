#include "share/ShareText.h"

#include "core/Translation.h"

namespace kyo::share {

Text Text::verbatim(const QString& text)
{
    Text t;
    t.pieces_.push_back({text, {}, false});
    return t;
}

Text Text::arg(const QString& value) const
{
    Text t = *this;
    if (t.pieces_.empty())
        t.pieces_.push_back({QStringLiteral("%1"), {}, false});
    t.pieces_.back().args << value;
    return t;
}

Text& Text::operator+=(const Text& more)
{
    pieces_.insert(pieces_.end(), more.pieces_.begin(), more.pieces_.end());
    return *this;
}

bool Text::isEmpty() const
{
    for (const Piece& p : pieces_)
        if (!p.source.isEmpty())
            return false;
    return true;
}

QString Text::toString() const
{
    QString out;
    for (const Piece& p : pieces_) {
        QString piece = p.translated ? kyo::tr(p.source) : p.source;
        for (const QString& a : p.args)
            piece = piece.arg(a);
        out += piece;
    }
    return out;
}

Text Text::join(const std::vector<Text>& texts, const QString& separator)
{
    Text out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += verbatim(separator);
        out += texts[i];
    }
    return out;
}

} // namespace kyo::share
