// kesttool demo <folder> [--layout folders|archives]   the demo game's data in a game folder
//
// Prints "<name> <bytes>" per file written ("<name> kept" for a settings file whose keys were
// all there), then "<folder>: <n> files, <bytes> bytes, layout <layout>". The sources are
// the tools/demo folder of the source tree (KEST_DEMO_SOURCES overrides it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/common/demo_game.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"

namespace {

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
    std::string error;
    // Archives and standing pictures are sealed with the cipher module of the build's game folder.
    if (!kesttool::PrepareDataKeys(error)) return kesttool::Fail(error);
    KestDemoResult result;
    if (!KestWriteDemoGame(a[0], options, result, error)) return kesttool::Fail(error);
    for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
    std::printf("%s: %u files, %llu bytes, layout %s\n", a[0].c_str(), result.files,
                static_cast<unsigned long long>(result.bytes), layout.c_str());
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("demo", "demo <folder> [--layout folders|archives]", RunDemo);
