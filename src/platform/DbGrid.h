#pragma once

#include "platform/TableModel.h"

#include <QStyledItemDelegate>
#include <QTableView>

namespace kyo::platform
{

class Dialogs;

// A grid bound to a TableModel, behaving as users of grid editors expect:
// typing starts editing the cell; Enter confirms the cell and moves to the
// next editable column, and on the last one saves the record and moves to
// the first editable column of the next record; Escape drops the cell's
// change, and a second Escape the record's; Insert adds a record and
// Ctrl+Delete deletes the current one. Pick-list columns edit in a list
// that also takes typing, mask columns in a line limited and upper-cased as
// the mask says. The current row follows the dataset's cursor and moving it
// moves the cursor. Engine failures are shown as error boxes when dialogs
// are set.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    void setTableModel(TableModel* model);
    TableModel* tableModel() const { return model_; }
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    // The column of the cell cursor (-1 when none).
    int currentColumn() const;
    // Moves the cell cursor to the column on the current row.
    void focusColumn(int col);
    // Column widths from the columns' widths, or from the fields' widths.
    void fitColumns();

    // Enter after a cell was confirmed (also used by the editor).
    void advanceAfterEnter(int fromColumn);
    // Set when the model refused the value last committed (the editor then
    // stays open on its cell for the user to mend).
    bool commitRefused() const { return commitRefused_; }
    void clearCommitRefused() { commitRefused_ = false; }

signals:
    // A click on the title of a column.
    void titleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void followModelRow(int row);
    void currentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    int nextEditableColumn(int after) const;

    TableModel* model_ = nullptr;
    Dialogs* dialogs_ = nullptr;
    bool syncing_ = false;
    bool commitRefused_ = false;
};

// The editors of a DbGrid's cells.
class DbGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit DbGridDelegate(DbGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    DbGrid* grid_;
};

} // namespace kyo::platform
