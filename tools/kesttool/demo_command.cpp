// kesttool demo <folder> [--layout folders|archives]   the demo game's data in a game folder
//
// Prints "<name> <bytes>" per file written ("<name> kept" for a settings file whose keys were
// all there, or a module already the same), then "<folder>: <n> files, <bytes> bytes, layout
// <layout>". The sources are the tools/demo folder of the source tree (KEST_DEMO_SOURCES
// overrides it). The game's modules are copied into the folder's module/ from the modules built
// beside kesttool, so that the folder runs as it is; without them the last line says what the
// folder still needs: "<folder>: to run it, copy module/loader.dll and module/secure.dll from
// the build's game/module/".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "platform/files.h"
#include "tools/common/demo_game.h"
#include "tools/common/tool_modules.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"

namespace {

// Copies the modules built beside kesttool into <folder>/module/; false (nothing copied) when
// there are none, or with `error` when one cannot be written.
bool CopyBuiltModules(const std::string& folder, KestDemoResult& result, std::string& error) {
    const std::string built = KestBuiltModuleFolder();
    if (built.empty()) return false;
    std::error_code ec;
    const std::filesystem::path modules = std::filesystem::path(folder) / "module";
    // The build's own game folder already holds them.
    if (std::filesystem::equivalent(modules, built, ec)) return true;
    std::filesystem::create_directories(modules, ec);
    for (const char* file : kKestModuleFiles) {
        const std::string name = std::string("module/") + file;
        const std::string target = (std::filesystem::path(folder) / name).string();
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> present;
        if (!kesttool::ReadFile(built + "/" + file, bytes)) {
            error = kesttool::CannotRead(built + "/" + file);
            return false;
        }
        if (kesttool::ReadFile(target, present) && present == bytes) {
            result.lines.push_back(name + " kept");
            continue;
        }
        if (!kesttool::WriteFile(target, bytes.data(), bytes.size())) {
            error = kesttool::CannotWrite(target);
            return false;
        }
        result.lines.push_back(name + " " + std::to_string(bytes.size()));
        ++result.files;
        result.bytes += bytes.size();
    }
    return true;
}

// Refuses a target the game cannot be written into before anything is generated (generating
// takes a while): a file or a link to one, a link to nothing, a folder that cannot be made or
// written. A missing folder is made here.
int CheckTarget(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool link = fs::is_symlink(fs::symlink_status(folder, ec));
    const fs::file_status target = fs::status(folder, ec);
    if (link && !fs::exists(target)) return kesttool::Fail(folder + " is a link to nothing");
    if (fs::exists(target) && !fs::is_directory(target))
        return kesttool::Fail(folder + " is not a folder" + (link ? " (a link to a file)" : ""));
    if (!fs::exists(target) && !fs::create_directories(folder, ec))
        return kesttool::Fail("cannot make " + folder + (ec ? " (" + ec.message() + ")" : ""));
    const std::string probe = (fs::path(folder) / ".kesttool-demo-probe").string();
    if (!kesttool::WriteFile(probe, "", 0))
        return kesttool::Fail("cannot write in " + folder + " (" + kp::LastReplaceFailure() + ")");
    fs::remove(probe, ec);
    return 0;
}

int RunDemo(const kesttool::Args& a) {
    if (a.empty() || (a.size() != 1 && a.size() != 3)) return kesttool::UsageError("demo");
    KestDemoOptions options;
    options.sources = KEST_DEMO_SOURCE_DIR;
    if (const char* env = std::getenv("KEST_DEMO_SOURCES"); env != nullptr && env[0] != '\0') options.sources = env;
    std::string layout = "folders";
    if (a.size() == 3) {
        if (a[1] != "--layout" || (a[2] != "folders" && a[2] != "archives")) return kesttool::UsageError("demo");
        layout = a[2];
    }
    options.archives = layout == "archives";
    if (const int status = CheckTarget(a[0])) return status;
    std::string error;
    // Archives and standing pictures are sealed with the cipher module of the build's game folder.
    if (!kesttool::PrepareDataKeys(error)) return kesttool::Fail(error);
    KestDemoResult result;
    if (!KestWriteDemoGame(a[0], options, result, error)) return kesttool::Fail(error);
    const bool modules = CopyBuiltModules(a[0], result, error);
    if (!error.empty()) return kesttool::Fail(error);
    for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
    std::printf("%s: %u files, %llu bytes, layout %s\n", kp::EchoText(a[0]).c_str(), result.files,
                static_cast<unsigned long long>(result.bytes), layout.c_str());
    if (!modules) {
        std::printf("%s: to run it, copy module/loader.dll and module/secure.dll from the build's game/module/\n",
                    kp::EchoText(a[0]).c_str());
    }
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("demo", "demo <folder> [--layout folders|archives]",
                 "Writes the demo game's data into a game folder, ready to run.",
                 "demo mygame --layout archives",
                 RunDemo);
