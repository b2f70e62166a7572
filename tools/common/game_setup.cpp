// The headless set-up of the game (see game_setup.h).
#include "tools/common/game_setup.h"

#include "core/app_config.h"
#include "core/interface_mng.h"
#include "game/entry.h"
#include "platform/path.h"
#include "scenario/sc_scenario.h"
#include "tools/common/tool_modules.h"

KestGameSetup::KestGameSetup(const std::string& folder, AppMaker make) : folder_(folder), make_(std::move(make)) {}

bool KestGameSetup::Prepare(std::string& error) {
    kp::SetGameDir(folder_);
    mng_ = std::make_unique<KestInterfaceMng>();
    app_ = ref_ptr<AppClass>(make_ ? make_() : new AppClass());
    if (app_.get() == nullptr) {
        error = "no application";
        return false;
    }
    KestAppConfig config;
    config.windowClass = AVG_WINDOW_CLASS;
    config.title = AVG_WINDOW_TITLE;
    config.confirmClose = true;
    app_->SetAppConfig(&config, nullptr);
    app_->LoadSettings(AVG_CONFIG_FILE);
    // As the tools' own applications do: a folder whose settings name no module folder (a
    // project being written, a test's folder) keeps its modules in module/.
    if (app_->GetAppConfig().moduleFolder.empty()) {
        config = app_->GetAppConfig();
        config.moduleFolder = KestAppConfig().moduleFolder;
        app_->SetAppConfig(&config, nullptr);
    }
    if (!KestFindToolModules(app_.get(), error)) return false;
    KestRegisterScenarioFactory();
    return true;
}

bool KestGameSetup::StartEngine(std::string& error) {
    if (!Prepare(error)) return false;
    KestRegisterCurrentApp(app_.get());
    app_->Init();
    engineStarted_ = true;
    return true;
}

bool KestGameSetup::Start(std::string& error) {
    if (!StartEngine(error)) return false;
    initResult_ = app_->InitGame();
    return true;
}

KestGameSetup::~KestGameSetup() {
    if (AppClass* app = app_.get(); app != nullptr && engineStarted_) {
        app->StopPlayer();
        app->Term();
    }
    KestRegisterCurrentApp(nullptr);
    app_.release();
    mng_.reset();
    kp::SetGameDir("");
}
