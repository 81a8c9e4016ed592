#pragma once

class QWidget;

namespace kyo::app
{

struct ShellHooks;

// Where a subsystem takes its place in the running program: the main
// window's hooks its install function fills, and the main window its windows
// stand beside (their parent). Every install function takes the services of
// its subsystem and one of these:
//     std::unique_ptr<Owner> installX(const XContext& context, const ShellPlace& shell);
struct ShellPlace {
    ShellHooks& hooks;
    QWidget* mainWindow;
};

} // namespace kyo::app
