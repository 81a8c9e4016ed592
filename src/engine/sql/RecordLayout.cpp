#include "RecordLayout.h"

#include "DateText.h"
#include "Tokenizer.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sqlite3.h>

namespace kyo::engine::sql
{

RecordLayout::RecordLayout(const FieldList& fields, const CodePage& page)
    : fields_(fields)
    , page_(&page)
{
    for (const FieldDef& f : fields_) {
        recordLength_ = std::max(recordLength_, f.offset + f.length);
        QString name = f.name;
        for (int n = 2; names_.contains(name, Qt::CaseInsensitive); ++n)
            name = f.name + QLatin1Char('_') + QString::number(n);
        names_ << name;
    }
    std::array<int, 256> order;
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return page.toUnicode(static_cast<unsigned char>(a)) < page.toUnicode(static_cast<unsigned char>(b));
    });
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0
            && page.toUnicode(static_cast<unsigned char>(order[i]))
                != page.toUnicode(static_cast<unsigned char>(order[i - 1])))
            ++rank;
        rank_[static_cast<size_t>(order[i])] = static_cast<std::uint8_t>(std::min(rank, 255));
    }
    for (int b = 0; b < 256; ++b) {
        const char16_t u = page.toUnicode(static_cast<unsigned char>(b));
        if (b < 0x80 && u != b)
            asciiIdentity_ = false;
        auto& out = utf8_[static_cast<size_t>(b)];
        if (u < 0x80) {
            out[0] = static_cast<char>(u);
            utf8Length_[static_cast<size_t>(b)] = 1;
        } else if (u < 0x800) {
            out[0] = static_cast<char>(0xC0 | (u >> 6));
            out[1] = static_cast<char>(0x80 | (u & 0x3F));
            utf8Length_[static_cast<size_t>(b)] = 2;
        } else {
            // single-byte code pages stay in the basic plane
            out[0] = static_cast<char>(0xE0 | (u >> 12));
            out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (u & 0x3F));
            utf8Length_[static_cast<size_t>(b)] = 3;
        }
    }
}

QString RecordLayout::declaredType(const FieldDef& f)
{
    switch (f.type) {
    case 'C':
        return QStringLiteral("CHAR(%1) COLLATE RTRIM").arg(f.length);
    case 'N':
        return QStringLiteral("NUMERIC(%1,%2)").arg(f.length).arg(f.decimals);
    case 'F':
        return QStringLiteral("FLOAT(%1,%2)").arg(f.length).arg(f.decimals);
    case 'D':
        return QStringLiteral("DATE_TEXT COLLATE ") + QLatin1String(DateText::kDateCollation);
    case 'L':
        return QStringLiteral("LOGICAL");
    default:
        return QStringLiteral("MEMO_TEXT(%1) COLLATE RTRIM").arg(f.length);
    }
}

std::optional<FieldDef> RecordLayout::fieldOfDeclaredType(const QString& name, const char* declared)
{
    if (!declared)
        return std::nullopt;
    // KIND or KIND(length) or KIND(length,decimals), as declaredType writes them
    const QByteArray text(declared);
    const qsizetype open = text.indexOf('(');
    const QByteArray kind = open < 0 ? text : text.left(open);
    int length = 0, decimals = 0;
    if (open >= 0) {
        if (!text.endsWith(')'))
            return std::nullopt;
        const QList<QByteArray> sizes = text.mid(open + 1, text.size() - open - 2).split(',');
        bool ok = sizes.size() <= 2;
        length = ok ? sizes[0].toInt(&ok) : 0;
        if (ok && sizes.size() == 2)
            decimals = sizes[1].toInt(&ok);
        if (!ok || length <= 0 || decimals < 0)
            return std::nullopt;
    }
    if (kind == "CHAR" && length > 0)
        return FieldDef::character(name, length);
    if ((kind == "NUMERIC" || kind == "FLOAT") && length > 0)
        return FieldDef { name, kind == "FLOAT" ? 'F' : 'N', length, decimals, 0 };
    if (kind == "DATE_TEXT" && open < 0)
        return FieldDef::date(name);
    if (kind == "LOGICAL" && open < 0)
        return FieldDef::logical(name);
    if (kind == "MEMO_TEXT" && length > 0)
        return FieldDef { name, 'M', length, 0, 0 };
    return std::nullopt;
}

QString RecordLayout::schema() const
{
    QString s = QStringLiteral("CREATE TABLE x(");
    for (size_t i = 0; i < fields_.size(); ++i)
        s += quoteName(names_[static_cast<qsizetype>(i)]) + QLatin1Char(' ') + declaredType(fields_[i])
            + QStringLiteral(", ");
    s += quoteName(QLatin1String(kRecordNumberColumn)) + QStringLiteral(" INTEGER HIDDEN, ")
        + quoteName(QLatin1String(kRecordColumn)) + QStringLiteral(" BLOB HIDDEN)");
    return s;
}

int RecordLayout::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void RecordLayout::appendText(const char* bytes, int length, std::string& out) const
{
    const int n = FieldCodec::trimmedLength(bytes, length);
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out.append(utf8_[b].data(), utf8Length_[b]);
    }
}

void RecordLayout::result(sqlite3_context* context, int column, const char* record, std::uint32_t recordNumber) const
{
    if (column == recordNumberColumn()) {
        sqlite3_result_int64(context, recordNumber);
        return;
    }
    if (column == recordColumn() || column < 0 || column > recordColumn()) {
        sqlite3_result_blob(context, record, recordLength_, SQLITE_TRANSIENT);
        return;
    }
    const FieldDef& f = fields_[static_cast<size_t>(column)];
    const char* p = record + f.offset;
    switch (f.type) {
    case 'C':
    case 'M': {
        const int n = FieldCodec::trimmedLength(p, f.length);
        bool ascii = asciiIdentity_;
        for (int i = 0; i < n && ascii; ++i)
            ascii = static_cast<unsigned char>(p[i]) < 0x80 && p[i] != 0;
        if (ascii) {
            sqlite3_result_text(context, p, n, SQLITE_TRANSIENT);
        } else {
            std::string text;
            text.reserve(static_cast<size_t>(n) * 2);
            appendText(p, n, text);
            sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        return;
    }
    case 'N':
    case 'F': {
        double v;
        if (!FieldCodec::parseNumber(p, f.length, v) || std::isnan(v)) {
            sqlite3_result_null(context);
        } else if (f.decimals == 0 && std::fabs(v) < 9.2e18 && v == std::floor(v)) {
            sqlite3_result_int64(context, static_cast<sqlite3_int64>(v));
        } else {
            sqlite3_result_double(context, v);
        }
        return;
    }
    case 'D': {
        const int key = DateText::fieldKey(p);
        if (key == 0) {
            sqlite3_result_null(context);
        } else {
            char iso[10];
            DateText::formatIso(key, iso);
            sqlite3_result_text(context, iso, 10, SQLITE_TRANSIENT);
        }
        return;
    }
    case 'L': {
        const int b = FieldCodec::parseLogical(*p);
        if (b < 0)
            sqlite3_result_null(context);
        else
            sqlite3_result_int(context, b);
        return;
    }
    }
    sqlite3_result_null(context);
}

} // namespace kyo::engine::sql
