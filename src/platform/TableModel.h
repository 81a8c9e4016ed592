#pragma once

#include "engine/Dataset.h"
#include "core/NumberFormat.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kyo::platform
{

// One choice of a column's pick list: the text the list shows and the value
// stored in the field ("I - Income" stores "I").
struct PickItem {
    QString text;
    QString value;
};

// How one column of a grid shows and edits a field of the dataset.
struct GridColumn {
    QString field; // the field's name in the dataset
    QString title; // the column title, already translated
    // Numbers: a picture of '#', '0', ',' and '.' ("#,##0.00", "0.########");
    // dates: a QDate pattern ("dd-MMM"). Empty: the field's own text.
    QString displayFormat;
    QString editFormat; // the same, for the text an editor starts with
    // Classic edit mask: ">" upper-cases letters; the count of the other
    // mask characters (L, A, C, 9, 0, #) limits the length ("_" and ";..."
    // tails are ignored). Empty: no mask.
    QString editMask;
    std::vector<PickItem> pickList; // non-empty: the editor is a list of these
    bool readOnly = false;
    int alignment = 0; // Qt::Alignment; 0: numbers right, text left
    int width = 0; // pixels; 0: from the field's width
};

// The Qt model over a table object: one row per record the dataset shows,
// in its order, one column per GridColumn. Built once for every grid of KYO.
//
// Reading never moves the dataset's cursor: rows are read through
// Dataset::recordMarks/peekRecord, so no record event or scroll fires while
// a grid paints. The current record is the dataset's: a scroll of the
// dataset moves currentRow(), and setCurrentRow() moves the dataset (which
// posts a pending edit, as grids do). The row of a record being inserted is
// shown after the last stored record until it is posted or cancelled.
//
// Edits go through the data source (DataSource::setFieldValue), so the
// record events and the source's onDataChange (the record rules) run exactly
// as they would for any other control; the model hears the outcome through
// a data source of its own on the same dataset. An Abort thrown by a rule
// is silent; an EngineError is reported through operationFailed.
//
// After a structural change the model does not see (a filter set, the table
// emptied or appended to, the dataset reopened on another file) call
// reload(); a changed record count is also noticed on the next event-loop
// turn after any scroll.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Roles beyond Qt's own.
    enum Role {
        FieldValueRole = Qt::UserRole + 1, // the stored value as QVariant (null for a blank)
        PickListRole, // QStringList of the pick list's texts
        EditMaskRole, // the column's edit mask
        MaxLengthRole, // the longest text the column takes (0: any)
    };

    TableModel(engine::DataSource& source, std::vector<GridColumn> columns, QObject* parent = nullptr);
    ~TableModel() override;

    engine::DataSource& source() const { return source_; }
    engine::Dataset* dataset() const { return source_.dataset(); }
    const std::vector<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int col) const { return columns_.at(static_cast<size_t>(col)); }
    // The column of a field, -1 when no column shows it.
    int columnOfField(QStringView field) const;
    // The dataset's field index behind a column, -1 when the dataset is
    // closed or has no such field.
    int fieldIndexOf(int col) const;

    // Replaces the pick list, the read-only flag or the formats of a column
    // (the window sets them each time it is shown).
    void setPickList(int col, std::vector<PickItem> items);
    void setReadOnly(int col, bool readOnly);
    void setFormats(int col, const QString& displayFormat, const QString& editFormat);
    void setTitle(int col, const QString& title); // a new language
    // The column whose title is bold (the sort column), -1 for none.
    void setBoldColumn(int col);
    int boldColumn() const { return boldColumn_; }

    // Reads the rows again and follows the dataset's current record.
    void reload();
    // The row of the dataset's current record, -1 when there is none.
    int currentRow() const { return currentRow_; }
    // Moves the dataset to the record of row; false when that failed (an
    // edit that could not be posted; operationFailed told why unless a rule
    // aborted silently).
    bool setCurrentRow(int row);
    // True while the model changes its rows; a view that moves its cell
    // cursor then is following the change, not the user.
    bool changingRows() const { return changingRows_; }

    // Record operations through the grid. Each returns false when it failed
    // or a rule refused it.
    bool insertRecord();
    // A new record after the last, as Down on the last row begins one.
    bool appendRecord();
    // True when some column of the grid can be edited.
    bool editable() const;
    bool deleteCurrentRecord();
    bool postRecord();
    bool cancelRecord();

    // The text a cell shows (role Display) or an editor starts with (Edit).
    QString cellText(int row, int col, bool forEdit) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    // An engine failure while reading, editing or moving, with its message.
    void operationFailed(const QString& message);

private:
    struct Rows;

    void datasetChanged(int fieldIndex);
    void followCursor();
    void scheduleCountCheck();
    void checkCount();
    engine::Value valueAt(int row, int fieldIndex) const;
    bool isCurrentEditedRow(int row) const;
    bool guarded(const std::function<void()>& operation);

    engine::DataSource& source_;
    engine::DataSource listener_;
    std::vector<GridColumn> columns_;
    std::unique_ptr<Rows> rows_;
    int currentRow_ = -1;
    int boldColumn_ = -1;
    bool countCheckPending_ = false;
    int busy_ = 0; // operations under way through the model
    bool changingRows_ = false; // between a begin and an end of a row change
    bool reloadPending_ = false; // a reload asked for while busy
};

} // namespace kyo::platform
