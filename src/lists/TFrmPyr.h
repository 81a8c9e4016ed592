#pragma once

#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>

#include "lists/PayerList.h"

#include <QChar>
#include <QDialog>
#include <memory>

class QAction;
class QMenu;

namespace kyo::app
{
struct ShellHooks;
}
namespace kyo::platform
{
class DbGrid;
class Dialogs;
class TableModel;
} // namespace kyo::platform
namespace kyo::store
{
class TDM1;
}

namespace kyo::lists
{

// The list window for payers/payees (list "P") or descriptions ("D"): one
// grid over TblPyr and a popup menu. Thin: the rules live in PayerList.
class TFrmPyr : public QDialog
{
    Q_OBJECT
public:
    TFrmPyr(store::TDM1& dm, platform::Dialogs& dialogs, QWidget* mainWindow = nullptr);
    ~TFrmPyr() override;

    // Shows the list modally; when it closes the table is rewritten in list
    // order. Returns at once, with an error shown, when the table cannot be
    // opened.
    void showList(QChar list);

    PayerList& payerList() { return list_; }
    platform::DbGrid* grid() const { return DbgPyr; }
    platform::TableModel* model() const { return model_; }

    // The popup menu's commands.
    void newEntry();
    void deleteEntry();

    void retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void wheelTurned(int delta);
    void popup(const QPoint& globalPosition);

    PayerList list_;
    platform::Dialogs& dialogs_;
    QWidget* mainWindow_;
    platform::TableModel* model_;
    platform::DbGrid* DbgPyr;
    QMenu* PopPyr;
    QAction* PopNew;
    QAction* PopDel;
    QAction* PopClo;
    int wheelRest_ = 0;
    int languageListener_ = 0;
};

// What the lists need of the program.
struct ListsContext {
    store::TDM1& dm;
    platform::Dialogs& dialogs;
};
// Makes the list window and fills the main window's hooks for Setup >
// Payer/Payee's and Descriptions. The window is a child of the main window;
// the data module must outlive it.
std::unique_ptr<platform::OwnedWindow<TFrmPyr>> installLists(const ListsContext& context, const app::ShellPlace& shell);

} // namespace kyo::lists
