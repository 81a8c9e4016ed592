#pragma once

#include "FieldDef.h"
#include "Value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kyo::engine {

class Dataset;
class DataSource;

// A handle on one field of the current record of a dataset, read and written
// as text, integer, float, date or logical.
class Field {
public:
    Field(Dataset* dataset, int index) : dataset_(dataset), index_(index) {}

    int index() const { return index_; }
    const FieldDef& def() const;
    const QString& name() const { return def().name; }

    Value value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().toString(); }
    std::int64_t asInteger() const { return value().toInt(); }
    double asFloat() const { return value().toDouble(); }
    QDate asDate() const { return value().toDate(); }
    bool asBoolean() const { return value().toBool(); }

    void setValue(const Value& v) const;
    void setString(const QString& v) const { setValue(Value(v)); }
    void setInteger(std::int64_t v) const { setValue(Value(v)); }
    void setFloat(double v) const { setValue(Value(v)); }
    void setDate(QDate v) const { setValue(Value(v)); }
    void setBoolean(bool v) const { setValue(Value(v)); }
    void clear() const { setValue(Value()); }

private:
    Dataset* dataset_;
    int index_;
};

struct Bookmark {
    std::int64_t position = -1;
    bool isValid() const { return position >= 0; }
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text value matches the beginning of the field
};

// The common ground of tables and queries: a cursor over records with the
// record events of a classic desktop database toolkit. Subclasses provide
// the rows; this class keeps the state (browse, edit, insert), the pending
// values of an edit and the events.
//
// A callback that throws Abort cancels the operation it guards silently.
// No member assumes a thread: a worker may use a dataset while the thread
// that made it waits.
class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(Dataset&)>;

    explicit Dataset(QString name = {});
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const QString& name() const { return name_; }

    void open();
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    virtual int recordCount() = 0;
    // 1-based number of the current record among those the dataset shows,
    // 0 when unknown or none.
    virtual int recordNumber() { return 0; }

    int fieldCount() const { return static_cast<int>(fieldDefs().size()); }
    virtual const FieldList& fieldDefs() const = 0;
    int fieldIndex(QStringView name) const;  // -1 when there is none
    Field field(int index);
    Field field(QStringView name);  // EngineError when there is none
    Field operator[](QStringView name) { return field(name); }

    Value value(int index) const;
    void setValue(int index, const Value& v);

    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void remove();
    void appendRecord(const std::vector<Value>& values);
    bool isModified() const { return modified_; }
    virtual bool canModify() const { return false; }

    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& mark);

    // For grids: the bookmarks of every record the dataset shows, in order,
    // and the stored values of one of them, read without moving the cursor
    // and without any event. peekRecord is empty when the record is gone.
    std::vector<Bookmark> recordMarks();
    std::vector<Value> peekRecord(const Bookmark& mark);

    // Moves to the first record whose listed fields ("AccSer;AccCod") equal
    // the values; stays put and returns false when none does.
    bool locate(const QString& fields, const std::vector<Value>& values, LocateOptions options = {});

    Event beforeEdit, beforeInsert, onNewRecord, beforePost, afterPost, beforeCancel, beforeDelete, afterDelete,
        afterScroll, afterOpen, beforeClose;

    // Data sources bound to this dataset hear of field changes and scrolls.
    void attach(DataSource* source);
    void detach(DataSource* source);

protected:
    // The rows, as a subclass keeps them. fetch* move the subclass's cursor
    // and return false, leaving it where it was, when there is no such row.
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual bool fetchFirst() = 0;
    virtual bool fetchLast() = 0;
    virtual bool fetchNext() = 0;
    virtual bool fetchPrior() = 0;
    virtual bool hasCurrent() const = 0;
    virtual Value currentValue(int index) const = 0;
    virtual std::int64_t currentPosition() const = 0;
    virtual bool fetchPosition(std::int64_t position) = 0;
    // Leaves the cursor on no record (the last record was deleted).
    virtual void dropCurrent() {}
    // The first position whose values of the fields the test accepts, found
    // faster than by moving through the rows: -1 for none, nullopt where
    // only the walk can tell.
    virtual std::optional<std::int64_t> findPosition(
        const std::vector<int>&, const std::function<bool(const std::vector<Value>&)>&)
    {
        return std::nullopt;
    }
    // Writes: pending holds a value for each field the edit set.
    virtual void doPost(bool inserting, const std::vector<std::optional<Value>>& pending);
    virtual void doDelete();
    // Values of a new record before anything is set (blanks: null).
    virtual Value newRecordValue(int index) const;
    virtual void checkValue(int index, const Value& v) const;
    // An edit or insert starts: the subclass may prepare its record buffer.
    virtual void beginPending(bool inserting);

    void notifyScroll();
    void notifyFieldChange(int index);
    void setEdges(bool atBof, bool atEof) { bof_ = atBof; eof_ = atEof; }
    void resetCursor();

private:
    void requireOpen() const;
    void requireBrowse(const char* operation);
    void startPending();
    void restorePosition(std::int64_t position);
    template <typename Move> void move(Move m, bool forward);

    QString name_;
    State state_ = State::Inactive;
    bool eof_ = true;
    bool bof_ = true;
    bool modified_ = false;
    std::vector<std::optional<Value>> pending_;
    std::vector<DataSource*> sources_;
};

// Binds a dataset to grids and edit controls; the Qt model over it lives in
// the user-interface layer. onDataChange hears every field change (index)
// and every scroll (-1).
class DataSource {
public:
    explicit DataSource(QString name = {}, Dataset* dataset = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const QString& name() const { return name_; }
    Dataset* dataset() const { return dataset_; }
    void setDataset(Dataset* dataset);
    bool autoEdit = true;  // an edit through the source puts the dataset in edit state
    std::function<void(DataSource&, int fieldIndex)> onDataChange;

    // An edit made through a control bound to the source.
    void setFieldValue(int index, const Value& v);

private:
    friend class Dataset;
    QString name_;
    Dataset* dataset_ = nullptr;
};

} // namespace kyo::engine
