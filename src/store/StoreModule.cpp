#include "store/StoreModule.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
#include "store/ProjectFiles.h"
#include "store/ProjectList.h"
#include "store/TFrmPrj.h"

namespace kyo::store {

StoreModule::StoreModule(app::AppState& app, platform::Dialogs& dialogs)
    : app_(app), dialogs_(dialogs), dm1_(std::make_unique<TDM1>(app, dialogs)),
      session_(std::make_unique<ProjectSession>(app, *dm1_, dialogs)),
      picker_(std::make_unique<ProjectPicker>(app, *session_, dialogs))
{
}

StoreModule::~StoreModule()
{
    if (projectWindow_ && !projectWindow_->parent())
        delete projectWindow_.data();
}

void StoreModule::createWindows(QWidget* parent)
{
    projectWindow_ = new TFrmPrj(*picker_, parent);
}

void StoreModule::createLastModule()
{
    dm2_ = std::make_unique<TDM2>();
}

int StoreModule::printQueueCount()
{
    if (!session_->isOpen())
        return 0;
    try {
        engine::Table queue;
        queue.setFolder(app_.projectFolder);
        queue.setFileName(projectFileName(ProjectFile::PrintQueue));
        queue.open();
        return queue.recordCount();
    } catch (const engine::EngineError&) {
        return 0;  // the queue cannot be read now: nothing to print from it
    }
}

void StoreModule::install(app::ShellHooks& hooks, std::function<void()> updateMenus, StatusCallback status)
{
    dm1_->status = status;
    session_->hooks.updateMainWindow = updateMenus;

    hooks.projectState = [this] {
        app::ProjectState s;
        s.projectOpen = session_->isOpen();
        s.projectName = app_.projectName;
        s.userLevel = app_.userLevel;
        s.seriesInUse = dm1_->state.seriesInUse;
        s.periodClosed = session_->header.closed;
        s.currencyCount = currencyCount ? currencyCount() : 0;
        s.printQueueCount = printQueueCount();
        return s;
    };
    hooks.seriesName = [this](int series) {
        if (series < 0 || series >= kSeriesCount)
            return QString();
        return dm1_->state.seriesName[static_cast<size_t>(series)].trimmed();
    };
    hooks.openProject = [this] { session_->OpenProject(); };
    hooks.closeProject = [this] { session_->CloseProject(); };
    hooks.writeHeader = [this] { session_->WriteHeader(); };
    hooks.projectList = [this, &hooks, updateMenus](app::ProjectListMode mode) {
        projectListCommand(hooks, mode);
        if (updateMenus)
            updateMenus();
    };
}

void StoreModule::projectListCommand(app::ShellHooks& hooks, app::ProjectListMode listMode)
{
    if (ProjectList::read(app_.settingsFile).size() == 0) {
        dialogs_.error(kyo::tr("No projects defined"));
        return;
    }
    if (!projectWindow_)
        return;
    const auto mode = listMode == app::ProjectListMode::Delete ? ProjectPicker::Delete : ProjectPicker::Open;
    if (projectWindow_->run(mode)) {
        session_->OpenProject();
    } else if (projectWindow_->newProjectRequested() && hooks.newProject) {
        if (hooks.newProject())
            session_->OpenProject();
    }
}

} // namespace kyo::store
