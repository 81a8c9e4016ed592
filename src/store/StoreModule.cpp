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

StoreModule::StoreModule(app::AppState& app, platform::Dialogs& dialogs, StatusCallback status)
    : app_(app), dialogs_(dialogs), dm1_(std::make_unique<TDM1>(app, dialogs, std::move(status))),
      session_(std::make_unique<ProjectSession>(app, *dm1_, dialogs)),
      picker_(std::make_unique<ProjectPicker>(app, *session_, dialogs)), dm2_(std::make_unique<TDM2>())
{
}

StoreModule::~StoreModule() = default;

namespace {

int printQueueCount(const app::AppState& app, const ProjectSession& session)
{
    if (!session.isOpen())
        return 0;
    try {
        engine::Table queue;
        queue.setFolder(app.projectFolder);
        queue.setFileName(projectFileName(ProjectFile::PrintQueue));
        queue.open();
        return queue.recordCount();
    } catch (const engine::EngineError&) {
        return 0;  // the queue cannot be read now: nothing to print from it
    }
}

void projectListCommand(StoreModule& store, TFrmPrj* projectWindow, app::ShellHooks& hooks, app::ProjectListMode listMode)
{
    if (ProjectList::read(store.app().settingsFile).size() == 0) {
        store.dialogs().error(kyo::tr("No projects defined"));
        return;
    }
    if (!projectWindow)
        return;
    const auto mode = listMode == app::ProjectListMode::Delete ? ProjectPicker::Delete : ProjectPicker::Open;
    if (projectWindow->run(mode)) {
        store.session().OpenProject();
    } else if (projectWindow->newProjectRequested() && hooks.newProject) {
        if (hooks.newProject())
            store.session().OpenProject();
    }
}

} // namespace

std::unique_ptr<platform::OwnedWindow<TFrmPrj>> installStore(const StoreContext& context, const app::ShellPlace& shell)
{
    auto window = std::make_unique<platform::OwnedWindow<TFrmPrj>>(new TFrmPrj(context.store.picker(), shell.mainWindow));
    StoreModule& store = context.store;
    app::CurrencyService& currencies = context.currencies;
    const std::function<void()> updateMenus = context.updateMenus;
    app::ShellHooks& hooks = shell.hooks;
    store.session().hooks.updateMainWindow = updateMenus;

    hooks.projectState = [&store, &currencies] {
        const ProjectSession& session = store.session();
        const TDM1& dm = store.dm();
        app::ProjectState s;
        s.projectOpen = session.isOpen();
        s.projectName = store.app().projectName;
        s.userLevel = store.app().userLevel;
        s.seriesInUse = dm.state.seriesInUse;
        s.periodClosed = session.header.closed;
        s.currencyCount = currencies.CurCount();
        s.printQueueCount = printQueueCount(store.app(), session);
        return s;
    };
    hooks.seriesName = [&store](int series) {
        if (series < 0 || series >= kSeriesCount)
            return QString();
        return store.dm().state.seriesName[static_cast<size_t>(series)].trimmed();
    };
    hooks.openProject = [&store] { store.session().OpenProject(); };
    hooks.closeProject = [&store] { store.session().CloseProject(); };
    hooks.writeHeader = [&store] { store.session().WriteHeader(); };
    const QPointer<TFrmPrj> projectWindow(window->get());
    hooks.projectList = [&store, projectWindow, &hooks, updateMenus](app::ProjectListMode mode) {
        projectListCommand(store, projectWindow.data(), hooks, mode);
        if (updateMenus)
            updateMenus();
    };
    return window;
}

} // namespace kyo::store
