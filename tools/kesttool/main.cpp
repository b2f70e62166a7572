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

// The forms of one usage text: split at " | " outside brackets, so that an option's own
// alternatives ("[--radius R | --stage]") stay in their form.
std::vector<std::string> UsageForms(const std::string& usage) {
    std::vector<std::string> forms;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < usage.size(); ++i) {
        if (usage[i] == '[' || usage[i] == '<') ++depth;
        if ((usage[i] == ']' || usage[i] == '>') && depth > 0) --depth;
        if (depth == 0 && usage.compare(i, 3, " | ") == 0) {
            forms.push_back(usage.substr(start, i - start));
            start = i + 3;
            i += 2;
        }
    }
    forms.push_back(usage.substr(start));
    return forms;
}

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: kesttool <command> ...\ncommands:\n");
    for (const auto& cmd : kesttool::Commands()) {
        // Each form of a command on its own line.
        for (const std::string& form : UsageForms(cmd.usage)) std::fprintf(to, "  kesttool %s\n", form.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // An output cut by the file-size limit is a failed write (the old file kept), not a kill.
    kp::IgnoreFileSizeSignal();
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
        if (cmd.name != name) continue;
        // Memory that cannot be had ends the command with its line, not with an abort.
        try {
            return cmd.run(args);
        } catch (const std::bad_alloc&) {
            return kesttool::Fail("out of memory");
        }
    }
    return kesttool::Fail("unknown command \"" + name + "\" (kesttool help lists them)");
}
