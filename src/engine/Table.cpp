#include "Table.h"

#include "EngineError.h"
#include "FieldCodec.h"
#include "FolderPath.h"
#include "Query.h"
#include "RecordScan.h"

#include <cstring>

namespace kyo::engine {

Table::Table(QString name) : Dataset(std::move(name)) {}

Table::~Table()
{
    try {
        close();
    } catch (...) {
        // a close that fails in a destructor has nobody left to tell
    }
}

void Table::setFolder(const QString& folder)
{
    if (isOpen())
        throw EngineError(QStringLiteral("%1: close the table before moving it to another folder").arg(name()));
    folder_ = FolderPath::withSlash(folder);
}

void Table::setFileName(const QString& fileName)
{
    if (isOpen())
        throw EngineError(QStringLiteral("%1: close the table before binding it to another file").arg(name()));
    fileName_ = fileName;
}

void Table::setExclusive(bool exclusive)
{
    if (isOpen())
        throw EngineError(QStringLiteral("%1: close the table before changing its open mode").arg(name()));
    exclusive_ = exclusive;
}

QString Table::path() const
{
    return FolderPath::resolve(folder_, FolderPath::withDbfExtension(fileName_));
}

void Table::setFilter(const QString& condition)
{
    filterText_ = condition.trimmed();
    filter_.reset();
    if (isOpen()) {
        if (state() != State::Browse)
            post();
        if (!filterText_.isEmpty())
            filter_ = RecordFilter::compile(filterText_, *file_);
        resetCursor();
    }
}

void Table::doOpen()
{
    if (fileName_.isEmpty())
        throw EngineError(QStringLiteral("%1: no table file is set").arg(name()));
    file_ = DbfFile::open(path(), exclusive_ ? OpenMode::Exclusive : OpenMode::Shared);
    current_.assign(static_cast<size_t>(file_->recordLength()), ' ');
    scratch_.assign(static_cast<size_t>(file_->recordLength()), ' ');
    recno_ = -1;
    try {
        if (!filterText_.isEmpty())
            filter_ = RecordFilter::compile(filterText_, *file_);
    } catch (...) {
        file_.reset();
        throw;
    }
}

bool Table::lockCurrentRecord()
{
    if (!file_ || recno_ < 0)
        return false;
    if (lockedRecord_ != recno_) {
        unlockRecord();
        if (!file_->tryLockRecord(static_cast<std::uint32_t>(recno_)))
            return false;
        lockedRecord_ = recno_;
    }
    return fetchPosition(recno_);
}

void Table::unlockRecord()
{
    if (file_ && lockedRecord_ >= 0)
        file_->unlockRecord(static_cast<std::uint32_t>(lockedRecord_));
    lockedRecord_ = -1;
}

void Table::doClose()
{
    lockedRecord_ = -1; // closing the file drops its locks
    filter_.reset();
    file_.reset();
    recno_ = -1;
}

const FieldList& Table::fieldDefs() const
{
    static const FieldList none;
    return file_ ? file_->fields() : none;
}

bool Table::canModify() const
{
    return file_ && file_->isWritable();
}

bool Table::visible(std::uint32_t n, std::vector<char>& buf)
{
    file_->readRecord(n, buf.data());
    if (isDeleted(buf.data()))
        return false;
    return !filter_ || filter_->matches(*file_, buf.data());
}

bool Table::scan(std::int64_t from, int step)
{
    // Within the records already counted no header read is needed; the
    // header is read again where the scan would end, so records other copies
    // appended meanwhile still show.
    std::int64_t count = file_->knownRecordCount();
    if (from >= count || step < 0)
        count = file_->recordCount();
    for (std::int64_t n = from; n >= 0; n += step) {
        if (n >= count) {
            count = file_->recordCount();
            if (n >= count)
                break;
        }
        if (visible(static_cast<std::uint32_t>(n), scratch_)) {
            recno_ = n;
            current_.swap(scratch_);
            return true;
        }
    }
    return false;
}

bool Table::fetchFirst()
{
    return scan(0, 1);
}

bool Table::fetchLast()
{
    return scan(static_cast<std::int64_t>(file_->recordCount()) - 1, -1);
}

bool Table::fetchNext()
{
    return scan(recno_ + 1, 1);
}

bool Table::fetchPrior()
{
    return recno_ > 0 && scan(recno_ - 1, -1);
}

bool Table::fetchPosition(std::int64_t position)
{
    if (position < 0 || position >= file_->recordCount())
        return false;
    file_->readRecord(static_cast<std::uint32_t>(position), scratch_.data());
    if (isDeleted(scratch_.data()))
        return false;
    recno_ = position;
    current_.swap(scratch_);
    return true;
}

Value Table::currentValue(int index) const
{
    return file_->value(current_.data(), index);
}

int Table::recordCount()
{
    if (!isOpen())
        return 0;
    // a filter is evaluated on each live record
    int live = 0;
    for (const RecordView& r : RecordScan(*file_))
        if (!filter_ || filter_->matches(*file_, r.data()))
            ++live;
    return live;
}

int Table::recordNumber()
{
    return hasCurrent() && !filter_ ? static_cast<int>(recno_) + 1 : 0;
}

void Table::beginPending(bool inserting)
{
    if (inserting || recno_ < 0) {
        edit_.resize(static_cast<size_t>(file_->recordLength()));
        file_->blankRecord(edit_.data());
    } else {
        edit_ = current_;
    }
}

void Table::checkValue(int index, const Value& v) const
{
    // Encoded into the edited record at once, so a value that cannot be
    // stored is refused when it is set, with the field named, not at post.
    if (edit_.size() != static_cast<size_t>(file_->recordLength()))
        edit_.assign(static_cast<size_t>(file_->recordLength()), ' ');
    file_->setValue(edit_.data(), index, v);
}

void Table::doPost(bool inserting, const std::vector<std::optional<Value>>&)
{
    edit_[0] = inserting ? ' ' : current_[0];
    if (inserting && completeAppend)
        recno_ = file_->appendCompleted(
            edit_.data(), [this](char* record, std::uint32_t existing) { completeAppend(*file_, record, existing); });
    else if (inserting)
        recno_ = file_->append(edit_.data());
    else
        file_->writeRecord(static_cast<std::uint32_t>(recno_), edit_.data(), current_.data());
    current_.swap(edit_);
}

void Table::doDelete()
{
    std::vector<char> record = current_;
    record[0] = kDeletedFlag;
    file_->writeRecord(static_cast<std::uint32_t>(recno_), record.data(), current_.data());
    current_ = record;
}

void Table::emptyTable()
{
    if (!isOpen())
        throw EngineError(QStringLiteral("%1 is not open").arg(name()));
    if (state() != State::Browse)
        cancel();
    file_->empty();
    recno_ = -1;
    resetCursor();
}

void Table::pack()
{
    if (!isOpen())
        throw EngineError(QStringLiteral("%1 is not open").arg(name()));
    if (state() != State::Browse)
        cancel();
    file_->pack();
    recno_ = -1;
    resetCursor();
}

void Table::appendAll(Dataset& source)
{
    if (!isOpen())
        throw EngineError(QStringLiteral("%1 is not open").arg(name()));
    if (state() != State::Browse)
        post();
    const FieldList& target = file_->fields();
    const int n = std::min(source.fieldCount(), file_->fieldCount());
    auto* sourceTable = dynamic_cast<Table*>(&source);
    auto* sourceQuery = dynamic_cast<Query*>(&source);
    std::vector<char> raw;
    std::vector<char> record(static_cast<size_t>(file_->recordLength()));
    // Every row is converted first and all are appended in one write under
    // one header lock: a value that cannot be stored appends nothing, and a
    // crash leaves the header's count as it was. Only the records the source
    // held at the start are read, so a table appended to itself ends.
    std::vector<char> batch;
    std::uint32_t batched = 0;
    const std::int64_t sourceEnd =
        sourceTable && sourceTable->file() ? static_cast<std::int64_t>(sourceTable->file()->recordCount()) : -1;
    for (source.first(); !source.eof(); source.next()) {
        if (sourceEnd >= 0 && sourceTable->bookmark().position >= sourceEnd)
            break;
        // The stored bytes of a dBase-backed source, so text moves unconverted.
        const char* sourceRecord = nullptr;
        const FieldList* sourceFields = nullptr;
        if (sourceTable && sourceTable->file()) {
            sourceRecord = sourceTable->currentRecord();
            sourceFields = &sourceTable->file()->fields();
        } else if (sourceQuery && sourceQuery->sourceFile() && sourceQuery->sourceRecord() >= 0
                   && sourceQuery->fieldCount() == sourceQuery->sourceFile()->fieldCount()) {
            DbfFile* f = sourceQuery->sourceFile();
            raw.resize(static_cast<size_t>(f->recordLength()));
            f->readRecord(static_cast<std::uint32_t>(sourceQuery->sourceRecord()), raw.data());
            sourceRecord = raw.data();
            sourceFields = &f->fields();
        }
        file_->blankRecord(record.data());
        for (int i = 0; i < n; ++i) {
            const FieldDef& to = target[static_cast<size_t>(i)];
            if (sourceRecord && to.type == 'C' && (*sourceFields)[static_cast<size_t>(i)].type == 'C') {
                const FieldDef& from = (*sourceFields)[static_cast<size_t>(i)];
                const int len = std::min(FieldCodec::trimmedLength(sourceRecord + from.offset, from.length), to.length);
                std::memcpy(record.data() + to.offset, sourceRecord + from.offset, static_cast<size_t>(len));
                continue;
            }
            file_->setValue(record.data(), i, source.value(i));
        }
        batch.insert(batch.end(), record.begin(), record.end());
        ++batched;
    }
    if (batched)
        file_->append(batch.data(), batched);
    resetCursor();
}

} // namespace kyo::engine
