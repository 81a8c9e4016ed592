#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kyo::engine {

// A single-byte code page of dBase text. Decoding never fails and never loses
// a byte: a byte the code page leaves undefined maps to the control code point
// of the same value (see gen/make_codepages.py) and encodes back to it.
class CodePage {
public:
    int number() const { return number_; }

    QString decode(const char* bytes, int length) const;
    // Appends the encoding of text to out; returns the position of the first
    // character the code page cannot hold, or -1 when all of it was encoded.
    qsizetype encode(QStringView text, QByteArray& out) const;
    bool canEncode(QChar c) const;
    char16_t toUnicode(unsigned char byte) const { return toUnicode_[byte]; }

    static const CodePage* byNumber(int number);
    static const CodePage& windows1252();
    // The code page a language-driver byte names, or nullopt for a byte the
    // dBase libraries do not agree on (and 0, which names none).
    static std::optional<int> numberForLanguageDriver(std::uint8_t driver);
    // The language-driver byte written for new files of this code page.
    static std::uint8_t languageDriverFor(int number);

private:
    CodePage(int number, const char16_t* table);
    friend struct CodePageRegistry;

    int number_;
    const char16_t* toUnicode_;
    std::array<std::uint8_t, 0x10000> fromUnicode_{};  // 0 = none (byte 0 maps from U+0000 only)
};

} // namespace kyo::engine
