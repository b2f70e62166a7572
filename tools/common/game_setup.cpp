// The headless set-up of the game (see game_setup.h).
#include "tools/common/game_setup.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app_config.h"
#include "core/interface_mng.h"
#include "game/entry.h"
#include "platform/copy_file.h"
#include "platform/own_temp_folder.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_save_file.h"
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
// platform/own_temp_folder.h) and puts into it what the game reads of the folder's saves: its
// "game.ini" and the regular files of its save folders that the game reads (found as the game
// finds them, ASCII case ignored), each copied with its holes kept or linked (see SaveCopyKind).
// Links in the game folder are neither followed nor copied, so nothing from outside the game
// folder lands in the copy.
bool KestGameSetup::CopySaves(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string why;
    copy_ = kp::MakeOwnTempFolder(kSavesCopyPrefix, why);
    if (copy_.empty()) {
        error = "cannot make a temporary folder for a copy of the saves (" + why + ")";
        return false;
    }
    // One file into the copy; false with `error` set when it could not be put there.
    const auto put = [&](const fs::path& from, const fs::path& to, bool inSaveFolder) {
        const uintmax_t size = fs::file_size(from, ec);
        if (ec) {
            error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
            return false;
        }
        const SaveCopyKind kind = KestSaveCopyKind(from.filename().string(), size, inSaveFolder);
        if (kind == SaveCopyKind::kLeftOut) return true;
        if (kind == SaveCopyKind::kLinked) {
            fs::create_symlink(fs::absolute(from, ec), to, ec);
            if (!ec) return true;
            error = "cannot link " + to.string() + " to " + from.string() + ": " + ec.message();
            return false;
        }
        if (kp::CopyHostFileKeepingHoles(from.string(), to.string(), why)) return true;
        error = "cannot copy " + from.string() + " to " + to.string() + ": " + why;
        return false;
    };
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
            if (!put(from, to, false)) return false;
        } else if (fs::is_directory(status) && fs::create_directory(to, ec)) {
            for (fs::directory_iterator entry(from, ec), end; !ec && entry != end; entry.increment(ec)) {
                if (entry->is_symlink(ec) || !entry->is_regular_file(ec)) continue;
                if (!put(entry->path(), to / entry->path().filename(), true)) return false;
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

SaveCopyKind KestSaveCopyKind(const std::string& name, uint64_t size, bool inSaveFolder) {
    constexpr std::string_view kSaveExtension = ".sav";
    if (inSaveFolder && (name.size() <= kSaveExtension.size() ||
                         !kp::SameNameNoCase(std::string_view(name).substr(name.size() - kSaveExtension.size()), kSaveExtension))) {
        return SaveCopyKind::kLeftOut;
    }
    return size > KEST_SAVE_MAX_FILE ? SaveCopyKind::kLinked : SaveCopyKind::kCopied;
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
    // A close during the init step (the logo's frames) waits until the step has ended: the
    // start is then the same whatever the moment of the close, and so is what it refuses.
    app_->HoldQuit(true);
    initResult_ = app_->InitGame();
    app_->HoldQuit(false);
    closedInStart_ = app_->IsQuitRequested();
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
