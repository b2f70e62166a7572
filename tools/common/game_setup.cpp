// The headless set-up of the game (see game_setup.h).
#include "tools/common/game_setup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app_config.h"
#include "core/interface_mng.h"
#include "game/entry.h"
#include "platform/own_temp_folder.h"
#include "platform/path.h"
#include "scenario/sc_scenario.h"
#include "tools/common/tool_modules.h"

namespace {

KestGameSetup::Saves g_defaultSaves = KestGameSetup::Saves::kFolder;

// What the game writes as saves and global data, by the first segment of its names.
const std::vector<std::string> kSaveNames = {"save", "savestream", "game.ini"};

constexpr char kSavesCopyPrefix[] = "kesttool-saves-";

}  // namespace

void KestGameSetup::SetDefaultSaves(Saves saves) { g_defaultSaves = saves; }

KestGameSetup::KestGameSetup(const std::string& folder, AppMaker make)
    : folder_(folder), saves_(g_defaultSaves), make_(std::move(make)) {}

// Makes the temporary folder (its name carries the process id, so that the copy of a run killed
// outright is swept by the next; a fatal end and an interrupt remove it, see
// platform/own_temp_folder.h) and copies into it the folder's "game.ini" and the regular files
// of its save folders (found as the game finds them, ASCII case ignored). Links are neither
// followed nor copied, so nothing from outside the game folder lands in the copy.
bool KestGameSetup::CopySaves(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string why;
    copy_ = kp::MakeOwnTempFolder(kSavesCopyPrefix, why);
    if (copy_.empty()) {
        error = "cannot make a temporary folder for a copy of the saves (" + why + ")";
        return false;
    }
    for (const std::string& name : kSaveNames) {
        std::string host;
        if (!kp::MapPath(name, host)) continue;
        const fs::path from(host);
        const fs::path to = fs::path(copy_) / from.filename();
        const fs::file_status status = fs::symlink_status(from, ec);
        if (status.type() == fs::file_type::not_found) {
            ec.clear();
            continue;
        }
        if (fs::is_regular_file(status)) {
            fs::copy_file(from, to, ec);
        } else if (fs::is_directory(status) && fs::create_directory(to, ec)) {
            for (fs::directory_iterator entry(from, ec), end; !ec && entry != end; entry.increment(ec)) {
                if (entry->is_symlink(ec) || !entry->is_regular_file(ec)) continue;
                if (!fs::copy_file(entry->path(), to / entry->path().filename(), ec)) break;
            }
        }
        if (ec) {
            error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
            return false;
        }
    }
    kp::SetSavesShadow(copy_, kSaveNames);
    return true;
}

bool KestGameSetup::Prepare(std::string& error) {
    kp::SetGameDir(folder_);
    if (saves_ == Saves::kCopy && !CopySaves(error)) return false;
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
    kp::SetSavesShadow("", {});
    kp::RemoveOwnTempFolder(copy_);
    kp::SetGameDir("");
}
