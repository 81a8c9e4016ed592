#include "Functions.h"

#include "DateText.h"
#include "engine/TextCase.h"

#include <QString>
#include <sqlite3.h>
#include <string>

namespace kyo::engine::sql
{

namespace
{

// The program's one folding (engine/TextCase.h), with a quick way for ASCII.
template <bool Upper> void foldCase(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int length = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii) {
        std::string out(text, static_cast<size_t>(length));
        for (char& c : out) {
            if (Upper && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!Upper && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        sqlite3_result_text(context, out.data(), length, SQLITE_TRANSIENT);
        return;
    }
    const QString s = QString::fromUtf8(text, length);
    const QByteArray out = (Upper ? upperText(s) : lowerText(s)).toUtf8();
    sqlite3_result_text(context, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerFunctions(sqlite3* db)
{
    // the built-in LIKE, told to respect letter case; it must come before
    // anything else that registers functions named like
    sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, foldCase<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, foldCase<false>, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, DateText::kDateCollation, SQLITE_UTF8, nullptr, DateText::compare, nullptr);
}

} // namespace kyo::engine::sql
