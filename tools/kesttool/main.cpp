// kesttool: the developer command line. Subcommands register themselves (command.h);
// this file only dispatches on the first word.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "platform/process.h"
#include "tools/kesttool/command.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: kesttool <command> ...\ncommands:\n");
    for (const auto& cmd : kesttool::Commands()) {
        for (const std::string& line : kesttool::UsageLines(cmd)) std::fprintf(to, "%s\n", line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // An output cut by the file-size limit is a failed write (the old file kept), not a kill.
    kp::IgnoreFileSizeSignal();
    if (argc < 2) {
        PrintUsage(stderr);
        return kesttool::kStatusMisuse;
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    // A command-line tool never opens windows: warnings go to standard error.
    setenv("KEST_PLATFORM", "headless", 0);
    // Engine objects are made through the interface manager, alive for the whole command.
    KestInterfaceMng mng;
    kesttool::Args args(argv + 2, argv + argc);
    for (const auto& cmd : kesttool::Commands()) {
        if (cmd.name != name) continue;
        // Memory that cannot be had ends the command with its line, not with an abort.
        try {
            return cmd.run(args);
        } catch (const std::bad_alloc&) {
            return kesttool::Fail("out of memory");
        }
    }
    return kesttool::Misuse("unknown command \"" + name + "\" (kesttool help lists them)");
}
