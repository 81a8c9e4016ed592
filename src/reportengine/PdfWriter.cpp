#include "reportengine/PdfWriter.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextItem>
#include <algorithm>
#include <charconv>
#include <limits>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <zlib.h>

namespace kyo::reportengine {

namespace {

// Numbers as PDF writes them: fixed point, at most three decimals, no
// trailing zeros.
void put(QByteArray& out, double v)
{
    if (!std::isfinite(v) || std::abs(v) > 1e12)
        v = 0;
    long long thousandths = std::llround(v * 1000);
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = thousandths < 0;
    if (negative)
        thousandths = -thousandths;
    long long whole = thousandths / 1000;
    int fraction = static_cast<int>(thousandths % 1000);
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int k = 0; k < digits; ++k) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

void put(QByteArray& out, long long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

void put(QByteArray& out, int v)
{
    put(out, static_cast<long long>(v));
}

void putHex4(QByteArray& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char b[4] = { digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15] };
    out.append(b, 4);
}

// A text string of the document's information: UTF-16BE after its byte
// order mark, in hex, so no character needs escaping.
QByteArray infoString(const QString& text)
{
    QByteArray out("<FEFF");
    for (QChar c : text)
        putHex4(out, c.unicode());
    out += '>';
    return out;
}

// A name of a font as PDF allows it: letters, digits and dashes.
QByteArray fontName(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')
            out += char(u);
    }
    return out.isEmpty() ? QByteArray("Font") : out;
}

std::uint32_t u16(const QByteArray& t, int at)
{
    if (at + 2 > t.size())
        return 0;
    return std::uint32_t(std::uint8_t(t[at])) << 8 | std::uint8_t(t[at + 1]);
}

int s16(const QByteArray& t, int at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(t, at)));
}

std::uint32_t u32(const QByteArray& t, int at)
{
    return u16(t, at) << 16 | u16(t, at + 2);
}

void putU16(QByteArray& t, int at, std::uint32_t v)
{
    t[at] = char(v >> 8);
    t[at + 1] = char(v);
}

void appendU16(QByteArray& t, std::uint32_t v)
{
    t += char(v >> 8);
    t += char(v);
}

void appendU32(QByteArray& t, std::uint32_t v)
{
    appendU16(t, v >> 16);
    appendU16(t, v & 0xFFFF);
}

std::uint32_t tableSum(const QByteArray& t)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < t.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = word << 8 | (i + k < t.size() ? std::uint8_t(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The path's outline in PDF operators, each point through m.
void putPath(QByteArray& out, const QPainterPath& path, const QTransform& m = {})
{
    const bool identity = m.isIdentity();
    auto point = [&](double x, double y) {
        if (!identity)
            m.map(x, y, &x, &y);
        put(out, x);
        out += ' ';
        put(out, y);
        out += ' ';
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            point(e.x, e.y);
            out += "m\n";
            break;
        case QPainterPath::LineToElement:
            point(e.x, e.y);
            out += "l\n";
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element to = path.elementAt(i + 2);
                point(e.x, e.y);
                point(c2.x, c2.y);
                point(to.x, to.y);
                out += "c\n";
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

} // namespace

// A font file embedded once: its glyphs used on any page, and the text each
// stands for.
struct PdfDocument::Face {
    QRawFont raw;
    QByteArray postscriptName;
    QByteArray subsetName; // the tag of the subset and the name, once the file is written
    std::vector<std::uint32_t> bmpGlyphs; // by UTF-16 unit, 0xFFFFFFFF not looked up yet
    std::vector<char> used;               // by glyph
    std::map<std::uint32_t, char32_t> unicode; // glyph → the character it was set for
    int fileObject = 0;
    int descriptorObject = 0;
    int toUnicodeObject = 0;

    std::uint32_t glyph(char32_t c)
    {
        if (c < 0x10000) {
            std::uint32_t& g = bmpGlyphs[c];
            if (g == 0xFFFFFFFFu) {
                const QChar ch(static_cast<char16_t>(c));
                quint32 index = 0;
                int count = 1;
                if (!raw.glyphIndexesForChars(&ch, 1, &index, &count) || count != 1)
                    index = 0;
                g = index;
            }
            return g;
        }
        const QChar pair[2] = { QChar::highSurrogate(c), QChar::lowSurrogate(c) };
        quint32 index[2] = { 0, 0 };
        int count = 2;
        if (!raw.glyphIndexesForChars(pair, 2, index, &count) || count < 1)
            return 0;
        return index[0];
    }

    // The glyph a character prints with: a control character as a blank; a
    // character without glyph that prints nothing (a zero-width mark) is
    // left out (nullopt).
    std::optional<std::uint32_t> printed(char32_t c)
    {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = ' ';
        const std::uint32_t g = glyph(c);
        if (g == 0 && !QChar::isPrint(c))
            return std::nullopt;
        return g;
    }

    void use(std::uint32_t g, char32_t c)
    {
        if (g >= used.size())
            used.resize(g + 1, 0);
        if (!used[g]) {
            used[g] = 1;
            unicode.emplace(g, c);
        }
    }
};

// A face at one pixel size: a font resource of its own, with the widths of
// that size.
struct PdfDocument::Font {
    int face = 0;
    QRawFont raw;
    double pixelSize = 0;
    QByteArray name; // the resource name, F1 …
    int object = 0;
    std::vector<char> used;
    std::vector<double> advances; // by glyph, NaN not looked up yet

    double advance(std::uint32_t g)
    {
        if (g >= advances.size())
            advances.resize(g + 1, std::numeric_limits<double>::quiet_NaN());
        double& a = advances[g];
        if (std::isnan(a)) {
            const quint32 glyph = g;
            QPointF p;
            a = raw.advancesForGlyphIndexes(&glyph, &p, 1) ? p.x() : 0.0;
        }
        return a;
    }
};

PdfDocument::PdfDocument(QIODevice& out, double dpi)
    : out_(out)
    , dpi_(dpi)
{
    offsets_.push_back(0);
    // binary bytes in the comment tell transfer programs the file is binary
    write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    pagesObject_ = reserve();
    resourcesObject_ = reserve();
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::canEmbed(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.isValid() && !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty()
        && raw.fontTable("head").size() >= 54 && raw.fontTable("hhea").size() >= 36
        && raw.fontTable("maxp").size() >= 6;
}

int PdfDocument::reserve()
{
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
}

void PdfDocument::write(const QByteArray& bytes)
{
    if (failed_)
        return;
    if (out_.write(bytes) != bytes.size()) {
        failed_ = true;
        return;
    }
    written_ += bytes.size();
}

void PdfDocument::beginObject(int number)
{
    offsets_[static_cast<size_t>(number)] = written_;
    QByteArray head;
    put(head, number);
    head += " 0 obj\n";
    write(head);
}

QByteArray PdfDocument::deflated(const QByteArray& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    if (squeezed_.size() < static_cast<qsizetype>(size))
        squeezed_.resize(static_cast<qsizetype>(size));
    if (compress2(reinterpret_cast<Bytef*>(squeezed_.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
            static_cast<uLong>(data.size()), 3)
        != Z_OK) {
        failed_ = true;
        return {};
    }
    return QByteArray(squeezed_.constData(), static_cast<qsizetype>(size));
}

void PdfDocument::writeStream(int number, const QByteArray& data, const QByteArray& dictionary)
{
    const QByteArray packed = deflated(data);
    beginObject(number);
    QByteArray head("<< /Length ");
    put(head, static_cast<long long>(packed.size()));
    head += " /Filter /FlateDecode ";
    head += dictionary;
    head += ">>\nstream\n";
    write(head);
    write(packed);
    write(QByteArray("\nendstream\nendobj\n"));
}

void PdfDocument::beginPage(QSizeF points)
{
    if (inPage_)
        endPage();
    inPage_ = true;
    page_ = points;
    content_.clear();
    inText_ = false;
    currentFont_ = -1;
    currentFill_ = qRgb(0, 0, 0);
    // device pixels from the top-left corner, y downwards
    put(content_, 72.0 / dpi_);
    content_ += " 0 0 ";
    put(content_, -72.0 / dpi_);
    content_ += " 0 ";
    put(content_, points.height());
    content_ += " cm\n";
}

void PdfDocument::endPage()
{
    if (!inPage_)
        return;
    endText();
    inPage_ = false;
    const int contents = reserve();
    writeStream(contents, content_);
    const int page = reserve();
    beginObject(page);
    QByteArray dict("<< /Type /Page /Parent ");
    put(dict, pagesObject_);
    dict += " 0 R /Resources ";
    put(dict, resourcesObject_);
    dict += " 0 R /MediaBox [0 0 ";
    put(dict, page_.width());
    dict += ' ';
    put(dict, page_.height());
    dict += "] /Contents ";
    put(dict, contents);
    dict += " 0 R >>\nendobj\n";
    write(dict);
    pageObjects_.push_back(page);
    content_.clear();
}

int PdfDocument::faceOf(const QRawFont& raw)
{
    for (size_t i = 0; i < faces_.size(); ++i) {
        const QRawFont& f = faces_[i]->raw;
        if (f.familyName() == raw.familyName() && f.styleName() == raw.styleName() && f.weight() == raw.weight()
            && f.style() == raw.style())
            return static_cast<int>(i);
    }
    auto face = std::make_unique<Face>();
    face->raw = raw;
    face->bmpGlyphs.assign(0x10000, 0xFFFFFFFFu);
    QString name = raw.familyName();
    const QString style = raw.styleName();
    if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
        name += QLatin1Char('-') + style;
    face->postscriptName = fontName(name);
    face->used.assign(1, 1); // the missing glyph, which every font file has
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

int PdfDocument::fontOf(const QFont& font)
{
    for (const auto& [f, index] : fontCache_)
        if (f == font)
            return index;
    const QRawFont raw = QRawFont::fromFont(font);
    const int face = faceOf(raw);
    int index = -1;
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i]->face == face && fonts_[i]->pixelSize == raw.pixelSize())
            index = static_cast<int>(i);
    if (index < 0) {
        auto f = std::make_unique<Font>();
        f->face = face;
        f->raw = raw;
        f->pixelSize = raw.pixelSize();
        f->name = "F" + QByteArray::number(static_cast<int>(fonts_.size()) + 1);
        f->object = reserve();
        fonts_.push_back(std::move(f));
        index = static_cast<int>(fonts_.size()) - 1;
    }
    fontCache_.emplace_back(font, index);
    return index;
}

double PdfDocument::advance(const QFont& qfont, QStringView text)
{
    Font& font = *fonts_[static_cast<size_t>(fontOf(qfont))];
    Face& face = *faces_[static_cast<size_t>(font.face)];
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (const std::optional<std::uint32_t> g = face.printed(c))
            width += font.advance(*g);
    }
    return width;
}

void PdfDocument::endText()
{
    if (inText_) {
        content_ += "ET\n";
        inText_ = false;
    }
}

void PdfDocument::setClip(const QPainterPath& clip)
{
    putPath(content_, clip);
    content_ += clip.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n";
}

void PdfDocument::text(const QFont& qfont, QPointF baseline, QStringView text, const QColor& colour,
    const QPainterPath* clip)
{
    if (text.isEmpty() || !inPage_)
        return;
    const int index = fontOf(qfont);
    Font& font = *fonts_[static_cast<size_t>(index)];
    Face& face = *faces_[static_cast<size_t>(font.face)];
    // what Q brings back after a clipped text
    const int fontBefore = currentFont_;
    const QRgb fillBefore = currentFill_;
    if (clip) {
        endText();
        content_ += "q\n";
        setClip(*clip);
    }
    if (!inText_) {
        content_ += "BT\n";
        inText_ = true;
    }
    if (currentFont_ != index) {
        content_ += '/';
        content_ += font.name;
        content_ += ' ';
        put(content_, font.pixelSize);
        content_ += " Tf\n";
        currentFont_ = index;
    }
    const QRgb rgb = colour.rgb();
    if (rgb != currentFill_) {
        put(content_, qRed(rgb) / 255.0);
        content_ += ' ';
        put(content_, qGreen(rgb) / 255.0);
        content_ += ' ';
        put(content_, qBlue(rgb) / 255.0);
        content_ += " rg\n";
        currentFill_ = rgb;
    }
    content_ += "1 0 0 -1 ";
    put(content_, baseline.x());
    content_ += ' ';
    put(content_, baseline.y());
    content_ += " Tm\n<";
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = ' ';
        const std::optional<std::uint32_t> printed = face.printed(c);
        if (!printed)
            continue;
        const std::uint32_t g = *printed;
        if (g == 0)
            missingGlyphs_ = true;
        face.use(g, c);
        if (g >= font.used.size())
            font.used.resize(g + 1, 0);
        font.used[g] = 1;
        putHex4(content_, g);
    }
    content_ += "> Tj\n";
    if (clip) {
        endText();
        content_ += "Q\n";
        currentFont_ = fontBefore;
        currentFill_ = fillBefore;
    }
}

QByteArray PdfDocument::alphaState(double fill, double stroke)
{
    const int key = int(std::lround(fill * 255)) << 8 | int(std::lround(stroke * 255));
    for (const auto& [k, name] : alphaStates_)
        if (k == key)
            return name;
    const QByteArray name = "GA" + QByteArray::number(static_cast<int>(alphaStates_.size()) + 1);
    alphaStates_.emplace_back(key, name);
    return name;
}

void PdfDocument::path(const QPainterPath& path, const QPen* pen, const QBrush* brush, const QPainterPath* clip)
{
    if (!inPage_ || path.isEmpty())
        return;
    if (pen && pen->style() == Qt::NoPen)
        pen = nullptr;
    if (brush && brush->style() == Qt::NoBrush)
        brush = nullptr;
    if (!pen && !brush)
        return;
    endText();
    content_ += "q\n";
    if (clip)
        setClip(*clip);
    auto colour = [&](const QColor& c, const char* op) {
        put(content_, c.redF());
        content_ += ' ';
        put(content_, c.greenF());
        content_ += ' ';
        put(content_, c.blueF());
        content_ += op;
    };
    const double fillAlpha = brush ? brush->color().alphaF() : 1.0;
    const double strokeAlpha = pen ? pen->color().alphaF() : 1.0;
    if (fillAlpha < 1 || strokeAlpha < 1) {
        content_ += '/';
        content_ += alphaState(fillAlpha, strokeAlpha);
        content_ += " gs\n";
    }
    if (brush)
        colour(brush->color(), " rg\n");
    if (pen) {
        colour(pen->color(), " RG\n");
        const double width = pen->widthF();
        put(content_, width);
        content_ += " w\n";
        content_ += pen->capStyle() == Qt::RoundCap ? "1 J\n" : pen->capStyle() == Qt::SquareCap ? "2 J\n" : "0 J\n";
        content_ += pen->joinStyle() == Qt::RoundJoin ? "1 j\n" : pen->joinStyle() == Qt::BevelJoin ? "2 j\n" : "0 j\n";
        if (pen->style() != Qt::SolidLine) {
            const double unit = width > 0 ? width : 1;
            content_ += '[';
            for (qreal d : pen->dashPattern()) {
                put(content_, d * unit);
                content_ += ' ';
            }
            content_ += "] ";
            put(content_, pen->dashOffset() * unit);
            content_ += " d\n";
        }
    }
    putPath(content_, path);
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    if (brush && pen)
        content_ += evenOdd ? "B*\n" : "B\n";
    else if (brush)
        content_ += evenOdd ? "f*\n" : "f\n";
    else
        content_ += "S\n";
    // Q brings back the font and colour of the text before
    content_ += "Q\n";
}

void PdfDocument::writeFace(Face& face, int index)
{
    const QRawFont& raw = face.raw;
    QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    const int glyphs = static_cast<int>(u16(maxp, 4));
    const bool longOffsets = s16(head, 50) != 0;
    auto offset = [&](int g) -> std::uint32_t {
        if (g < 0 || g > glyphs)
            return 0;
        return longOffsets ? u32(loca, g * 4) : u16(loca, g * 2) * 2;
    };
    // the glyphs used and those their composites are made of
    std::vector<char> keep(static_cast<size_t>(glyphs), 0);
    std::vector<int> pending;
    for (size_t g = 0; g < face.used.size() && g < keep.size(); ++g)
        if (face.used[g]) {
            keep[g] = 1;
            pending.push_back(static_cast<int>(g));
        }
    while (!pending.empty()) {
        const int g = pending.back();
        pending.pop_back();
        const std::uint32_t from = offset(g);
        const std::uint32_t to = offset(g + 1);
        if (to <= from + 10 || to > std::uint32_t(glyf.size()) || s16(glyf, int(from)) >= 0)
            continue;
        int at = static_cast<int>(from) + 10;
        for (;;) {
            if (at + 4 > static_cast<int>(to))
                break;
            const std::uint32_t flags = u16(glyf, at);
            const int part = static_cast<int>(u16(glyf, at + 2));
            if (part < glyphs && !keep[static_cast<size_t>(part)]) {
                keep[static_cast<size_t>(part)] = 1;
                pending.push_back(part);
            }
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }
    // glyph numbers stay as they are; those not kept have no outline
    QByteArray newGlyf;
    QByteArray newLoca;
    for (int g = 0; g < glyphs; ++g) {
        appendU32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (!keep[static_cast<size_t>(g)])
            continue;
        const std::uint32_t from = offset(g);
        const std::uint32_t to = offset(g + 1);
        if (to > from && to <= std::uint32_t(glyf.size()))
            newGlyf.append(glyf.constData() + from, static_cast<qsizetype>(to - from));
        while (newGlyf.size() % 4)
            newGlyf += '\0';
    }
    appendU32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    putU16(head, 50, 1);
    head[8] = head[9] = head[10] = head[11] = 0;
    QByteArray post = raw.fontTable("post");
    if (post.size() >= 32) {
        post.truncate(32);
        putU16(post, 0, 3);
        putU16(post, 2, 0);
    }
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    auto table = [&](const char* tag, const QByteArray& data) {
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag, 4), data);
    };
    table("cvt ", raw.fontTable("cvt "));
    table("fpgm", raw.fontTable("fpgm"));
    table("glyf", newGlyf);
    table("head", head);
    table("hhea", hhea);
    table("hmtx", raw.fontTable("hmtx"));
    table("loca", newLoca);
    table("maxp", maxp);
    table("post", post);
    table("prep", raw.fontTable("prep"));
    std::sort(tables.begin(), tables.end());
    const int n = static_cast<int>(tables.size());
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    appendU32(file, 0x00010000);
    appendU16(file, static_cast<std::uint32_t>(n));
    appendU16(file, static_cast<std::uint32_t>(power * 16));
    appendU16(file, static_cast<std::uint32_t>(log2));
    appendU16(file, static_cast<std::uint32_t>(n * 16 - power * 16));
    std::uint32_t at = 12 + 16 * static_cast<std::uint32_t>(n);
    int headAt = -1;
    for (const auto& [tag, data] : tables) {
        file += tag;
        appendU32(file, tableSum(data));
        if (tag == "head")
            headAt = static_cast<int>(at);
        appendU32(file, at);
        appendU32(file, static_cast<std::uint32_t>(data.size()));
        at += (static_cast<std::uint32_t>(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        file += data;
        while (file.size() % 4)
            file += '\0';
    }
    if (headAt >= 0) {
        const std::uint32_t adjust = 0xB1B0AFBAu - tableSum(file);
        for (int k = 0; k < 4; ++k)
            file[headAt + 8 + k] = char(adjust >> (24 - 8 * k));
    }

    face.fileObject = reserve();
    QByteArray length1("/Length1 ");
    put(length1, static_cast<long long>(file.size()));
    length1 += ' ';
    writeStream(face.fileObject, file, length1);

    // the name of a subset: six capitals, distinct for each face of the file, before the face's
    QByteArray tag;
    for (int k = 0, v = index; k < 6; ++k, v /= 26)
        tag.prepend(char('A' + v % 26));
    face.subsetName = tag + '+' + face.postscriptName;
    const double em = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000;
    const double scale = 1000.0 / em;
    double ascent = s16(hhea, 4);
    double descent = s16(hhea, 6);
    const QByteArray os2 = raw.fontTable("OS/2");
    if (ascent == 0 && descent == 0 && os2.size() >= 72) {
        ascent = s16(os2, 68);
        descent = s16(os2, 70);
    }
    const double italic = post.size() >= 8 ? static_cast<std::int32_t>(u32(post, 4)) / 65536.0 : 0.0;
    face.descriptorObject = reserve();
    beginObject(face.descriptorObject);
    QByteArray d("<< /Type /FontDescriptor /FontName /");
    d += face.subsetName;
    d += " /Flags ";
    put(d, 4 | (italic != 0 ? 64 : 0));
    d += " /FontBBox [";
    for (int k = 0; k < 4; ++k) {
        put(d, s16(head, 36 + 2 * k) * scale);
        d += k < 3 ? " " : "]";
    }
    d += " /ItalicAngle ";
    put(d, italic);
    d += " /Ascent ";
    put(d, ascent * scale);
    d += " /Descent ";
    put(d, descent * scale);
    d += " /CapHeight ";
    put(d, ascent * scale);
    d += " /StemV 80 /FontFile2 ";
    put(d, face.fileObject);
    d += " 0 R >>\nendobj\n";
    write(d);

    // what each glyph stands for, so the text reads back
    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::vector<std::pair<std::uint32_t, char32_t>> pairs;
    for (const auto& [g, c] : face.unicode)
        if (c != 0)
            pairs.emplace_back(g, c);
    for (size_t from = 0; from < pairs.size(); from += 100) {
        const size_t count = std::min<size_t>(100, pairs.size() - from);
        put(cmap, static_cast<long long>(count));
        cmap += " beginbfchar\n";
        for (size_t k = from; k < from + count; ++k) {
            cmap += '<';
            putHex4(cmap, pairs[k].first);
            cmap += "> <";
            const char32_t c = pairs[k].second;
            if (c >= 0x10000) {
                putHex4(cmap, QChar::highSurrogate(c));
                putHex4(cmap, QChar::lowSurrogate(c));
            } else {
                putHex4(cmap, c);
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    face.toUnicodeObject = reserve();
    writeStream(face.toUnicodeObject, cmap);
}

void PdfDocument::writeFont(Font& font)
{
    const Face& face = *faces_[static_cast<size_t>(font.face)];
    // the widths at this size, as the layout measured them
    QList<quint32> glyphs;
    for (size_t g = 0; g < font.used.size(); ++g)
        if (font.used[g])
            glyphs.push_back(static_cast<quint32>(g));
    const QList<QPointF> advances = font.raw.advancesForGlyphIndexes(glyphs);
    QByteArray widths("[");
    for (qsizetype k = 0; k < glyphs.size();) {
        qsizetype end = k + 1;
        while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1)
            ++end;
        put(widths, static_cast<long long>(glyphs[k]));
        widths += " [";
        for (qsizetype j = k; j < end; ++j) {
            const double w = j < advances.size() && font.pixelSize > 0 ? advances[j].x() * 1000.0 / font.pixelSize : 0;
            put(widths, w);
            widths += j + 1 < end ? " " : "]\n";
        }
        k = end;
    }
    widths += ']';
    const int cidFont = reserve();
    beginObject(cidFont);
    QByteArray c("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /");
    c += face.subsetName;
    c += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    put(c, face.descriptorObject);
    c += " 0 R /CIDToGIDMap /Identity /DW 0 /W ";
    c += widths;
    c += " >>\nendobj\n";
    write(c);
    beginObject(font.object);
    QByteArray t("<< /Type /Font /Subtype /Type0 /BaseFont /");
    t += face.subsetName;
    t += " /Encoding /Identity-H /DescendantFonts [";
    put(t, cidFont);
    t += " 0 R] /ToUnicode ";
    put(t, face.toUnicodeObject);
    t += " 0 R >>\nendobj\n";
    write(t);
}

bool PdfDocument::finish()
{
    endPage();
    for (size_t i = 0; i < faces_.size(); ++i)
        writeFace(*faces_[i], static_cast<int>(i));
    for (auto& font : fonts_)
        writeFont(*font);

    beginObject(resourcesObject_);
    QByteArray r("<< /ProcSet [/PDF /Text] /Font <<");
    for (const auto& font : fonts_) {
        r += " /" + font->name + ' ';
        put(r, font->object);
        r += " 0 R";
    }
    r += " >> /ExtGState <<";
    for (const auto& [key, name] : alphaStates_) {
        r += " /" + name + " << /ca ";
        put(r, (key >> 8) / 255.0);
        r += " /CA ";
        put(r, (key & 0xFF) / 255.0);
        r += " >>";
    }
    r += " >> >>\nendobj\n";
    write(r);

    beginObject(pagesObject_);
    QByteArray p("<< /Type /Pages /Count ");
    put(p, static_cast<long long>(pageObjects_.size()));
    p += " /Kids [";
    for (size_t k = 0; k < pageObjects_.size(); ++k) {
        if (k % 10 == 0)
            p += '\n';
        put(p, pageObjects_[k]);
        p += " 0 R ";
        if (p.size() > (1 << 16)) {
            write(p);
            p.clear();
        }
    }
    p += "] >>\nendobj\n";
    write(p);

    const int info = reserve();
    beginObject(info);
    QByteArray i("<< /Producer ");
    i += infoString(QStringLiteral("KYO"));
    if (!title_.isEmpty())
        i += " /Title " + infoString(title_);
    if (!creator_.isEmpty())
        i += " /Creator " + infoString(creator_);
    i += " >>\nendobj\n";
    write(i);

    const int catalog = reserve();
    beginObject(catalog);
    QByteArray c("<< /Type /Catalog /Pages ");
    put(c, pagesObject_);
    c += " 0 R >>\nendobj\n";
    write(c);

    const long long xref = written_;
    QByteArray x("xref\n0 ");
    put(x, static_cast<long long>(offsets_.size()));
    x += "\n0000000000 65535 f \n";
    for (size_t k = 1; k < offsets_.size(); ++k) {
        char line[21];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", offsets_[k]);
        x.append(line, 20);
        if (x.size() > (1 << 16)) {
            write(x);
            x.clear();
        }
    }
    x += "trailer\n<< /Size ";
    put(x, static_cast<long long>(offsets_.size()));
    x += " /Root ";
    put(x, catalog);
    x += " 0 R /Info ";
    put(x, info);
    x += " 0 R >>\nstartxref\n";
    put(x, xref);
    x += "\n%%EOF\n";
    write(x);
    return !failed_;
}

namespace {

// The painter's drawing on a PdfDocument's current page.
class PdfPaintEngine final : public QPaintEngine {
public:
    explicit PdfPaintEngine(PdfDocument& document)
        : QPaintEngine(QPaintEngine::AllFeatures
            & ~(QPaintEngine::PorterDuff | QPaintEngine::PerspectiveTransform
                | QPaintEngine::ObjectBoundingModeGradients | QPaintEngine::ConicalGradientFill))
        , document_(document)
    {
    }

    bool begin(QPaintDevice*) override
    {
        pen_ = QPen(Qt::black);
        brush_ = Qt::NoBrush;
        transform_ = {};
        clipped_ = false;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& changed) override
    {
        const DirtyFlags flags = changed.state();
        if (flags & DirtyPen)
            pen_ = changed.pen();
        if (flags & DirtyBrush)
            brush_ = changed.brush();
        if (flags & DirtyTransform)
            transform_ = changed.transform();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform)) {
            const QPainter* p = changed.painter();
            clipped_ = p && p->hasClipping();
            if (clipped_)
                clip_ = p->combinedTransform().map(p->clipPath());
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        const QPainterPath device = transform_.isIdentity() ? path : transform_.map(path);
        QPen pen = pen_;
        if (!pen.isCosmetic() && !transform_.isIdentity())
            pen.setWidthF(pen.widthF() * std::sqrt(std::abs(transform_.determinant())));
        document_.path(device, &pen, &brush_, clipped_ ? &clip_ : nullptr);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        if (mode == PolylineMode) {
            const QBrush brush = brush_;
            brush_ = Qt::NoBrush;
            drawPath(path);
            brush_ = brush;
        } else {
            drawPath(path);
        }
    }

    void drawLines(const QLineF* lines, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        const QBrush brush = brush_;
        brush_ = Qt::NoBrush;
        drawPath(path);
        brush_ = brush;
    }

    void drawRects(const QRectF* rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        drawPath(path);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        QFont font = item.font();
        if (font.pixelSize() <= 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * document_.dpi() / 72.0))));
        // QPainter draws the decorations itself
        font.setUnderline(false);
        font.setOverline(false);
        font.setStrikeOut(false);
        const QPointF at = transform_.isIdentity() ? p : transform_.map(p);
        document_.text(font, at, item.text(), pen_.color(), clipped_ ? &clip_ : nullptr);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override
    {
        // the reports print no images
    }

private:
    PdfDocument& document_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    bool clipped_ = false;
    QPainterPath clip_;
};

} // namespace

PdfPaintDevice::PdfPaintDevice(PdfDocument& document)
    : document_(document)
    , engine_(std::make_unique<PdfPaintEngine>(document))
{
}

PdfPaintDevice::~PdfPaintDevice() = default;

QPaintEngine* PdfPaintDevice::paintEngine() const
{
    return engine_.get();
}

int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const QSizeF points = document_.pagePoints();
    const double dpi = document_.dpi();
    switch (metric) {
    case PdmWidth:
        return int(std::lround(points.width() * dpi / 72.0));
    case PdmHeight:
        return int(std::lround(points.height() * dpi / 72.0));
    case PdmWidthMM:
        return int(std::lround(points.width() * 25.4 / 72.0));
    case PdmHeightMM:
        return int(std::lround(points.height() * 25.4 / 72.0));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return int(std::lround(dpi));
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

void PdfPaintDevice::drawText(const QPainter& painter, QPointF baseline, const QFont& font, const QString& text)
{
    const QTransform m = painter.combinedTransform();
    const QPointF at = m.isIdentity() ? baseline : m.map(baseline);
    QPainterPath clip;
    const bool clipped = painter.hasClipping();
    if (clipped)
        clip = m.map(painter.clipPath());
    const QColor colour = painter.pen().color();
    if (!font.underline()) {
        document_.text(font, at, text, colour, clipped ? &clip : nullptr);
        return;
    }
    QFont plain = font;
    plain.setUnderline(false);
    document_.text(plain, at, text, colour, clipped ? &clip : nullptr);
    // the underline where QPainter puts it: below the baseline, the font's
    // line thickness
    const QFontMetricsF metrics(plain);
    QPen pen(colour);
    pen.setWidthF(metrics.lineWidth());
    pen.setCapStyle(Qt::FlatCap);
    const double y = at.y() + metrics.underlinePos();
    QPainterPath line;
    line.moveTo(at.x(), y);
    line.lineTo(at.x() + document_.advance(plain, text), y);
    document_.path(line, &pen, nullptr, clipped ? &clip : nullptr);
}

} // namespace kyo::reportengine
