#include "DbfModule.h"

#include "DateText.h"
#include "RawPredicate.h"
#include "Session.h"
#include "SortKey.h"

#include "engine/FieldCodec.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace kyo::engine::sql
{

namespace
{

constexpr int kBlockBytes = 256 * 1024;
constexpr size_t kAppendBatchBytes = 4u << 20;
constexpr int kPlanRowid = 1;
constexpr int kPlanConstraints = 2;
constexpr int kPlanGrouped = 4; // rows of a group next to each other, for GROUP BY

struct VTable : sqlite3_vtab {
    Session* session = nullptr;
    TableBinding* binding = nullptr;
    std::vector<char> pending; // records INSERT has made, appended at the end of the statement
    std::uint32_t pendingCount = 0;

    const RecordLayout& layout() const { return *binding->layout; }
    DbfFile* file() const { return binding->file.get(); }
};

// The rows a grouped scan gives: the fields SQLite uses of each matching
// record, packed, with the record number in front, a group after the other.
struct Groups {
    std::unique_ptr<RecordLayout> layout; // the used fields at their packed offsets
    std::vector<int> packedColumn; // by column of the table: its column in layout, -1 when unused
    size_t width = 0; // 4 bytes of record number, then the fields
    std::vector<std::vector<char>> rows; // by group
    size_t group = 0;
    size_t row = 0;
};

struct Cursor : sqlite3_vtab_cursor {
    std::vector<char> block;
    std::uint32_t blockFirst = 0;
    std::uint32_t blockCount = 0;
    std::uint32_t count = 0;
    std::int64_t position = -1;
    const char* current = nullptr;
    bool eof = true;
    bool single = false;
    std::vector<RawPredicate> predicates;
    std::unique_ptr<Groups> groups;

    VTable* table() const { return static_cast<VTable*>(pVtab); }
};

int fail(sqlite3_vtab* vtab, const QString& message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return SQLITE_ERROR;
}

int failWith(VTable* table, const EngineError& e)
{
    table->session->keepError(e);
    return fail(static_cast<sqlite3_vtab*>(table),
        e.file().isEmpty() ? e.message() : e.file() + QStringLiteral(": ") + e.message());
}

// Runs a callback body, turning exceptions into SQLite errors.
template <typename Body> int guarded(VTable* table, Body body)
{
    try {
        return body();
    } catch (const EngineError& e) {
        return failWith(table, e);
    } catch (const std::exception& e) {
        return failWith(table, EngineError(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return failWith(table, EngineError(QStringLiteral(N_("unexpected failure in a dBase table"))));
    }
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    auto* session = static_cast<Session*>(aux);
    bool ok = false;
    const size_t index = argc >= 4 ? QByteArray(argv[3]).toULongLong(&ok) : 0;
    if (!ok || index >= session->bindingCount()) {
        *error = sqlite3_mprintf("kyo_dbf: no such table binding");
        return SQLITE_ERROR;
    }
    TableBinding& binding = session->binding(index);
    const QByteArray schema = binding.layout->schema().toUtf8();
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK) {
        *error = sqlite3_mprintf("kyo_dbf: %s", sqlite3_errmsg(db));
        return rc;
    }
    auto* table = new VTable;
    std::memset(static_cast<sqlite3_vtab*>(table), 0, sizeof(sqlite3_vtab));
    table->session = session;
    table->binding = &binding;
    *out = table;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab)
{
    delete static_cast<VTable*>(vtab);
    return SQLITE_OK;
}

bool compareOp(unsigned char op, CompareOp& out)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
        out = CompareOp::Eq;
        return true;
    case SQLITE_INDEX_CONSTRAINT_NE:
        out = CompareOp::Ne;
        return true;
    case SQLITE_INDEX_CONSTRAINT_LT:
        out = CompareOp::Lt;
        return true;
    case SQLITE_INDEX_CONSTRAINT_LE:
        out = CompareOp::Le;
        return true;
    case SQLITE_INDEX_CONSTRAINT_GT:
        out = CompareOp::Gt;
        return true;
    case SQLITE_INDEX_CONSTRAINT_GE:
        out = CompareOp::Ge;
        return true;
    default:
        return false;
    }
}

// The collation a comparison uses must be the one the scan evaluates.
bool collationMatches(const FieldDef& field, const char* collation)
{
    switch (field.type) {
    case 'C':
    case 'M':
        return collation && sqlite3_stricmp(collation, "RTRIM") == 0;
    case 'D':
        return collation && sqlite3_stricmp(collation, DateText::kDateCollation) == 0;
    default:
        return true; // numbers compare without a collation
    }
}

int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    auto* table = static_cast<VTable*>(vtab);
    if (!table->file()) {
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        return SQLITE_OK;
    }
    const RecordLayout& layout = table->layout();
    const double rows = std::max<double>(1, table->file()->knownRecordCount());
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ
            && (c.iColumn == -1 || c.iColumn == layout.recordNumberColumn()) && !sqlite3_vtab_in(info, i, -1)) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = kPlanRowid;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    QByteArray plan;
    int used = 0;
    double selectivity = 1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        CompareOp op;
        if (!c.usable || c.iColumn < 0 || c.iColumn >= layout.fieldCount() || !compareOp(c.op, op))
            continue;
        if (sqlite3_vtab_in(info, i, -1))
            continue; // an IN list stays with SQLite rather than a scan per value
        if (!collationMatches(layout.fields()[static_cast<size_t>(c.iColumn)], sqlite3_vtab_collation(info, i)))
            continue;
        sqlite3_value* rhs = nullptr;
        // A literal's value is known now; only then is the scan's verdict final.
        const bool constant = sqlite3_vtab_rhs_value(info, i, &rhs) == SQLITE_OK;
        info->aConstraintUsage[i].argvIndex = ++used;
        info->aConstraintUsage[i].omit = constant ? 1 : 0;
        plan += QByteArray::number(c.iColumn) + ':' + QByteArray::number(static_cast<int>(op)) + ':'
            + (constant ? '1' : '0') + ';';
        selectivity *= op == CompareOp::Eq ? 0.1 : op == CompareOp::Ne ? 0.9 : 0.3;
    }
    if (used > 0)
        info->idxNum = kPlanConstraints;
    // GROUP BY fields: the scan puts each group's rows together itself,
    // so SQLite needs no sorter. The fields used are held packed, so the
    // record number and the raw record must not be among them.
    const std::uint64_t colUsed = static_cast<std::uint64_t>(info->colUsed);
    const bool plainColumns = layout.fieldCount() < 63 && (colUsed >> layout.fieldCount()) == 0;
    if (info->nOrderBy > 0 && plainColumns && sqlite3_vtab_distinct(info) == 1) {
        QByteArray grouping = "G";
        for (int k = 0; k < info->nOrderBy; ++k) {
            const int column = info->aOrderBy[k].iColumn;
            if (column < 0 || column >= layout.fieldCount()) {
                grouping.clear();
                break;
            }
            grouping += QByteArray::number(column) + (info->aOrderBy[k].desc ? "d," : "a,");
        }
        if (!grouping.isEmpty()) {
            info->orderByConsumed = 1;
            info->idxNum |= kPlanGrouped;
            plan += grouping + ":" + QByteArray::number(static_cast<qulonglong>(colUsed)) + ";";
        }
    }
    if (info->idxNum != 0) {
        info->idxStr = sqlite3_mprintf("%s", plan.constData());
        info->needToFreeIdxStr = 1;
    }
    info->estimatedCost = rows * (used > 0 ? 0.5 : 1.0) + 10;
    info->estimatedRows = std::max<sqlite3_int64>(1, static_cast<sqlite3_int64>(rows * selectivity));
    return SQLITE_OK;
}

int open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out)
{
    auto* cursor = new Cursor;
    std::memset(static_cast<sqlite3_vtab_cursor*>(cursor), 0, sizeof(sqlite3_vtab_cursor));
    (void)vtab;
    *out = cursor;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cur)
{
    delete static_cast<Cursor*>(cur);
    return SQLITE_OK;
}

// Moves to the next live record the predicates accept.
void advance(Cursor* c)
{
    if (c->groups) {
        Groups& g = *c->groups;
        if (c->position >= 0)
            ++g.row;
        while (g.group < g.rows.size() && g.row * g.width >= g.rows[g.group].size()) {
            ++g.group;
            g.row = 0;
        }
        ++c->position;
        if (g.group >= g.rows.size()) {
            c->eof = true;
            c->current = nullptr;
            return;
        }
        c->current = g.rows[g.group].data() + g.row * g.width;
        return;
    }
    DbfFile* file = c->table()->file();
    const auto length = static_cast<size_t>(file->recordLength());
    const auto perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / length));
    for (;;) {
        ++c->position;
        if (c->position >= c->count) {
            c->eof = true;
            c->current = nullptr;
            return;
        }
        const auto n = static_cast<std::uint32_t>(c->position);
        if (n < c->blockFirst || n >= c->blockFirst + c->blockCount) {
            if (c->block.size() < perBlock * length)
                c->block.resize(perBlock * length);
            c->blockFirst = n;
            c->blockCount = file->readRecords(n, std::min(perBlock, c->count - n), c->block.data());
            if (c->blockCount == 0) {
                c->eof = true;
                c->current = nullptr;
                return;
            }
        }
        const char* record = c->block.data() + static_cast<size_t>(n - c->blockFirst) * length;
        if (*record == '*')
            continue;
        bool accepted = true;
        for (const RawPredicate& p : c->predicates)
            if (!p.test(record)) {
                accepted = false;
                break;
            }
        if (accepted) {
            c->current = record;
            return;
        }
    }
}

std::uint32_t packedRecordNumber(const char* row)
{
    std::uint32_t n;
    std::memcpy(&n, row, sizeof n);
    return n;
}

// The bytes of a field's value that are equal exactly when SQLite finds the
// values the same: text without trailing blanks, each byte by its
// character's rank; a number's double, a date's day, a logical's truth;
// null as a byte of its own.
void appendGroupKey(const FieldDef& f, const char* record, const RecordLayout& layout, std::string& key)
{
    const char* p = record + f.offset;
    auto append = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    switch (f.type) {
    case 'C':
    case 'M': {
        const int n = FieldCodec::trimmedLength(p, f.length);
        append(n);
        for (int k = 0; k < n; ++k)
            key.push_back(static_cast<char>(layout.rank(static_cast<unsigned char>(p[k]))));
        return;
    }
    case 'N':
    case 'F': {
        double v;
        if (!FieldCodec::parseNumber(p, f.length, v) || std::isnan(v)) {
            key.push_back('\0');
            return;
        }
        key.push_back('\1');
        append(v == 0 ? 0.0 : v);
        return;
    }
    case 'D':
        append(DateText::fieldKey(p));
        return;
    case 'L':
        key.push_back(static_cast<char>(FieldCodec::parseLogical(*p) + 1));
        return;
    default:
        key.push_back('\0');
    }
}

// Reads every record the predicates accept into its group by the keys of
// the grouping fields.
void gather(Cursor* c, const std::vector<std::pair<int, bool>>& grouping, std::uint64_t used)
{
    VTable* table = c->table();
    DbfFile* file = table->file();
    const RecordLayout& layout = table->layout();
    auto g = std::make_unique<Groups>();
    FieldList packed;
    g->packedColumn.assign(static_cast<size_t>(layout.fieldCount()), -1);
    int at = 4;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        if (!(used >> i & 1))
            continue;
        FieldDef f = layout.fields()[static_cast<size_t>(i)];
        f.offset = at;
        at += f.length;
        g->packedColumn[static_cast<size_t>(i)] = static_cast<int>(packed.size());
        packed.push_back(f);
    }
    g->width = static_cast<size_t>(at);
    g->layout = std::make_unique<RecordLayout>(packed, layout.codePage());
    const auto length = static_cast<size_t>(file->recordLength());
    const auto perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / length));
    std::vector<char> block(perBlock * length);
    // each used field's place in the record and in the packed row
    struct Move {
        int from, to, length;
    };
    std::vector<Move> moves;
    for (int f = 0; f < layout.fieldCount(); ++f)
        if (const int j = g->packedColumn[static_cast<size_t>(f)]; j >= 0)
            moves.push_back({ layout.fields()[static_cast<size_t>(f)].offset, packed[static_cast<size_t>(j)].offset,
                layout.fields()[static_cast<size_t>(f)].length });
    // the groups by key: open addressing on a hash of the key's bytes
    std::vector<std::string> keys;
    std::vector<std::int32_t> buckets(64, -1);
    std::string key;
    auto slotOf = [&](std::uint64_t h) { return static_cast<size_t>(h) & (buckets.size() - 1); };
    auto hashOf = [](const std::string& k) {
        std::uint64_t h = 1469598103934665603ull;
        for (const char ch : k)
            h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
        return h ^ (h >> 29);
    };
    // the groups come in the order SQLite's sorter gives them
    const SortKeyEncoder order(layout, grouping);
    std::vector<std::string> orderKeys;
    for (std::uint32_t first = 0; first < c->count;) {
        const std::uint32_t got = file->readRecords(first, std::min(perBlock, c->count - first), block.data());
        if (got == 0)
            break;
        for (std::uint32_t i = 0; i < got; ++i) {
            const char* record = block.data() + static_cast<size_t>(i) * length;
            if (*record == '*')
                continue;
            bool accepted = true;
            for (const RawPredicate& p : c->predicates)
                if (!p.test(record)) {
                    accepted = false;
                    break;
                }
            if (!accepted)
                continue;
            key.clear();
            for (const auto& [field, descending] : grouping)
                appendGroupKey(layout.fields()[static_cast<size_t>(field)], record, layout, key);
            size_t slot = slotOf(hashOf(key));
            while (buckets[slot] >= 0 && keys[static_cast<size_t>(buckets[slot])] != key)
                slot = (slot + 1) & (buckets.size() - 1);
            if (buckets[slot] < 0) {
                buckets[slot] = static_cast<std::int32_t>(keys.size());
                keys.push_back(key);
                g->rows.emplace_back();
                orderKeys.emplace_back(order.length(), '\0');
                order.encode(record, reinterpret_cast<unsigned char*>(orderKeys.back().data()));
                if (keys.size() * 2 > buckets.size()) {
                    buckets.assign(buckets.size() * 2, -1);
                    for (size_t k = 0; k < keys.size(); ++k) {
                        size_t free = slotOf(hashOf(keys[k]));
                        while (buckets[free] >= 0)
                            free = (free + 1) & (buckets.size() - 1);
                        buckets[free] = static_cast<std::int32_t>(k);
                    }
                    slot = slotOf(hashOf(key));
                    while (keys[static_cast<size_t>(buckets[slot])] != key)
                        slot = (slot + 1) & (buckets.size() - 1);
                }
            }
            std::vector<char>& rows = g->rows[static_cast<size_t>(buckets[slot])];
            const size_t end = rows.size();
            rows.resize(end + g->width);
            char* row = rows.data() + end;
            const std::uint32_t n = first + i;
            std::memcpy(row, &n, sizeof n);
            for (const Move& m : moves)
                std::memcpy(row + m.to, record + m.from, static_cast<size_t>(m.length));
        }
        first += got;
    }
    std::vector<size_t> sorted(g->rows.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) { return orderKeys[a] < orderKeys[b]; });
    std::vector<std::vector<char>> rows(g->rows.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        rows[i].swap(g->rows[sorted[i]]);
    g->rows.swap(rows);
    c->groups = std::move(g);
}

int filter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<Cursor*>(cur);
    VTable* table = c->table();
    return guarded(table, [&] {
        c->predicates.clear();
        c->groups.reset();
        c->eof = true;
        c->current = nullptr;
        c->single = false;
        c->blockCount = 0;
        if (!table->file()) {
            // a record table: the one record under test
            c->single = true;
            c->position = 0;
            c->current = table->binding->record;
            c->eof = c->current == nullptr;
            return SQLITE_OK;
        }
        DbfFile* file = table->file();
        c->count = file->recordCount(); // other holders may have appended since the last scan
        if (idxNum == kPlanRowid) {
            c->single = true;
            if (argc < 1 || sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER)
                return SQLITE_OK;
            const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
            if (n < 0 || n >= c->count)
                return SQLITE_OK;
            c->block.resize(static_cast<size_t>(file->recordLength()));
            file->readRecord(static_cast<std::uint32_t>(n), c->block.data());
            if (c->block[0] == '*')
                return SQLITE_OK;
            c->position = n;
            c->current = c->block.data();
            c->eof = false;
            return SQLITE_OK;
        }
        std::vector<std::pair<int, bool>> grouping; // field, descending
        std::uint64_t used = 0;
        if ((idxNum & (kPlanConstraints | kPlanGrouped)) != 0 && idxStr) {
            const QList<QByteArray> items = QByteArray(idxStr).split(';');
            int arg = 0;
            for (const QByteArray& item : items) {
                const QList<QByteArray> parts = item.split(':');
                if (item.startsWith('G') && parts.size() == 2) {
                    for (const QByteArray& column : parts[0].mid(1).split(','))
                        if (!column.isEmpty())
                            grouping.emplace_back(column.chopped(1).toInt(), column.endsWith('d'));
                    used = parts[1].toULongLong();
                    continue;
                }
                if (parts.size() != 3 || arg >= argc)
                    continue;
                RawPredicate p(table->layout(), parts[0].toInt(), static_cast<CompareOp>(parts[1].toInt()), argv[arg++],
                    parts[2] == "1");
                if (p.rejectsAll())
                    return SQLITE_OK;
                if (p.acceptsAll())
                    continue;
                bool taken = false;
                for (RawPredicate& before : c->predicates)
                    if (before.takeOtherBound(p)) {
                        taken = true;
                        break;
                    }
                if (!taken)
                    c->predicates.push_back(std::move(p));
            }
        }
        if (!grouping.empty())
            gather(c, grouping, used);
        c->eof = false;
        c->position = -1;
        advance(c);
        return SQLITE_OK;
    });
}

int next(sqlite3_vtab_cursor* cur)
{
    auto* c = static_cast<Cursor*>(cur);
    if (c->single) {
        c->eof = true;
        c->current = nullptr;
        return SQLITE_OK;
    }
    return guarded(c->table(), [&] {
        advance(c);
        return SQLITE_OK;
    });
}

int eof(sqlite3_vtab_cursor* cur)
{
    return static_cast<Cursor*>(cur)->eof ? 1 : 0;
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* context, int i)
{
    auto* c = static_cast<Cursor*>(cur);
    if (!c->current)
        return SQLITE_OK;
    const RecordLayout& layout = c->table()->layout();
    // an UPDATE that leaves this column as it is needs no value
    if (i < layout.fieldCount() && sqlite3_vtab_nochange(context))
        return SQLITE_OK;
    if (c->groups) {
        const std::uint32_t n = packedRecordNumber(c->current);
        if (i == layout.recordNumberColumn())
            sqlite3_result_int64(context, n);
        else if (i < layout.fieldCount() && c->groups->packedColumn[static_cast<size_t>(i)] >= 0)
            c->groups->layout->result(context, c->groups->packedColumn[static_cast<size_t>(i)], c->current, n);
        return SQLITE_OK;
    }
    layout.result(context, i, c->current, static_cast<std::uint32_t>(c->position));
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out)
{
    const auto* c = static_cast<Cursor*>(cur);
    if (c->groups && c->current) {
        *out = packedRecordNumber(c->current);
        return SQLITE_OK;
    }
    *out = c->position;
    return SQLITE_OK;
}

void flushPending(VTable* table)
{
    if (table->pendingCount == 0)
        return;
    const std::uint32_t count = table->pendingCount;
    table->pendingCount = 0;
    std::vector<char> records;
    records.swap(table->pending);
    table->file()->append(records.data(), count);
}

int update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowidOut)
{
    auto* table = static_cast<VTable*>(vtab);
    return guarded(table, [&] {
        DbfFile* file = table->file();
        if (!file)
            throw EngineError(QStringLiteral(N_("a filter cannot change records")));
        const RecordLayout& layout = table->layout();
        const auto length = static_cast<size_t>(file->recordLength());
        std::vector<char> record(length);
        if (argc == 1 || sqlite3_value_type(argv[0]) != SQLITE_NULL) {
            const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
            // within the records counted already no header read is needed
            if (n < 0 || (n >= file->knownRecordCount() && n >= file->recordCount()))
                throw EngineError(QStringLiteral("record %1 does not exist").arg(n + 1), file->path());
            file->readRecord(static_cast<std::uint32_t>(n), record.data());
            if (record[0] == '*')
                return SQLITE_OK;
            const std::vector<char> original = record;
            if (argc == 1) {
                record[0] = '*';
            } else {
                if (sqlite3_value_type(argv[1]) != SQLITE_NULL && sqlite3_value_int64(argv[1]) != n)
                    throw EngineError(QStringLiteral(N_("the record number of a row cannot change")), file->path());
                const bool refuseLong = table->session && table->session->refuseLongText;
                for (int i = 0; i < layout.fieldCount() && i + 2 < argc; ++i)
                    assignField(*file, record.data(), original.data(), i, argv[i + 2], refuseLong);
            }
            file->writeRecord(static_cast<std::uint32_t>(n), record.data(), original.data());
            return SQLITE_OK;
        }
        file->blankRecord(record.data());
        for (int i = 0; i < layout.fieldCount() && i + 2 < argc; ++i) {
            sqlite3_value* v = argv[i + 2];
            if (sqlite3_value_type(v) == SQLITE_NULL)
                continue;
            const FieldDef& field = layout.fields()[static_cast<size_t>(i)];
            const Value value = fieldValue(field, v, file->path());
            refuseLongText(table->session && table->session->refuseLongText, field, value, *file);
            file->setValue(record.data(), i, value);
        }
        record[0] = ' ';
        table->pending.insert(table->pending.end(), record.begin(), record.end());
        *rowidOut = static_cast<sqlite3_int64>(file->knownRecordCount()) + table->pendingCount;
        ++table->pendingCount;
        if (table->pending.size() >= kAppendBatchBytes)
            flushPending(table);
        return SQLITE_OK;
    });
}

int begin(sqlite3_vtab*)
{
    return SQLITE_OK;
}

int sync(sqlite3_vtab* vtab)
{
    auto* table = static_cast<VTable*>(vtab);
    return guarded(table, [&] {
        flushPending(table);
        return SQLITE_OK;
    });
}

int rollback(sqlite3_vtab* vtab)
{
    auto* table = static_cast<VTable*>(vtab);
    table->pending.clear();
    table->pendingCount = 0;
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m {};
    m.iVersion = 1;
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    m.xUpdate = update;
    m.xBegin = begin;
    m.xSync = sync;
    m.xCommit = sync;
    m.xRollback = rollback;
    return m;
}

} // namespace

Value fieldValue(const FieldDef& field, sqlite3_value* v, const QString& file)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return {};
    auto text = [v] {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(t, sqlite3_value_bytes(v));
    };
    switch (field.type) {
    case 'N':
    case 'F':
        if (type == SQLITE_INTEGER)
            return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
        if (type == SQLITE_FLOAT)
            return Value(sqlite3_value_double(v));
        if (type == SQLITE_TEXT)
            return Value(text());
        throw EngineError(QStringLiteral("field %1: a binary value is not a number").arg(field.name), file);
    case 'D': {
        if (type == SQLITE_TEXT) {
            const QString t = text();
            if (t.trimmed().isEmpty())
                return {};
            const QDate d = DateText::parse(t);
            if (d.isValid())
                return Value(d);
        }
        throw EngineError(QStringLiteral("field %1: \"%2\" is not a date").arg(field.name, text()), file);
    }
    case 'L':
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return Value(sqlite3_value_double(v) != 0);
        {
            const QString t = text().trimmed().toUpper();
            if (t.isEmpty() || t == QLatin1String("?"))
                return {};
            return Value(t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("TRUE")
                || t == QLatin1String("1"));
        }
    default:
        return Value(text());
    }
}

void refuseLongText(bool refuse, const FieldDef& field, const Value& value, DbfFile& file)
{
    if (!refuse || field.type != 'C' || value.isNull())
        return;
    QByteArray bytes;
    file.codePage().encode(value.toString(), bytes);
    qsizetype used = bytes.size();
    while (used > field.length && bytes.at(used - 1) == ' ')
        --used;
    if (used > field.length)
        throw EngineError(QStringLiteral("field %1: the text \"%2\" does not fit C(%3)")
                              .arg(field.name, value.toString())
                              .arg(field.length),
                          file.path());
}

void assignField(DbfFile& file, char* record, const char* original, int field, sqlite3_value* v, bool refuseLong)
{
    if (sqlite3_value_nochange(v))
        return;
    const FieldDef& def = file.fields()[static_cast<size_t>(field)];
    assignValue(file, record, original, field, fieldValue(def, v, file.path()), refuseLong);
}

void assignValue(DbfFile& file, char* record, const char* original, int field, const Value& value, bool refuseLong)
{
    // an unchanged value keeps its bytes as they are
    if (value == file.value(original, field))
        return;
    refuseLongText(refuseLong, file.fields()[static_cast<size_t>(field)], value, file);
    file.setValue(record, field, value);
}

void registerDbfModule(sqlite3* db, Session* session)
{
    static const sqlite3_module module = makeModule();
    sqlite3_create_module_v2(db, kDbfModule, &module, session, nullptr);
}

} // namespace kyo::engine::sql
