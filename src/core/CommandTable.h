#pragma once

#include "core/MenuRules.h"
#include "core/HelpContexts.h"

#include <QString>
#include <span>

namespace kyo::app {

// One entry of the main window's menu, in menu order. Menus (top-level and
// submenus) are entries too; their items name them as parent. Texts are
// catalog keys (marked with N_), translated with kyo::tr when shown.
struct Command {
    const char* name;        // objectName, e.g. "MnPrjNew"
    const char* parent;      // "" for a top-level menu, else the name of its menu
    const char* caption;     // with its access key, e.g. "&New..."
    const char* shortcut;    // a QKeySequence text such as "F1", or ""
    int tag;                 // the number the shared handlers read; 0 for none
    int helpContext;         // 0: the main window's
    MenuRule rule;
    bool isMenu;             // a menu or submenu rather than an item
    bool separatorBefore;    // a separator line precedes it in its menu
    const char* hint;        // status-bar hint, or ""
};

// The whole menu of the main window.
std::span<const Command> commandTable();
// The entry of that name, or nullptr.
const Command* findCommand(const QString& name);

inline constexpr int kMainWindowHelpContext = help::kMainWindow;

} // namespace kyo::app
