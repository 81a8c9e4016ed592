#include "engine/Query.h"

#include "DbfModule.h"
#include "Dialect.h"
#include "DirectScan.h"
#include "NativeUpdate.h"
#include "NavigableResult.h"
#include "RowSet.h"
#include "Session.h"
#include "Tokenizer.h"

#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/FolderPath.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace kyo::engine
{

using namespace sql;

namespace
{

// A whole-record copy appends in batches a little over a multiple of the
// file layer's write size, so its last short write is small.
constexpr size_t kCopyBatchBytes = 16u << 20;
// Read straight into the batch: a little over 1 MiB, which the cache holds
// between the read and the write.
constexpr size_t kDirectCopyBytes = (1u << 20) + (64u << 10);
// How long a statement waits for another copy's change of a table it reads.
constexpr int kReadWaitMs = 30000;

// Scratch tables are the only existing tables a CREATE TABLE may replace:
// while a project is open their names resolve into this process's own
// scratch folder, and in a folder without one no copy of KYO keeps its
// scratch tables.
bool isOwnScratchTable(const QString& folder, const QString& fileName, const QString& path)
{
    if (!FolderPath::isScratchName(fileName))
        return false;
    const QString own = FolderPath::scratchFolder(folder);
    return own.isEmpty() || path.startsWith(FolderPath::withSlash(own));
}

// Whether any holder, in this process or another, has the file open: a
// table replaced under an open holder would go on taking its writes into a
// file that no longer has a name.
bool heldOpen(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = !FileLock::tryLock(fd, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive);
    ::close(fd);
    return held;
}

void createTable(const QString& folder, const TranslatedStatement& st, const QString& statement)
{
    const QString& fileName = st.tables[static_cast<size_t>(st.target)].fileName;
    if (!fileName.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        throw EngineError(QStringLiteral("CREATE TABLE makes dBase tables: give the name without an extension or "
                                         "with .dbf"),
                          fileName, statement);
    const QString path = FolderPath::resolve(folder, fileName);
    if (QFileInfo::exists(path)) {
        if (!isOwnScratchTable(folder, fileName, path))
            throw EngineError(QStringLiteral(N_("the table exists already; CREATE TABLE never replaces a table")), path,
                              statement);
        if (heldOpen(path))
            throw EngineError(QStringLiteral(N_("the table is open; it cannot be made again now")), path, statement);
    }
    DbfFile::create(path, st.createFields);
}

EngineError withStatement(const EngineError& e, const QString& statement)
{
    return e.statement().isEmpty() ? EngineError(e.message(), e.file(), statement) : e;
}

} // namespace

struct Query::Impl {
    std::optional<TranslatedStatement> translated;
    std::unique_ptr<QueryResult> result;
    std::int64_t cursor = -1;

    static const TranslatedStatement& translation(Query& q)
    {
        if (!q.impl_->translated)
            q.impl_->translated = translate(q.sql_);
        return *q.impl_->translated;
    }

    // Opens every file the statement names (shared, or borrowing this
    // process's exclusive open) as a virtual table of the session.
    static void openTables(Query& q, Session& session, const TranslatedStatement& st)
    {
        if (q.folder_.isEmpty())
            throw EngineError(QStringLiteral(N_("the query has no folder")), {}, q.sql_);
        for (const TableRef& t : st.tables) {
            std::shared_ptr<DbfFile> file
                = DbfFile::open(FolderPath::resolve(q.folder_, t.fileName), OpenMode::SqlShared);
            session.addTable(t.identifier, std::move(file));
        }
        session.lockDown();
    }

    // Every table the statement reads (all but the one it changes, which its
    // change holds) is held for reading to the statement's end.
    struct ReadHolds {
        explicit ReadHolds(Session& s) : session(s) {}
        ReadHolds(const ReadHolds&) = delete;
        ReadHolds& operator=(const ReadHolds&) = delete;
        Session& session;
        ~ReadHolds()
        {
            for (size_t i = 0; i < session.bindingCount(); ++i)
                if (DbfFile* file = session.binding(i).file.get())
                    file->endReading();
        }
    };
    [[nodiscard]] static ReadHolds holdForReading(Session& session, int target)
    {
        // a hold taken before a failure ends when its file closes with the session
        for (size_t i = 0; i < session.bindingCount(); ++i)
            if (static_cast<int>(i) != target)
                if (DbfFile* file = session.binding(i).file.get())
                    file->holdForReading(kReadWaitMs);
        return ReadHolds{session};
    }

    // A select of plain fields in record order with a condition of plain
    // comparisons: the rows come straight from the records as they are read,
    // nothing is held. nullopt when the select is anything else.
    static std::optional<std::int64_t> streamRecords(
        Query& q, Session& session, const SimpleSelect& select, const RowSink& sink)
    {
        if (!select.orderBySql.isEmpty())
            return std::nullopt;
        TableBinding& binding = session.binding(static_cast<size_t>(select.table));
        FieldList fields;
        std::vector<int> index;
        if (!NavigableResult::columnsOf(*binding.layout, select, fields, index))
            return std::nullopt;
        const auto direct = DirectScan::make(
            session, binding, { binding.identifier, select.alias }, select.whereSql, q.params_, q.sql_);
        if (!direct)
            return std::nullopt;
        if (sink.onColumns)
            sink.onColumns(fields);
        DbfFile& file = *binding.file;
        std::vector<Value> row(fields.size());
        std::int64_t rows = 0;
        direct->forEach(file, [&](std::uint32_t, const char* record) {
            for (size_t i = 0; i < index.size(); ++i)
                row[i] = file.value(record, index[i]);
            sink.onRow(row);
            ++rows;
        });
        return rows;
    }

    // INSERT INTO a SELECT * FROM b between tables of one layout: the stored
    // records move as they are. nullopt when the layouts differ.
    static std::optional<int> copyRecords(
        Query& q, Session& session, const TranslatedStatement& st, const RecordCopy& copy)
    {
        DbfFile& target = *session.binding(static_cast<size_t>(copy.target)).file;
        DbfFile& source = *session.binding(static_cast<size_t>(copy.source)).file;
        if (!sameLayout(target.fields(), source.fields()))
            return std::nullopt;
        QString sql = QStringLiteral("SELECT ") + quoteName(QLatin1String(RecordLayout::kRecordColumn))
            + QStringLiteral(" FROM ") + copy.fromSql;
        if (!copy.whereSql.isEmpty())
            sql += QStringLiteral(" WHERE ") + copy.whereSql;
        Statement rows(session, sql, q.sql_);
        rows.bind(q.params_);
        const auto length = static_cast<size_t>(target.recordLength());
        const std::unique_ptr<char[]> batch(new char[kCopyBatchBytes + length]);
        std::uint32_t batched = 0;
        std::int64_t copied = 0;
        auto flush = [&] {
            if (batched == 0)
                return;
            target.append(batch.get(), batched);
            copied += batched;
            batched = 0;
        };
        // a condition of plain comparisons runs on the raw records
        const auto direct = DirectScan::make(session, session.binding(static_cast<size_t>(copy.source)),
            { st.tables[static_cast<size_t>(copy.source)].identifier, copy.alias }, copy.whereSql, q.params_, q.sql_);
        auto add = [&](const char* bytes) {
            std::memcpy(batch.get() + batched * length, bytes, length);
            if (++batched * length > kCopyBatchBytes)
                flush();
        };
        if (direct) {
            // read straight into the batch; records the condition drops are
            // squeezed out in place
            const auto perBatch = static_cast<std::uint32_t>(std::max<size_t>(1, kDirectCopyBytes / length));
            const std::uint32_t count = source.recordCount();
            for (std::uint32_t first = 0; first < count;) {
                const std::uint32_t got = source.readRecords(first, std::min(perBatch, count - first), batch.get());
                if (got == 0)
                    break;
                char* kept = batch.get();
                for (std::uint32_t i = 0; i < got; ++i) {
                    const char* record = batch.get() + static_cast<size_t>(i) * length;
                    if (*record == '*' || !direct->matches(record))
                        continue;
                    if (kept != record)
                        std::memmove(kept, record, length);
                    kept += length;
                }
                batched = static_cast<std::uint32_t>(static_cast<size_t>(kept - batch.get()) / length);
                flush();
                first += got;
            }
        } else {
            while (rows.step()) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows.get(), 0));
                if (!bytes || static_cast<size_t>(sqlite3_column_bytes(rows.get(), 0)) != length)
                    throw EngineError(QStringLiteral(N_("a record could not be read whole")), source.path(), q.sql_);
                add(bytes);
            }
        }
        flush();
        return static_cast<int>(std::min<std::int64_t>(copied, std::numeric_limits<int>::max()));
    }

    // An UPDATE of one table's fields in one pass: SQLite selects each
    // matching record with the new values beside it, and the record is
    // changed as it comes, from the bytes the scan read. nullopt when a
    // column set is not a field of the table.
    static std::optional<int> updateRecords(Query& q, Session& session, const RecordUpdate& update)
    {
        TableBinding& binding = session.binding(static_cast<size_t>(update.table));
        if (!binding.file)
            return std::nullopt;
        if (q.nativeUpdate_)
            if (const auto updated = updateNatively(session, binding, update, q.params_, q.sql_, session.refuseLongText))
                return static_cast<int>(std::min<std::int64_t>(*updated, std::numeric_limits<int>::max()));
        DbfFile& file = *binding.file;
        std::vector<int> fields;
        QString sql = QStringLiteral("SELECT ") + quoteName(QLatin1String(RecordLayout::kRecordNumberColumn))
            + QStringLiteral(", ") + quoteName(QLatin1String(RecordLayout::kRecordColumn));
        for (const RecordUpdate::Assignment& a : update.assignments) {
            const int field = binding.layout->columnIndex(a.column);
            if (field < 0 || field >= file.fieldCount())
                return std::nullopt;
            fields.push_back(field);
            sql += QStringLiteral(", (") + a.valueSql + QLatin1Char(')');
        }
        sql += QStringLiteral(" FROM ") + update.fromSql;
        if (!update.whereSql.isEmpty())
            sql += QStringLiteral(" WHERE ") + update.whereSql;
        Statement rows(session, sql, q.sql_);
        rows.bind(q.params_);
        sqlite3_stmt* stmt = rows.get();
        const auto length = static_cast<size_t>(file.recordLength());
        std::vector<char> record(length);
        std::int64_t changed = 0;
        while (rows.step()) {
            const auto n = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 0));
            const auto* original = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
            if (!original || static_cast<size_t>(sqlite3_column_bytes(stmt, 1)) != length)
                throw EngineError(QStringLiteral(N_("a record could not be read whole")), file.path(), q.sql_);
            std::memcpy(record.data(), original, length);
            for (size_t i = 0; i < fields.size(); ++i)
                assignField(file, record.data(), original, fields[i], sqlite3_column_value(stmt, static_cast<int>(i) + 2),
                    session.refuseLongText);
            // a record whose values all stay as they are is left alone
            if (std::memcmp(record.data(), original, length) != 0)
                file.changeRecord(n, record.data(), original);
            ++changed;
        }
        return static_cast<int>(std::min<std::int64_t>(changed, std::numeric_limits<int>::max()));
    }
};

Query::Query(QString name)
    : Dataset(std::move(name))
    , impl_(std::make_unique<Impl>())
{
}

Query::~Query()
{
    try {
        close();
    } catch (...) {
        // a close that fails in a destructor has nobody left to tell
    }
}

void Query::setFolder(const QString& folder)
{
    folder_ = FolderPath::withSlash(folder);
}

void Query::setSql(const QString& statement)
{
    close();
    sql_ = statement;
    impl_->translated.reset();
}

void Query::setParam(const QString& name, const Value& value)
{
    params_[name.startsWith(QLatin1Char(':')) ? name.mid(1) : name] = value;
}

void Query::clearParams()
{
    params_.clear();
}

void Query::setLive(bool live)
{
    live_ = live;
}

int Query::exec()
{
    const std::int64_t changed = run({});
    return static_cast<int>(std::min<std::int64_t>(changed, std::numeric_limits<int>::max()));
}

std::int64_t Query::run(const RowSink& sink)
{
    try {
        const TranslatedStatement& st = Impl::translation(*this);
        if (st.kind == StatementKind::CreateTable) {
            if (folder_.isEmpty())
                throw EngineError(QStringLiteral(N_("the query has no folder")), {}, sql_);
            createTable(folder_, st, sql_);
            return 0;
        }
        Session session;
        session.refuseLongText = refuseLongText_;
        Impl::openTables(*this, session, st);
        // A statement changes its table all or not at all, under an error
        // and under a kill (see DbfFile::beginChange).
        std::optional<DbfFile::Change> change;
        if (st.kind != StatementKind::Select && st.target >= 0)
            change.emplace(*session.binding(static_cast<size_t>(st.target)).file);
        // the tables it reads, each before or after another copy's statement
        const auto reading = Impl::holdForReading(session, st.kind != StatementKind::Select ? st.target : -1);
        if (st.recordCopy)
            if (const auto copied = Impl::copyRecords(*this, session, st, *st.recordCopy)) {
                change->commit();
                return *copied;
            }
        if (st.recordUpdate)
            if (const auto updated = Impl::updateRecords(*this, session, *st.recordUpdate)) {
                change->commit();
                return *updated;
            }
        Statement statement(session, st.sql, sql_);
        statement.bind(params_);
        sqlite3_stmt* stmt = statement.get();
        const int columns = sqlite3_column_count(stmt);
        if (columns > 0 && sink.onRow && st.simpleSelect)
            if (const auto rows = Impl::streamRecords(*this, session, *st.simpleSelect, sink))
                return *rows;
        if (columns > 0 && sink.onRow) {
            FieldList fields;
            for (int i = 0; i < columns; ++i) {
                const char* name = sqlite3_column_name(stmt, i);
                const QString columnName
                    = name && *name ? QString::fromUtf8(name) : QStringLiteral("COLUMN%1").arg(i + 1);
                const auto declared = RecordLayout::fieldOfDeclaredType(columnName, sqlite3_column_decltype(stmt, i));
                fields.push_back(declared ? *declared : FieldDef::character(columnName, 254));
            }
            if (sink.onColumns)
                sink.onColumns(fields);
            std::vector<Value> row(static_cast<size_t>(columns));
            std::int64_t rows = 0;
            while (statement.step()) {
                for (int i = 0; i < columns; ++i) {
                    const char type = fields[static_cast<size_t>(i)].type;
                    Value& v = row[static_cast<size_t>(i)];
                    switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        v = type == 'L' ? Value(sqlite3_column_int64(stmt, i) != 0)
                                        : Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
                        break;
                    case SQLITE_FLOAT:
                        v = Value(sqlite3_column_double(stmt, i));
                        break;
                    case SQLITE_TEXT:
                    case SQLITE_BLOB: {
                        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        v = Value(QString::fromUtf8(t, sqlite3_column_bytes(stmt, i)));
                        break;
                    }
                    default:
                        v = Value();
                    }
                }
                sink.onRow(row);
                ++rows;
            }
            if (change)
                change->commit();
            return rows;
        }
        while (statement.step()) { }
        const int changed = columns > 0 ? -1 : statement.changes();
        if (change)
            change->commit();
        return changed;
    } catch (const EngineError& e) {
        throw withStatement(e, sql_);
    }
}

void Query::doOpen()
{
    impl_->result.reset();
    impl_->cursor = -1;
    try {
        const TranslatedStatement& st = Impl::translation(*this);
        if (st.kind != StatementKind::Select)
            throw EngineError(QStringLiteral(N_("the statement returns no rows: run it as a command")), {}, sql_);
        Session session;
        session.refuseLongText = refuseLongText_;
        Impl::openTables(*this, session, st);
        {
            // held while the result is built; a live result reads on without it
            const auto reading = Impl::holdForReading(session, -1);
            // prepared as written, so SQLite names whatever is wrong with it
            Statement statement(session, st.sql, sql_);
            statement.bind(params_);
            if (st.simpleSelect)
                impl_->result = NavigableResult::build(session, *st.simpleSelect, params_, sql_);
            if (!impl_->result)
                impl_->result = RowSet::build(statement);
        }
    } catch (const EngineError& e) {
        impl_->result.reset();
        throw withStatement(e, sql_);
    }
}

void Query::doClose()
{
    impl_->result.reset();
    impl_->cursor = -1;
}

int Query::recordCount()
{
    return impl_->result ? static_cast<int>(impl_->result->rowCount()) : 0;
}

int Query::recordNumber()
{
    if (!hasCurrent())
        return 0;
    const QueryResult& r = *impl_->result;
    if (r.rowCount() == r.size())
        return static_cast<int>(impl_->cursor) + 1;
    int n = 0;
    for (std::int64_t i = 0; i <= impl_->cursor; ++i)
        n += r.isRow(i) ? 1 : 0;
    return n;
}

const FieldList& Query::fieldDefs() const
{
    static const FieldList none;
    return impl_->result ? impl_->result->fields() : none;
}

bool Query::canModify() const
{
    return live_ && impl_->result && impl_->result->canModify();
}

DbfFile* Query::sourceFile() const
{
    return impl_->result ? impl_->result->file() : nullptr;
}

std::int64_t Query::sourceRecord() const
{
    return hasCurrent() ? impl_->result->recordNumber(impl_->cursor) : -1;
}

std::int64_t Query::sourceRecordAt(std::int64_t position) const
{
    const QueryResult* r = impl_->result.get();
    if (!r || !r->file() || position < 0 || position >= r->size() || !r->isRow(position))
        return -1;
    return r->recordNumber(position);
}

std::int64_t Query::positionCount() const
{
    return impl_->result ? impl_->result->size() : 0;
}

bool Query::fetchFirst()
{
    if (!impl_->result)
        return false;
    for (std::int64_t i = 0; i < impl_->result->size(); ++i)
        if (impl_->result->isRow(i)) {
            impl_->cursor = i;
            return true;
        }
    return false;
}

bool Query::fetchLast()
{
    if (!impl_->result)
        return false;
    for (std::int64_t i = impl_->result->size() - 1; i >= 0; --i)
        if (impl_->result->isRow(i)) {
            impl_->cursor = i;
            return true;
        }
    return false;
}

bool Query::fetchNext()
{
    if (!impl_->result)
        return false;
    for (std::int64_t i = impl_->cursor + 1; i < impl_->result->size(); ++i)
        if (impl_->result->isRow(i)) {
            impl_->cursor = i;
            return true;
        }
    return false;
}

bool Query::fetchPrior()
{
    if (!impl_->result || unidirectional_)
        return false;
    for (std::int64_t i = std::min(impl_->cursor, impl_->result->size()) - 1; i >= 0; --i)
        if (impl_->result->isRow(i)) {
            impl_->cursor = i;
            return true;
        }
    return false;
}

bool Query::hasCurrent() const
{
    return impl_->result && impl_->cursor >= 0 && impl_->cursor < impl_->result->size()
        && impl_->result->isRow(impl_->cursor);
}

Value Query::currentValue(int index) const
{
    return impl_->result->value(impl_->cursor, index);
}

std::int64_t Query::currentPosition() const
{
    return impl_->cursor;
}

bool Query::fetchPosition(std::int64_t position)
{
    if (!impl_->result || position < 0 || position >= impl_->result->size() || !impl_->result->isRow(position))
        return false;
    impl_->cursor = position;
    return true;
}

std::optional<std::int64_t> Query::findPosition(
    const std::vector<int>& fields, const std::function<bool(const std::vector<Value>&)>& test)
{
    if (!impl_->result)
        return std::nullopt;
    return impl_->result->findRow(fields, test);
}

void Query::doPost(bool inserting, const std::vector<std::optional<Value>>& pending)
{
    if (!canModify())
        throw EngineError(QStringLiteral("%1 cannot be modified").arg(name()), {}, sql_);
    impl_->cursor = impl_->result->post(impl_->cursor, inserting, pending);
}

void Query::doDelete()
{
    if (!canModify())
        throw EngineError(QStringLiteral("%1 cannot be modified").arg(name()), {}, sql_);
    impl_->result->remove(impl_->cursor);
}

void Query::checkValue(int index, const Value& v) const
{
    if (impl_->result)
        impl_->result->checkValue(index, v);
}

} // namespace kyo::engine
