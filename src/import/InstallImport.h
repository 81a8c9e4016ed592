#pragma once

#include "core/ShellPlace.h"
#include "import/ImportSession.h"
#include "platform/OwnedWindow.h"

#include <memory>

namespace kyo::import
{

class TFrmImp;

// The import's objects, alive as long as the program: the logic, then the
// window made over it (the last member, so it goes first).
class ImportSubsystem
{
public:
    ImportSubsystem(const ImportContext& context, QWidget* mainWindow);
    ~ImportSubsystem();
    ImportSession& session() { return session_; }
    TFrmImp& window();

private:
    ImportSession session_;
    platform::OwnedWindow<TFrmImp> window_;
};

// Makes the import window, fills ShellHooks::importWindow (Period > Import
// and Export) and registers the recovery of an interrupted import on the
// session. Keep the result for the program's life.
std::unique_ptr<ImportSubsystem> installImport(const ImportContext& context, const app::ShellPlace& shell);

} // namespace kyo::import
