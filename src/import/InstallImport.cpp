#include "import/InstallImport.h"

#include "core/CommandRouter.h"
#include "import/TFrmImp.h"
#include "store/ProjectSession.h"

namespace kyo::import
{

ImportSubsystem::ImportSubsystem(const ImportContext& context, QWidget* mainWindow)
    : session_(context)
    , window_(new TFrmImp(session_, context.dialogs, mainWindow))
{
}

ImportSubsystem::~ImportSubsystem() = default;

TFrmImp& ImportSubsystem::window()
{
    return *window_;
}

std::unique_ptr<ImportSubsystem> installImport(const ImportContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<ImportSubsystem>(context, shell.mainWindow);
    ImportSubsystem* s = subsystem.get();
    shell.hooks.importWindow = [s] { s->window().showImport(); };
    registerImportRecovery(context.session.recovery);
    return subsystem;
}

} // namespace kyo::import
