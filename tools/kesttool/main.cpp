// kesttool: the developer command line. Subcommands register themselves (command.h);
// this file only dispatches on the first word.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/interface_mng.h"
#include "tools/kesttool/command.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: kesttool <command> ...\ncommands:\n");
    for (const auto& cmd : kesttool::Commands()) {
        // Each form of a command on its own line.
        std::string usage = cmd.usage;
        size_t start = 0;
        for (;;) {
            size_t bar = usage.find(" | ", start);
            std::fprintf(to, "  kesttool %s\n", usage.substr(start, bar - start).c_str());
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 1;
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
        if (cmd.name == name) return cmd.run(args);
    }
    return kesttool::Fail("unknown command \"" + name + "\" (kesttool help lists them)");
}
