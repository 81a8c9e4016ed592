#include "Dataset.h"

#include "EngineError.h"

#include <QStringList>
#include <algorithm>

namespace kyo::engine {

// ---- Field

const FieldDef& Field::def() const
{
    return dataset_->fieldDefs()[static_cast<size_t>(index_)];
}

Value Field::value() const
{
    return dataset_->value(index_);
}

void Field::setValue(const Value& v) const
{
    dataset_->setValue(index_, v);
}

// ---- Dataset

Dataset::Dataset(QString name) : name_(std::move(name)) {}

Dataset::~Dataset()
{
    for (DataSource* source : sources_)
        source->dataset_ = nullptr;
}

void Dataset::requireOpen() const
{
    if (state_ == State::Inactive)
        throw EngineError(QStringLiteral("%1 is not open").arg(name_.isEmpty() ? QStringLiteral("the dataset") : name_));
}

void Dataset::requireBrowse(const char* operation)
{
    requireOpen();
    if (state_ != State::Browse)
        throw EngineError(QStringLiteral("%1: cannot %2 while a record is being edited")
                              .arg(name_.isEmpty() ? QStringLiteral("the dataset") : name_, QLatin1String(operation)));
}

void Dataset::open()
{
    if (state_ != State::Inactive)
        return;
    doOpen();
    state_ = State::Browse;
    resetCursor();
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::close()
{
    if (state_ == State::Inactive)
        return;
    if (beforeClose)
        beforeClose(*this);
    if (state_ != State::Browse) {
        pending_.clear();
        modified_ = false;
    }
    state_ = State::Inactive;
    doClose();
    eof_ = bof_ = true;
}

void Dataset::resetCursor()
{
    const bool found = fetchFirst();
    bof_ = true;
    eof_ = !found;
    notifyScroll();
}

template <typename Move>
void Dataset::move(Move m, bool forward)
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    requireOpen();
    const bool found = m();
    if (forward) {
        eof_ = !found;
        bof_ = false;
    } else {
        bof_ = !found;
        eof_ = false;
    }
    if (found)
        notifyScroll();
}

void Dataset::first()
{
    move([this] { return fetchFirst(); }, true);
    bof_ = true;
}

void Dataset::last()
{
    move([this] { return fetchLast(); }, false);
    eof_ = true;
    bof_ = !hasCurrent();
}

void Dataset::next()
{
    move([this] { return fetchNext(); }, true);
}

void Dataset::prior()
{
    move([this] { return fetchPrior(); }, false);
}

bool Dataset::isEmpty()
{
    requireOpen();
    return !hasCurrent() && !fetchFirst();
}

int Dataset::fieldIndex(QStringView name) const
{
    const FieldList& defs = fieldDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (name.compare(defs[i].name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

Field Dataset::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw EngineError(QStringLiteral("%1: there is no field number %2").arg(name_).arg(index));
    return Field(this, index);
}

Field Dataset::field(QStringView name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw EngineError(QStringLiteral("%1: there is no field %2").arg(name_, name.toString()));
    return Field(this, index);
}

Value Dataset::value(int index) const
{
    requireOpen();
    if (index < 0 || index >= fieldCount())
        throw EngineError(QStringLiteral("%1: there is no field number %2").arg(name_).arg(index));
    if (state_ == State::Edit || state_ == State::Insert) {
        const auto& pending = pending_[static_cast<size_t>(index)];
        if (pending)
            return *pending;
        if (state_ == State::Insert)
            return newRecordValue(index);
    }
    if (!hasCurrent())
        return {};
    return currentValue(index);
}

void Dataset::setValue(int index, const Value& v)
{
    requireOpen();
    if (index < 0 || index >= fieldCount())
        throw EngineError(QStringLiteral("%1: there is no field number %2").arg(name_).arg(index));
    if (state_ == State::Browse)
        throw EngineError(QStringLiteral("%1: the record is not in edit mode").arg(name_));
    checkValue(index, v);
    pending_[static_cast<size_t>(index)] = v;
    modified_ = true;
    notifyFieldChange(index);
}

void Dataset::startPending()
{
    pending_.assign(static_cast<size_t>(fieldCount()), std::nullopt);
    modified_ = false;
    beginPending(state_ == State::Insert || !hasCurrent());
}

void Dataset::edit()
{
    requireOpen();
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (!canModify())
        throw EngineError(QStringLiteral("%1 cannot be modified").arg(name_));
    if (!hasCurrent()) {
        append();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    state_ = State::Edit;
    startPending();
}

void Dataset::append()
{
    insert();
}

void Dataset::insert()
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    requireOpen();
    if (!canModify())
        throw EngineError(QStringLiteral("%1 cannot be modified").arg(name_));
    if (beforeInsert)
        beforeInsert(*this);
    state_ = State::Insert;
    startPending();
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            state_ = State::Browse;
            pending_.clear();
            throw;
        }
    }
    modified_ = false;
    notifyScroll();
}

void Dataset::post()
{
    requireOpen();
    if (state_ == State::Browse)
        return;
    if (beforePost)
        beforePost(*this);
    doPost(state_ == State::Insert, pending_);
    state_ = State::Browse;
    pending_.clear();
    modified_ = false;
    eof_ = bof_ = false;
    if (afterPost)
        afterPost(*this);
    notifyScroll();
}

void Dataset::cancel()
{
    requireOpen();
    if (state_ == State::Browse)
        return;
    if (beforeCancel)
        beforeCancel(*this);
    state_ = State::Browse;
    pending_.clear();
    modified_ = false;
    if (!hasCurrent())
        eof_ = bof_ = !fetchFirst();
    notifyScroll();
}

void Dataset::remove()
{
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (state_ == State::Edit)
        cancel();
    if (!hasCurrent())
        throw EngineError(QStringLiteral("%1: there is no record to delete").arg(name_));
    if (!canModify())
        throw EngineError(QStringLiteral("%1 cannot be modified").arg(name_));
    if (beforeDelete)
        beforeDelete(*this);
    doDelete();
    // the cursor moves to the following record, or the one before at the end
    if (!fetchNext()) {
        eof_ = true;
        if (!fetchPrior()) {
            bof_ = true;
            dropCurrent();
        } else
            eof_ = false;
    }
    if (afterDelete)
        afterDelete(*this);
    notifyScroll();
}

void Dataset::appendRecord(const std::vector<Value>& values)
{
    append();
    try {
        for (size_t i = 0; i < values.size() && i < static_cast<size_t>(fieldCount()); ++i)
            setValue(static_cast<int>(i), values[i]);
        post();
    } catch (...) {
        if (state_ == State::Insert)
            cancel();
        throw;
    }
}

Bookmark Dataset::bookmark() const
{
    requireOpen();
    return hasCurrent() ? Bookmark{currentPosition()} : Bookmark{};
}

void Dataset::gotoBookmark(const Bookmark& mark)
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    requireOpen();
    if (!mark.isValid() || !fetchPosition(mark.position))
        throw EngineError(QStringLiteral("%1: the bookmarked record no longer exists").arg(name_));
    eof_ = bof_ = false;
    notifyScroll();
}

std::vector<Bookmark> Dataset::recordMarks()
{
    requireOpen();
    const std::int64_t start = hasCurrent() ? currentPosition() : -1;
    std::vector<Bookmark> marks;
    for (bool found = fetchFirst(); found; found = fetchNext())
        marks.push_back(Bookmark{currentPosition()});
    restorePosition(start);
    return marks;
}

std::vector<Value> Dataset::peekRecord(const Bookmark& mark)
{
    requireOpen();
    std::vector<Value> values;
    if (!mark.isValid())
        return values;
    const std::int64_t start = hasCurrent() ? currentPosition() : -1;
    if (start == mark.position || fetchPosition(mark.position)) {
        values.reserve(static_cast<size_t>(fieldCount()));
        for (int i = 0; i < fieldCount(); ++i)
            values.push_back(currentValue(i));
    }
    if (start != mark.position)
        restorePosition(start);
    return values;
}

void Dataset::restorePosition(std::int64_t position)
{
    if (position < 0 || !fetchPosition(position))
        dropCurrent();
}

bool Dataset::locate(const QString& fields, const std::vector<Value>& values, LocateOptions options)
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    requireOpen();
    std::vector<int> indexes;
    for (const QString& name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = fieldIndex(name.trimmed());
        if (index < 0)
            throw EngineError(QStringLiteral("%1: there is no field %2").arg(name_, name.trimmed()));
        indexes.push_back(index);
    }
    if (indexes.empty() || indexes.size() != values.size())
        throw EngineError(QStringLiteral("%1: locate needs one value for each field of \"%2\"").arg(name_, fields));

    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto equal = [&](const FieldDef& def, const Value& have, const Value& want) {
        if (want.isNull())
            return have.isNull() || (def.type == 'C' && have.toString().isEmpty());
        if (have.isNull())
            return def.type == 'C' && want.toString().trimmed().isEmpty();
        switch (def.type) {
        case 'C':
        case 'M': {
            QString a = have.toString();
            QString b = want.toString();
            while (b.endsWith(QLatin1Char(' ')))
                b.chop(1);
            if (options.partialKey)
                return a.startsWith(b, cs);
            return a.compare(b, cs) == 0;
        }
        case 'N':
        case 'F':
            return have.toDouble() == want.toDouble();
        case 'D':
            return have.toDate() == want.toDate();
        case 'L':
            return have.toBool() == want.toBool();
        }
        return false;
    };
    const FieldList& defs = fieldDefs();
    auto matches = [&] {
        for (size_t k = 0; k < indexes.size(); ++k) {
            const int index = indexes[k];
            if (!equal(defs[static_cast<size_t>(index)], currentValue(index), values[k]))
                return false;
        }
        return true;
    };

    const std::int64_t start = hasCurrent() ? currentPosition() : -1;
    // the first rows walked; a longer search as the dataset can do it fastest
    constexpr int kWalkedFirst = 1024;
    int walked = 0;
    bool found = fetchFirst();
    for (; found; found = fetchNext()) {
        if (matches()) {
            eof_ = bof_ = false;
            notifyScroll();
            return true;
        }
        if (++walked == kWalkedFirst)
            break;
    }
    if (found) {
        const auto position = findPosition(indexes, [&](const std::vector<Value>& have) {
            for (size_t k = 0; k < indexes.size(); ++k)
                if (!equal(defs[static_cast<size_t>(indexes[k])], have[k], values[k]))
                    return false;
            return true;
        });
        if (position && *position >= 0 && fetchPosition(*position)) {
            eof_ = bof_ = false;
            notifyScroll();
            return true;
        }
        for (found = !position && fetchNext(); found; found = fetchNext()) {
            if (matches()) {
                eof_ = bof_ = false;
                notifyScroll();
                return true;
            }
        }
    }
    if (start < 0 || !fetchPosition(start)) {
        const bool any = fetchFirst();
        eof_ = bof_ = !any;
    }
    return false;
}

void Dataset::doPost(bool, const std::vector<std::optional<Value>>&)
{
    throw EngineError(QStringLiteral("%1 cannot be modified").arg(name_));
}

void Dataset::doDelete()
{
    throw EngineError(QStringLiteral("%1 cannot be modified").arg(name_));
}

Value Dataset::newRecordValue(int) const
{
    return {};
}

void Dataset::checkValue(int, const Value&) const {}

void Dataset::beginPending(bool) {}

void Dataset::attach(DataSource* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void Dataset::detach(DataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Dataset::notifyScroll()
{
    if (afterScroll && state_ == State::Browse)
        afterScroll(*this);
    for (DataSource* source : std::vector<DataSource*>(sources_))
        if (source->onDataChange)
            source->onDataChange(*source, -1);
}

void Dataset::notifyFieldChange(int index)
{
    if (sources_.empty())
        return;
    for (DataSource* source : std::vector<DataSource*>(sources_))
        if (source->onDataChange)
            source->onDataChange(*source, index);
}

// ---- DataSource

DataSource::DataSource(QString name, Dataset* dataset) : name_(std::move(name))
{
    setDataset(dataset);
}

DataSource::~DataSource()
{
    if (dataset_)
        dataset_->detach(this);
}

void DataSource::setDataset(Dataset* dataset)
{
    if (dataset_)
        dataset_->detach(this);
    dataset_ = dataset;
    if (dataset_)
        dataset_->attach(this);
}

void DataSource::setFieldValue(int index, const Value& v)
{
    if (!dataset_)
        throw EngineError(QStringLiteral("%1 has no dataset").arg(name_));
    if (dataset_->state() == Dataset::State::Browse) {
        if (!autoEdit)
            throw EngineError(QStringLiteral("%1: the record is not in edit mode").arg(dataset_->name()));
        dataset_->edit();
    }
    dataset_->setValue(index, v);
}

} // namespace kyo::engine
