// The game's modules for a tool run on a game folder (see tool_modules.h).
#include "tools/common/tool_modules.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "platform/module.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// With the error_code overload a path that cannot be examined counts as no file instead of
// throwing.
bool IsRegularFile(const std::string& host) {
    std::error_code ec;
    return std::filesystem::is_regular_file(host, ec);
}

// The host path of a module in the application's module folder (a CP932 path relative to the
// game folder, or an absolute one); "" when the name is refused.
std::string ModuleHostPath(const std::string& moduleFolder, const char* file) {
    // The parts are joined without a separator, so the folder must already end in one. An absolute
    // name is only converted to UTF-8; others are mapped by the platform layer.
    const std::string name = moduleFolder + file;
    std::string host;
    if (!name.empty() && name[0] == '/') return kp::SjisToUtf8(name, host) ? host : std::string();
    return kp::MapPath(name, host) ? host : std::string();
}

}  // namespace

// The order is the order of preference: KestBuiltModuleFolder takes the first folder that has
// every module.
std::vector<std::string> KestBuiltGameFolders() {
    const std::string own = kp::ExecutableFolder();
    if (own.empty()) return {};
    return {own + "/../game", own};
}

std::string KestBuiltModuleFolder() {
    for (const std::string& game : KestBuiltGameFolders()) {
        std::string folder = game + "/" + kKestModuleFolder;
        folder.pop_back();  // the module folder's own "/"
        bool all = true;
        for (const char* file : kKestModuleFiles) all = all && IsRegularFile(folder + "/" + file);
        if (!all) continue;
        // Resolves the ".." in the first candidate. If that fails, the unresolved path is still
        // usable; either way the result has no final "/".
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(folder, ec);
        return ec ? folder : real.string();
    }
    return std::string();
}

// One missing module switches the whole set to the built folder, so modules from two folders are
// not mixed. On failure the application's configuration is unchanged.
bool KestFindToolModules(KestApp* app, std::string& error) {
    KestAppConfig config = app->GetAppConfig();
    std::string folder = config.moduleFolder;
    // "module" becomes "module/"; an empty folder stays empty, so the files are then looked for in
    // the game folder itself.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const char* missing = nullptr;
    for (const char* file : kKestModuleFiles) {
        const std::string host = ModuleHostPath(folder, file);
        if (host.empty() || !IsRegularFile(host)) {
            missing = file;
            break;
        }
    }
    if (missing == nullptr) return true;
    std::string shown = kp::SjisToUtf8Lossy(folder);
    // Only the message is shortened: "./module/" is shown as "module/".
    if (shown.compare(0, 2, "./") == 0) shown.erase(0, 2);
    const std::string game = kp::GameDir();
    const std::string built = KestBuiltModuleFolder();
    std::string cp932;
    // The configuration holds CP932 paths, so a built folder whose path cannot be converted counts
    // as not found.
    if (built.empty() || !kp::Utf8ToSjis(built + "/", cp932)) {
        error = game + ": no " + shown + missing + " (copy the build's game/module/ into the game folder as " +
                shown + ")";
        return false;
    }
    kp::SetToolModuleFolder(built);
    // `config` is a local copy; the new folder reaches the application only through SetAppConfig.
    config.moduleFolder = cp932;
    app->SetAppConfig(&config, nullptr);
    std::fprintf(stderr, "kesttool: %s: no %s%s; using the modules built beside kesttool in %s\n", game.c_str(),
                 shown.c_str(), missing, built.c_str());
    return true;
}
