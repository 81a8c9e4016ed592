// Feeds arbitrary text to the local-SQL dialect: the tokenizer, the statement
// translation and the filter translation, and (when the engine has its query
// layer) runs statements that cannot take long on a tiny project folder.
// A refused statement is an EngineError; anything else is a fault, and so is
// a translation that lets text escape where the dialect promises it cannot:
// a second statement, a table outside the folder, a filter that closes the
// parentheses it is put in, a CREATE TABLE that would write other fields than
// it names.
#include "ScratchFolder.h"

#include "engine/DbfFile.h"
#include "engine/DbfHeader.h"
#include "engine/EngineError.h"
#include "engine/sql/Dialect.h"
#include "engine/sql/Tokenizer.h"

#ifdef KYO_FUZZ_WITH_QUERY
#include "engine/Query.h"
#include "engine/RecordFilter.h"

#include <QDir>
#endif

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace {

using namespace kyo::engine;
using namespace kyo::engine::sql;
using kyo::fuzz::broken;

// The tokens cover the text exactly, in order, each at least one character.
std::vector<Token> checkedTokens(const QString& text)
{
    std::vector<Token> tokens = tokenize(text);
    qsizetype at = 0;
    for (const Token& t : tokens) {
        if (t.begin != at || t.end <= t.begin)
            broken("the tokens do not cover the statement");
        at = t.end;
    }
    if (at != text.size())
        broken("the tokens stop before the end of the statement");
    return tokens;
}

int significantSemicolons(const std::vector<Token>& tokens)
{
    int n = 0;
    for (const Token& t : tokens)
        n += t.isSymbol(";") ? 1 : 0;
    return n;
}

void checkTableName(const TableRef& table)
{
    const QString& name = table.fileName;
    if (name.isEmpty() || table.identifier.isEmpty())
        broken("a table without a name");
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QChar(0)))
        broken("a table name reaches outside the folder");
}

void checkCreatedFields(const FieldList& fields)
{
    if (fields.empty())
        broken("CREATE TABLE without fields passed");
    const QByteArray header = DbfHeader::build(fields, 0x03);
    const DbfHeader parsed = DbfHeader::parse(header, header.size(), QStringLiteral("created.dbf"));
    if (parsed.fields.size() != fields.size())
        broken("a created table has another number of fields");
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& asked = fields[i];
        const FieldDef& written = parsed.fields[i];
        if (written.name != asked.name || written.type != asked.type || written.length != asked.length
            || written.decimals != asked.decimals)
            broken("a created table would hold another field than the statement names");
        for (size_t j = 0; j < i; ++j)
            if (fields[j].name.compare(asked.name, Qt::CaseInsensitive) == 0)
                broken("a created table would hold a field name twice");
    }
}

void checkStatement(const TranslatedStatement& t)
{
    const int tables = static_cast<int>(t.tables.size());
    for (const TableRef& table : t.tables)
        checkTableName(table);
    // A statement without its table (a bare "UPDATE") is left for SQLite to refuse.
    if (t.target < -1 || t.target >= tables || (t.kind == StatementKind::CreateTable && t.target < 0))
        broken("the written table is not among the tables");
    if (t.simpleSelect && (t.simpleSelect->table < 0 || t.simpleSelect->table >= tables))
        broken("a plain select names no table of the statement");
    if (t.recordCopy
        && (t.recordCopy->target < 0 || t.recordCopy->target >= tables || t.recordCopy->source < 0
            || t.recordCopy->source >= tables))
        broken("a record copy names no table of the statement");
    if (t.kind == StatementKind::CreateTable) {
        checkCreatedFields(t.createFields);
        return;
    }
    // What SQLite is given is still one statement.
    std::vector<Token> out;
    try {
        out = checkedTokens(t.sql);
    } catch (const EngineError&) {
        broken("the translated statement does not tokenize");
    }
    if (significantSemicolons(out) != 0)
        broken("the translated statement holds a second statement");
}

void checkCondition(const QString& sqlite)
{
    std::vector<Token> out;
    try {
        out = checkedTokens(sqlite);
    } catch (const EngineError&) {
        broken("a translated filter does not tokenize");
    }
    int depth = 0;
    for (const Token& t : out) {
        depth += t.isSymbol("(") ? 1 : t.isSymbol(")") ? -1 : 0;
        if (depth < 0)
            broken("a translated filter closes a parenthesis it did not open");
    }
    if (significantSemicolons(out) != 0)
        broken("a translated filter holds a second statement");
}

#ifdef KYO_FUZZ_WITH_QUERY

// A project folder of three small tables, written afresh before every run.
class Fixture {
public:
    Fixture()
    {
        const FieldList vouchers = {FieldDef::character(QStringLiteral("VOUNUM"), 5),
                                    FieldDef::date(QStringLiteral("VOUDAT")),
                                    FieldDef::character(QStringLiteral("VOUCUR"), 3),
                                    FieldDef::numeric(QStringLiteral("VOUAMT"), 18, 4),
                                    FieldDef::character(QStringLiteral("VOUDES"), 25),
                                    FieldDef::character(QStringLiteral("VOUA0D"), 6),
                                    FieldDef::character(QStringLiteral("VOUA0C"), 6),
                                    FieldDef::numeric(QStringLiteral("VOUUSR"), 6, 0)};
        make(QStringLiteral("KyoVou.dbf"), vouchers,
             {{"00001", QDate(2005, 1, 2), "EUR", 1250.5, "Rent January", "400100", "100200", 1},
              {"00002", QDate(2005, 12, 31), "USD", -75.25, QString::fromUtf8("Café ^"), "100200", "300100", 2},
              {"00003", QDate(), "CHF", Value(), "", "000000", "000000", Value()},
              {"00004", QDate(2006, 2, 28), "EUR", 0.005, QString::fromUtf8("äöü"), "400100", "100200", 5}},
             2);
        make(QStringLiteral("Nix1.dbf"), vouchers, {}, -1);
        make(QStringLiteral("KyoAcc.dbf"),
             {FieldDef::character(QStringLiteral("ACCSER"), 1), FieldDef::character(QStringLiteral("ACCCOD"), 6),
              FieldDef::character(QStringLiteral("ACCDES"), 30), FieldDef::character(QStringLiteral("ACCTYP"), 1),
              FieldDef::logical(QStringLiteral("ACCHSB")), FieldDef::numeric(QStringLiteral("ACCLEV"), 2, 0),
              FieldDef::numeric(QStringLiteral("ACCBUD"), 15, 2), FieldDef::character(QStringLiteral("TAGFLD"), 1)},
             {{"0", "100200", "Bank", "T", false, 0, Value(), ""},
              {"0", "400100", "Rent", "E", true, 1, 12000.0, QString(QChar(0xBB))},
              {"1", "000000", "System", "S", Value(), 0, 0.0, " "}},
             -1);
    }

    const QString& folder() const { return folder_.path(); }

    void reset() const
    {
        QDir dir(folder_.path());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            dir.remove(name);
        for (const auto& [name, bytes] : pristine_)
            folder_.write(name, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    // Every table in the folder, whatever the statement did, still opens and
    // reads whole.
    void checkReadable() const
    {
        QDir dir(folder_.path());
        for (const QString& name : dir.entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
            try {
                auto file = DbfFile::open(folder_.file(name));
                std::vector<char> record(static_cast<size_t>(file->recordLength()));
                for (std::uint32_t n = 0; n < file->recordCount(); ++n) {
                    file->readRecord(n, record.data());
                    for (int i = 0; i < file->fieldCount(); ++i)
                        file->value(record.data(), i);
                }
            } catch (const EngineError&) {
                broken("a statement left a table that cannot be read");
            }
        }
    }

private:
    void make(const QString& name, const FieldList& fields, const std::vector<std::vector<Value>>& rows,
              int deleted)
    {
        const QString path = folder_.file(name);
        DbfFile::create(path, fields, 1252);
        {
            auto file = DbfFile::open(path, OpenMode::Exclusive);
            std::vector<char> record(static_cast<size_t>(file->recordLength()));
            for (size_t r = 0; r < rows.size(); ++r) {
                file->blankRecord(record.data());
                for (int i = 0; i < file->fieldCount(); ++i)
                    file->setValue(record.data(), i, rows[r][static_cast<size_t>(i)]);
                if (static_cast<int>(r) == deleted)
                    record[0] = '*';
                file->append(record.data());
            }
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            broken("cannot read the fixture back");
        pristine_.emplace_back(name, f.readAll());
    }

    kyo::fuzz::ScratchFolder folder_;
    std::vector<std::pair<QString, QByteArray>> pristine_;
};

// Statements built only of the dialect's words, the fixture's names and at
// most a few tables and selects finish in microseconds on the fixture; the
// rest (recursive queries, blob makers, a hundred-fold join) could run for
// as long as they like in SQLite itself, which is not what this fuzzes.
bool quickOnFixture(const std::vector<Token>& tokens, qsizetype length)
{
    static const QStringList words = QStringLiteral(
        "SELECT FROM WHERE AND OR NOT IN LIKE ESCAPE GROUP BY ORDER ASC DESC UNION ALL INSERT INTO VALUES UPDATE "
        "SET DELETE CREATE TABLE AS SUM MAX MIN COUNT AVG UPPER LOWER TRIM LENGTH SUBSTR ABS ROUND COALESCE TRUE "
        "FALSE NULL IS DISTINCT BETWEEN HAVING CASE WHEN THEN ELSE END EXISTS JOIN INNER LEFT ON LIMIT OFFSET "
        "CHAR CHARACTER VARCHAR DECIMAL NUMERIC SMALLINT INTEGER INT DATE BOOLEAN LOGICAL DBF "
        "KYOVOU KYOACC NIX1 NIX2 NIX3 VOUNUM VOUDAT VOUCUR VOUAMT VOUDES VOUA0D VOUA0C VOUUSR "
        "ACCSER ACCCOD ACCDES ACCTYP ACCHSB ACCLEV ACCBUD TAGFLD A B C T V X")
                                         .split(QLatin1Char(' '));
    if (length > 2000)
        return false;
    int selects = 0, tables = 0;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Word) {
            if (!words.contains(t.text, Qt::CaseInsensitive))
                return false;
            selects += t.isWord("SELECT") ? 1 : 0;
        }
        const QString name = t.text.section(QLatin1Char('.'), 0, 0);
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName || t.kind == TokenKind::Bracketed
             || t.kind == TokenKind::String)
            && (name.startsWith(QLatin1String("Kyo"), Qt::CaseInsensitive)
                || name.startsWith(QLatin1String("Nix"), Qt::CaseInsensitive)))
            ++tables;
    }
    return selects <= 4 && tables <= 4;
}

void runQuery(const Fixture& fixture, const QString& text, const TranslatedStatement& t)
{
    Query q;
    q.setFolder(fixture.folder());
    q.setSql(text);
    for (const QString& p : t.parameters)
        q.setParam(p, Value(QDate(2005, 12, 31)));
    if (t.kind != StatementKind::Select) {
        q.exec();
        return;
    }
    q.setLive(t.simpleSelect.has_value());
    q.open();
    int rows = 0;
    for (q.first(); !q.eof() && rows < 50; q.next(), ++rows)
        for (int i = 0; i < q.fieldCount(); ++i)
            q.value(i);
    q.last();
    q.prior();
    if (q.live() && q.canModify() && !q.isEmpty() && q.fieldCount() > 0) {
        q.first();
        q.edit();
        q.setValue(0, q.value(0));
        q.post();
    }
    q.close();
}

void runFilter(const Fixture& fixture, const QString& text)
{
    auto file = DbfFile::open(fixture.folder() + QStringLiteral("KyoAcc.dbf"));
    auto filter = RecordFilter::compile(text, *file);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    for (std::uint32_t n = 0; n < file->recordCount(); ++n) {
        file->readRecord(n, record.data());
        filter->matches(*file, record.data());
    }
}

void runOnFixture(const QString& text, const std::vector<Token>& tokens, const TranslatedStatement* statement)
{
    static const Fixture fixture;
    if (!quickOnFixture(tokens, text.size()))
        return;
    fixture.reset();
    try {
        if (statement)
            runQuery(fixture, text, *statement);
        else
            runFilter(fixture, text);
    } catch (const EngineError&) {
    }
    fixture.checkReadable();
}

#else

void runOnFixture(const QString&, const std::vector<Token>&, const TranslatedStatement*) {}

#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<Token> tokens;
    try {
        tokens = checkedTokens(text);
    } catch (const EngineError&) {
        return 0;  // an unterminated literal, name or comment, or a NUL
    }
    try {
        const TranslatedStatement statement = translate(text);
        checkStatement(statement);
        runOnFixture(text, tokens, &statement);
    } catch (const EngineError&) {
    }
    // The same text as a table filter.
    try {
        checkCondition(translateCondition(text));
        runOnFixture(text, tokens, nullptr);
    } catch (const EngineError&) {
    }
    return 0;
}
