#include "reportengine/PageStore.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kyo::reportengine {

namespace {

// Item flags of the page encoding.
enum : unsigned char {
    InlineShape = 1, // the shape follows in full instead of its number
    HasText = 2,
    HasLine = 4,
};

// The value's kind in the page encoding; a text value equal to the item's
// text (most of them) is not written twice.
enum : unsigned char { NoValue, SameText, OtherText, Integer, Float, Date, Logical };

// The temporary folder as the user set it (TMPDIR), also when it does not
// exist, which leaves QDir::tempPath() empty.
QString tempFolder()
{
    const QString path = QDir::tempPath();
    return path.isEmpty() ? qEnvironmentVariable("TMPDIR") : path;
}

QString storeError(const QString& reason)
{
    return kyo::tr(N_("The report's pages cannot be kept in the temporary folder %1: %2"))
        .arg(QDir::toNativeSeparators(tempFolder()), reason);
}

int openUnnamed()
{
    if (QDir::tempPath().isEmpty())
        throw engine::EngineError(storeError(QString::fromLocal8Bit(std::strerror(ENOENT))));
    const QByteArray dir = QFile::encodeName(QDir::tempPath());
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // file systems without unnamed files: a named one, removed at once
    QByteArray name = dir + "/kyo-pages-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw engine::EngineError(storeError(QString::fromLocal8Bit(std::strerror(errno))));
    ::unlink(name.constData());
    return fd;
}

void putVarint(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

template<typename T>
void putRaw(QByteArray& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void putText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    putVarint(out, quint64(utf8.size()));
    out.append(utf8);
}

[[noreturn]] void damaged()
{
    throw engine::EngineError(storeError(kyo::tr(N_("a page could not be read back"))));
}

quint64 takeVarint(const char*& p, const char* end)
{
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            damaged();
        const auto byte = static_cast<unsigned char>(*p++);
        v |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return v;
    }
    damaged();
}

template<typename T>
T takeRaw(const char*& p, const char* end)
{
    if (end - p < qsizetype(sizeof(T)))
        damaged();
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

QString takeText(const char*& p, const char* end)
{
    const quint64 n = takeVarint(p, end);
    if (quint64(end - p) < n)
        damaged();
    const QString text = QString::fromUtf8(p, qsizetype(n));
    p += n;
    return text;
}

void readAt(int fd, char* data, size_t size, long long offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            damaged();
        data += n;
        size -= size_t(n);
        offset += n;
    }
}

} // namespace

size_t qHash(const PageStore::Shape& s, size_t seed)
{
    return qHashMulti(seed, int(s.kind), int(s.alignment), s.wordWrap, s.elide, s.decimals, s.font, s.penWidth, s.x, s.width,
        s.height, s.column);
}

PageStore::PageStore()
{
    dataFd_ = openUnnamed();
    try {
        indexFd_ = openUnnamed();
    } catch (...) {
        ::close(dataFd_);
        throw;
    }
}

PageStore::~PageStore()
{
    ::close(dataFd_);
    ::close(indexFd_);
}

PageStore::Shape PageStore::shapeOf(const PrintedItem& item)
{
    return { item.kind, item.alignment, item.wordWrap, item.elide, item.decimals, item.font, item.penWidth, item.rect.x(),
        item.rect.width(), item.rect.height(), item.column };
}

void PageStore::putShape(QByteArray& out, const Shape& s)
{
    out.append(char(s.kind));
    out.append(char(s.alignment));
    out.append(char(s.wordWrap));
    out.append(char(s.elide));
    out.append(char(s.decimals));
    putRaw(out, s.font);
    putRaw(out, s.penWidth);
    putRaw(out, s.x);
    putRaw(out, s.width);
    putRaw(out, s.height);
    putRaw(out, s.column);
}

PageStore::Shape PageStore::takeShape(const char*& p, const char* end)
{
    Shape s;
    s.kind = PrintedItem::Kind(takeRaw<unsigned char>(p, end));
    s.alignment = HAlign(takeRaw<unsigned char>(p, end));
    s.wordWrap = takeRaw<unsigned char>(p, end) != 0;
    s.elide = takeRaw<unsigned char>(p, end) != 0;
    s.decimals = takeRaw<signed char>(p, end);
    s.font = takeRaw<unsigned short>(p, end);
    s.penWidth = takeRaw<float>(p, end);
    s.x = takeRaw<double>(p, end);
    s.width = takeRaw<double>(p, end);
    s.height = takeRaw<double>(p, end);
    s.column = takeRaw<int>(p, end);
    return s;
}

void PageStore::append(const PreparedPage& page)
{
    QByteArray& out = buffer_;
    out.clear();
    putVarint(out, page.items.size());
    for (const PrintedItem& item : page.items) {
        const Shape shape = shapeOf(item);
        auto known = shapeIds_.constFind(shape);
        if (known == shapeIds_.constEnd() && int(shapes_.size()) < kMaxShapes) {
            shapes_.push_back(shape);
            known = shapeIds_.insert(shape, int(shapes_.size()) - 1);
        }
        const bool hasText = !item.text.isEmpty();
        unsigned char flags = 0;
        if (known == shapeIds_.constEnd())
            flags |= InlineShape;
        if (hasText)
            flags |= HasText;
        if (item.line >= 0)
            flags |= HasLine;
        out.append(char(flags));
        if (flags & InlineShape)
            putShape(out, shape);
        else
            putVarint(out, quint64(*known));
        putRaw(out, item.rect.y());
        if (hasText)
            putText(out, item.text);
        if (item.line >= 0)
            putVarint(out, quint64(item.line));
        const engine::Value& v = item.value;
        if (v.isNull()) {
            out.append(char(NoValue));
        } else if (v.isText()) {
            const QString t = v.toString();
            if (t == item.text) {
                out.append(char(SameText));
            } else {
                out.append(char(OtherText));
                putText(out, t);
            }
        } else if (v.isInt()) {
            out.append(char(Integer));
            putRaw(out, qint64(v.toInt()));
        } else if (v.isFloat()) {
            out.append(char(Float));
            putRaw(out, v.toDouble());
        } else if (v.isDate()) {
            out.append(char(Date));
            putRaw(out, qint64(v.toDate().toJulianDay()));
        } else {
            out.append(char(Logical));
            out.append(char(v.toBool()));
        }
    }
    const QString where = tempFolder();
    try {
        engine::AtomicFile::writeAll(dataFd_, out.constData(), size_t(out.size()), size_, where);
        const qint64 entry[2] = { size_, qint64(out.size()) };
        engine::AtomicFile::writeAll(indexFd_, reinterpret_cast<const char*>(entry), sizeof entry,
            qint64(count_) * qint64(sizeof entry), where);
    } catch (const engine::EngineError& e) {
        throw engine::EngineError(storeError(e.message()), where);
    }
    size_ += out.size();
    ++count_;
    if (out.capacity() > (1 << 20))
        out = QByteArray(); // one huge page need not stay
}

PreparedPage PageStore::read(int index) const
{
    if (index < 0 || index >= count_)
        throw std::out_of_range("PageStore::read");
    qint64 entry[2];
    readAt(indexFd_, reinterpret_cast<char*>(entry), sizeof entry, qint64(index) * qint64(sizeof entry));
    if (entry[1] < 0 || entry[0] < 0 || entry[0] + entry[1] > size_)
        damaged();
    QByteArray bytes(qsizetype(entry[1]), Qt::Uninitialized);
    readAt(dataFd_, bytes.data(), size_t(bytes.size()), entry[0]);
    const char* p = bytes.constData();
    const char* end = p + bytes.size();

    PreparedPage page;
    const quint64 n = takeVarint(p, end);
    if (n > quint64(bytes.size()))
        damaged();
    page.items.resize(std::size_t(n));
    for (PrintedItem& item : page.items) {
        const auto flags = takeRaw<unsigned char>(p, end);
        Shape shape;
        if (flags & InlineShape) {
            shape = takeShape(p, end);
        } else {
            const quint64 id = takeVarint(p, end);
            if (id >= shapes_.size())
                damaged();
            shape = shapes_[std::size_t(id)];
        }
        item.kind = shape.kind;
        item.alignment = shape.alignment;
        item.wordWrap = shape.wordWrap;
        item.elide = shape.elide;
        item.decimals = shape.decimals;
        item.font = shape.font;
        item.penWidth = shape.penWidth;
        item.column = shape.column;
        item.rect = QRectF(shape.x, takeRaw<double>(p, end), shape.width, shape.height);
        if (flags & HasText)
            item.text = takeText(p, end);
        if (flags & HasLine)
            item.line = int(takeVarint(p, end));
        switch (takeRaw<unsigned char>(p, end)) {
        case NoValue:
            break;
        case SameText:
            item.value = engine::Value(item.text);
            break;
        case OtherText:
            item.value = engine::Value(takeText(p, end));
            break;
        case Integer:
            item.value = engine::Value(std::int64_t(takeRaw<qint64>(p, end)));
            break;
        case Float:
            item.value = engine::Value(takeRaw<double>(p, end));
            break;
        case Date:
            item.value = engine::Value(QDate::fromJulianDay(takeRaw<qint64>(p, end)));
            break;
        case Logical:
            item.value = engine::Value(takeRaw<unsigned char>(p, end) != 0);
            break;
        default:
            damaged();
        }
    }
    return page;
}

} // namespace kyo::reportengine
