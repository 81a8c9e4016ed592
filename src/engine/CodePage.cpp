#include "CodePage.h"

#include "CodePageTables.h"

#include <map>
#include <memory>
#include <vector>

namespace kyo::engine {

struct CodePageRegistry {
    std::vector<std::unique_ptr<CodePage>> pages;
    CodePageRegistry()
    {
        for (int i = 0; i < kCodePageTableCount; ++i)
            pages.emplace_back(new CodePage(kCodePageTables[i].number, kCodePageTables[i].toUnicode));
    }
};

namespace {
const CodePageRegistry& registry()
{
    static const CodePageRegistry instance;
    return instance;
}
} // namespace

CodePage::CodePage(int number, const char16_t* table) : number_(number), toUnicode_(table)
{
    for (int b = 255; b >= 1; --b)
        fromUnicode_[table[b]] = static_cast<std::uint8_t>(b);
}

QString CodePage::decode(const char* bytes, int length) const
{
    QString text(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < length; ++i)
        out[i] = toUnicode_[static_cast<unsigned char>(bytes[i])];
    return text;
}

bool CodePage::canEncode(QChar c) const
{
    return c.unicode() == 0 || fromUnicode_[c.unicode()] != 0;
}

qsizetype CodePage::encode(QStringView text, QByteArray& out) const
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* p = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const std::uint8_t b = fromUnicode_[u];
        if (b == 0 && u != 0) {
            out.resize(start + i);
            return i;
        }
        p[i] = static_cast<char>(b);
    }
    return -1;
}

const CodePage* CodePage::byNumber(int number)
{
    for (const auto& page : registry().pages)
        if (page->number() == number)
            return page.get();
    return nullptr;
}

const CodePage& CodePage::windows1252()
{
    static const CodePage* page = byNumber(1252);
    return *page;
}

std::optional<int> CodePage::numberForLanguageDriver(std::uint8_t driver)
{
    // The language-driver table the xBase libraries share.
    static const std::map<std::uint8_t, int> table = {
        {0x01, 437},  {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},  {0x09, 437},
        {0x0A, 850},  {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},  {0x10, 850},
        {0x11, 437},  {0x12, 850},   {0x13, 932},   {0x14, 850},   {0x15, 437},  {0x16, 850},
        {0x17, 865},  {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
        {0x1D, 850},  {0x1F, 852},   {0x22, 852},   {0x23, 852},   {0x24, 860},  {0x25, 850},
        {0x26, 866},  {0x37, 850},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
        {0x50, 874},  {0x57, 1252},  {0x58, 1252},  {0x59, 1252},  {0x64, 852},  {0x65, 866},
        {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},
        {0x6C, 863},  {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},  {0x7C, 874},
        {0x7D, 1255}, {0x7E, 1256},  {0x86, 737},   {0x87, 852},   {0x88, 857},  {0x96, 10007},
        {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254}, {0xCB, 1253},
        {0xCC, 1257},
    };
    auto it = table.find(driver);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::uint8_t CodePage::languageDriverFor(int number)
{
    static const std::map<int, std::uint8_t> table = {
        {1252, 0x03}, {437, 0x01}, {850, 0x02}, {852, 0x64}, {866, 0x65}, {1250, 0xC8},
        {1251, 0xC9}, {1253, 0xCB}, {1254, 0xCA}, {1257, 0xCC}, {1255, 0x7D}, {1256, 0x7E},
        {874, 0x7C},  {737, 0x6A},  {857, 0x6B},  {861, 0x67},  {863, 0x6C}, {865, 0x66},
        {860, 0x24},  {10000, 0x04}, {10006, 0x98}, {10007, 0x96}, {10029, 0x97},
    };
    auto it = table.find(number);
    return it == table.end() ? 0x03 : it->second;
}

} // namespace kyo::engine
