#include "ProjectFixture.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "platform/DbGrid.h"
#include "platform/TableModel.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kyo;
using engine::FieldDef;
using engine::Value;
using platform::GridColumn;
using platform::TableModel;

namespace
{

// A small table of kinds, codes, names and amounts with a grid model on it.
struct ModelFixture {
    test::Folder folder;
    engine::Table table { QStringLiteral("TblTest") };
    engine::DataSource source { QStringLiteral("dsTest"), &table };
    std::unique_ptr<TableModel> model;
    int scrolls = 0;

    ModelFixture()
    {
        const engine::FieldList layout
            = { FieldDef::character(QStringLiteral("KIND"), 1), FieldDef::character(QStringLiteral("CODE"), 4),
                  FieldDef::character(QStringLiteral("NAME"), 10), FieldDef::numeric(QStringLiteral("AMOUNT"), 12, 2) };
        test::writeTable(folder.file(QStringLiteral("T.dbf")), layout,
            { { QStringLiteral("I"), QStringLiteral("A1"), QStringLiteral("Alpha"), 1234.5 },
                { QStringLiteral("E"), QStringLiteral("B2"), QStringLiteral("Beta"), Value() },
                { QStringLiteral("T"), QStringLiteral("C3"), QStringLiteral("Gamma"), -0.5 } });
        table.setFolder(folder.path());
        table.setFileName(QStringLiteral("T.dbf"));
        table.open();
        table.afterScroll = [this](engine::Dataset&) { ++scrolls; };

        std::vector<GridColumn> columns(4);
        columns[0].field = QStringLiteral("KIND");
        columns[0].title = QStringLiteral("Kind");
        columns[0].pickList = { { QStringLiteral("I - Income"), QStringLiteral("I") },
            { QStringLiteral("E - Expense"), QStringLiteral("E") } };
        columns[1].field = QStringLiteral("CODE");
        columns[1].title = QStringLiteral("Code");
        columns[1].editMask = QStringLiteral(">AA");
        columns[2].field = QStringLiteral("NAME");
        columns[2].title = QStringLiteral("Name");
        columns[2].readOnly = true;
        columns[3].field = QStringLiteral("AMOUNT");
        columns[3].title = QStringLiteral("Amount");
        columns[3].displayFormat = QStringLiteral("#,##0.00");
        columns[3].editFormat = QStringLiteral("#0.00");
        model = std::make_unique<TableModel>(source, std::move(columns));
    }

    QString cell(int row, int col, int role = Qt::DisplayRole) const
    {
        return model->data(model->index(row, col), role).toString();
    }
};

// The cell editor open now (closed ones linger hidden until deleted).
QLineEdit* openEditor(QWidget& grid)
{
    for (QLineEdit* editor : grid.findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

} // namespace

TEST(TableModel, ShowsTheRecordsWithTheirFormats)
{
    ModelFixture f;
    ASSERT_EQ(f.model->rowCount(), 3);
    ASSERT_EQ(f.model->columnCount(), 4);
    EXPECT_EQ(f.cell(0, 3), QStringLiteral("1,234.50"));
    EXPECT_EQ(f.cell(0, 3, Qt::EditRole), QStringLiteral("1234.50"));
    EXPECT_EQ(f.cell(1, 3), QString()); // a blank stays blank
    EXPECT_EQ(f.cell(2, 3), QStringLiteral("-0.50"));
    EXPECT_EQ(f.cell(2, 2), QStringLiteral("Gamma"));
    EXPECT_EQ(f.model->data(f.model->index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_FALSE(f.model->flags(f.model->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.model->flags(f.model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(f.model->data(f.model->index(0, 0), TableModel::PickListRole).toStringList(),
        (QStringList { QStringLiteral("I - Income"), QStringLiteral("E - Expense") }));
    EXPECT_EQ(f.model->data(f.model->index(0, 1), TableModel::MaxLengthRole).toInt(), 2);
    EXPECT_EQ(f.model->data(f.model->index(0, 2), TableModel::MaxLengthRole).toInt(), 10);

    f.model->setBoldColumn(2);
    EXPECT_TRUE(f.model->headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(f.model->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(f.model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Amount"));
}

TEST(TableModel, ReadingNeverMovesTheCursor)
{
    ModelFixture f;
    f.table.last();
    const int scrolls = f.scrolls;
    for (int r = 0; r < f.model->rowCount(); ++r)
        for (int c = 0; c < f.model->columnCount(); ++c)
            f.cell(r, c);
    EXPECT_EQ(f.scrolls, scrolls);
    EXPECT_EQ(f.table.value(1).toString(), QStringLiteral("C3"));
    EXPECT_EQ(f.model->currentRow(), 2);
}

TEST(TableModel, TheCurrentRowFollowsTheCursorBothWays)
{
    ModelFixture f;
    QSignalSpy moved(f.model.get(), &TableModel::currentRowChanged);
    EXPECT_EQ(f.model->currentRow(), 0);
    f.table.next();
    EXPECT_EQ(f.model->currentRow(), 1);
    ASSERT_TRUE(f.model->setCurrentRow(2));
    EXPECT_EQ(f.table.value(1).toString(), QStringLiteral("C3"));
    EXPECT_EQ(moved.count(), 2);

    // leaving a row posts its edit, as grids do
    ASSERT_TRUE(f.model->setData(f.model->index(2, 1), QStringLiteral("zz9")));
    EXPECT_EQ(f.table.state(), engine::Dataset::State::Edit);
    ASSERT_TRUE(f.model->setCurrentRow(0));
    EXPECT_EQ(f.table.state(), engine::Dataset::State::Browse);
    EXPECT_EQ(f.cell(2, 1), QStringLiteral("ZZ")); // upper-cased and cut by the mask
}

TEST(TableModel, EditsGoThroughTheDataSource)
{
    ModelFixture f;
    QList<int> changed;
    f.source.onDataChange = [&](engine::DataSource&, int field) {
        if (field >= 0)
            changed << field;
    };
    // a pick-list text stores its value
    ASSERT_TRUE(f.model->setData(f.model->index(1, 0), QStringLiteral("I - Income")));
    EXPECT_EQ(f.table.value(0).toString(), QStringLiteral("I"));
    // numbers as typed, with either decimal mark
    ASSERT_TRUE(f.model->setData(f.model->index(1, 3), QStringLiteral("12,5")));
    EXPECT_EQ(f.table.value(3).toDouble(), 12.5);
    EXPECT_EQ(f.cell(1, 3), QStringLiteral("12.50"));
    QSignalSpy failed(f.model.get(), &TableModel::operationFailed);
    EXPECT_FALSE(f.model->setData(f.model->index(1, 3), QStringLiteral("12x")));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(changed, (QList<int> { 0, 3 }));
    // a read-only column takes no edit
    EXPECT_FALSE(f.model->setData(f.model->index(1, 2), QStringLiteral("New")));
    f.model->postRecord();
    EXPECT_EQ(test::readTable(f.folder.file(QStringLiteral("T.dbf")))[1][3].toDouble(), 12.5);

    // a rule that aborts is silent
    f.source.onDataChange = [](engine::DataSource&, int field) {
        if (field == 1)
            throw engine::Abort();
    };
    EXPECT_FALSE(f.model->setData(f.model->index(0, 1), QStringLiteral("QQ")));
    EXPECT_EQ(failed.count(), 1);
}

// A typed value the column cannot hold is refused in the user's language.
TEST(TableModel, RefusesATypedValueInTheUsersLanguage)
{
    ModelFixture f;
    ASSERT_TRUE(translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QStringLiteral("DE")));
    QSignalSpy failed(f.model.get(), &TableModel::operationFailed);
    const bool taken = f.model->setData(f.model->index(1, 3), QStringLiteral(" 12x "));
    translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QStringLiteral("EN"));
    EXPECT_FALSE(taken);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("12x ist keine gültige Zahl"));
    EXPECT_TRUE(f.table.value(3).isNull());
}

TEST(TableModel, InsertCancelPostAndDelete)
{
    ModelFixture f;
    ASSERT_TRUE(f.model->insertRecord());
    EXPECT_EQ(f.model->rowCount(), 4);
    EXPECT_EQ(f.model->currentRow(), 3);
    EXPECT_EQ(f.cell(3, 1), QString());
    ASSERT_TRUE(f.model->cancelRecord());
    EXPECT_EQ(f.model->rowCount(), 3);

    ASSERT_TRUE(f.model->insertRecord());
    ASSERT_TRUE(f.model->setData(f.model->index(3, 1), QStringLiteral("d4")));
    EXPECT_EQ(f.cell(3, 1), QStringLiteral("D4"));
    ASSERT_TRUE(f.model->postRecord());
    EXPECT_EQ(f.model->rowCount(), 4);
    EXPECT_EQ(f.cell(3, 1), QStringLiteral("D4"));
    EXPECT_EQ(f.table.recordCount(), 4);

    ASSERT_TRUE(f.model->setCurrentRow(1));
    ASSERT_TRUE(f.model->deleteCurrentRecord());
    EXPECT_EQ(f.model->rowCount(), 3);
    EXPECT_EQ(f.cell(1, 1), QStringLiteral("C3"));
    EXPECT_EQ(f.model->currentRow(), 1);
    EXPECT_EQ(f.table.value(1).toString(), QStringLiteral("C3"));
}

TEST(TableModel, ReloadAfterTheTableWasRebuilt)
{
    ModelFixture f;
    f.table.close();
    EXPECT_EQ(f.model->rowCount(), 3); // not seen until told
    f.model->reload();
    EXPECT_EQ(f.model->rowCount(), 0);
    f.table.setFilter(QStringLiteral("KIND <> 'E'"));
    f.table.open();
    f.model->reload();
    EXPECT_EQ(f.model->rowCount(), 2);
    EXPECT_EQ(f.cell(1, 1), QStringLiteral("C3"));

    // a change of the record count is noticed on the next turn of the event loop
    f.table.setFilter({});
    QApplication::processEvents();
    EXPECT_EQ(f.model->rowCount(), 3);
}

TEST(DbGrid, EnterConfirmsAndMovesOnEscapeDropsTheRecordsEdit)
{
    ModelFixture f;
    platform::DbGrid grid;
    grid.setTableModel(f.model.get());
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    grid.focusColumn(1);
    ASSERT_EQ(grid.currentIndex().row(), 0);

    // typing starts the edit; Enter confirms and moves to the next editable column
    QTest::keyClicks(&grid, QStringLiteral("x"));
    auto* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("y"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.table.value(1).toString(), QStringLiteral("XY"));
    EXPECT_EQ(grid.currentColumn(), 3); // the read-only name is passed over

    // Enter on the last column saves the record and goes to the next one
    QTest::keyClick(&grid, Qt::Key_Return);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Enter);
    EXPECT_EQ(f.table.state(), engine::Dataset::State::Browse);
    EXPECT_EQ(f.model->currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 0);
    EXPECT_EQ(test::readTable(f.folder.file(QStringLiteral("T.dbf")))[0][3].toDouble(), 7.0);

    // Escape outside the editor drops the record's change
    ASSERT_TRUE(f.model->setData(f.model->index(1, 1), QStringLiteral("QQ")));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(f.table.state(), engine::Dataset::State::Browse);
    EXPECT_EQ(f.cell(1, 1), QStringLiteral("B2"));

    // Insert adds a record; moving the grid's cursor moves the table's
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(f.table.state(), engine::Dataset::State::Insert);
    QTest::keyClick(&grid, Qt::Key_Escape);
    grid.setCurrentIndex(f.model->index(2, 1));
    EXPECT_EQ(f.table.value(1).toString(), QStringLiteral("C3"));
}
