// kesttool: the developer command line. Subcommands register themselves (command.h);
// this file dispatches on the first word, sets up what every command shares (the copy of the
// saves, and the ends it cannot see coming: an interrupt, the game's fatal box, memory that
// cannot be had), and ends every command through the same rules (its error boxes, its printed
// results).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/out_of_memory.h"
#include "core/report.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/own_temp_folder.h"
#include "platform/process.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/run_end.h"

namespace {

// An allocation failure where no handler can take it (a destructor that saves the global data,
// for one) ends the command as the dispatch below does: its line, status 1, no copy of the saves
// left behind.
[[noreturn]] void EndOutOfMemory() {
    kp::RemoveOwnTempFoldersNow();
    std::fflush(stdout);
    std::fputs("kesttool: out of memory\n", stderr);
    std::_Exit(1);
}

// Set before any other initializer of the program runs (the commands register themselves at
// start-up), so that an allocation failing there ends with the line too.
struct EndSetFirst {
    EndSetFirst() { KestEndOnOutOfMemory(EndOutOfMemory); }
} g_endSetFirst __attribute__((init_priority(101)));

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: kesttool <command> ...   (kesttool <command> [<sub>] --help: one command's help)\ncommands:\n");
    for (const auto& cmd : kesttool::Commands()) {
        for (const std::string& line : kesttool::UsageLines(cmd)) std::fprintf(to, "%s\n", line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The engine's own lines on standard error (a preview's failed global data write) name
    // the program that runs it.
    KestSetProgramName("kesttool");
    // An output cut by the file-size limit is a failed write (the old file kept), not a kill.
    kp::IgnoreFileSizeSignal();
    if (argc < 2) {
        PrintUsage(stderr);
        return kesttool::kStatusMisuse;
    }
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return kesttool::FlushOutput();
    }
    const kesttool::Command* command = kesttool::FindCommand(name);
    if (command == nullptr) {
        std::vector<std::string> names;
        for (const auto& cmd : kesttool::Commands()) names.push_back(cmd.name);
        const std::string near = kesttool::Closest(name, names);
        return kesttool::Misuse("unknown command \"" + name + "\"" + (near.empty() ? "" : " (did you mean \"" + near + "\"?)") +
                                " (kesttool help lists them)");
    }
    // A command's help is answered before its handler runs, so that "--help" is never taken for
    // a folder, a file or an option's value.
    const kesttool::Args words(argv + 2, argv + argc);
    std::string sub;
    if (kesttool::AsksForHelp(*command, words, sub)) {
        for (const std::string& line : kesttool::HelpLines(*command, sub)) std::printf("%s\n", line.c_str());
        return kesttool::FlushOutput();
    }
    kesttool::SetCommandWords(name, words);
    // An option the command does not know is refused before anything runs, in every command
    // alike (it is never taken for a file, a text or a menu entry).
    if (!kesttool::UnknownOption(*command, words).empty()) return kesttool::UsageError(name.c_str());
    // A word after "--" is data: one where the command takes no more words would reach the
    // handler in the place of an option and be read as one.
    if (!kesttool::DataWithoutRoom(*command, words).empty()) return kesttool::UsageError(name.c_str());
    // After "--" every word is data; one spelled as the command's own option cannot be given as
    // data (the handler would read it as the option), so it is refused rather than misread.
    if (const std::string option = kesttool::OptionAfterEnd(*command, words); !option.empty())
        return kesttool::Misuse(option + " after -- is one of the options of " + name +
                                ": it would be read as that option, not as data");
    // A command-line tool never opens windows: warnings go to standard error.
    setenv("KEST_PLATFORM", "headless", 0);
    // Every command that sets the game up leaves the folder's saves alone unless it asks
    // (--keep-saves): it works on a copy in the temporary folder, removed on every end the tool
    // sees, an interrupt and the game's fatal box included.
    KestGameSetup::SetDefaultSaves(KestGameSetup::Saves::kCopy);
    kp::RemoveOwnTempFoldersOnSignals();
    // The game's fatal box ends a command as a failed run (status 1), after the box; the game
    // itself ends with 255.
    kp::SetFatalExitHook([](int32_t) {
        // The box ends a run: the log keeps its cause (a module that is another one, say).
        kesttool::KeepFolderLogs();
        kp::RemoveOwnTempFoldersNow();
        std::fflush(nullptr);
        std::_Exit(1);
    });
    // Engine objects are made through the interface manager, alive for the whole command.
    KestInterfaceMng mng;
    // Memory that cannot be had ends the command with its line, not with an abort. It ends at
    // once, as where no handler takes it: the exception may have left the engine's objects
    // half-made (a frame's walk cut in two), and their teardown would walk what is gone.
    int status = 0;
    try {
        status = command->run(kesttool::WithoutEndOfOptions(words));
    } catch (const std::bad_alloc&) {
        EndOutOfMemory();
    }
    // What every command ends through, so that none can forget it. Results printed but lost
    // (standard output on a full disk) are no success, and are named with their cause after a
    // failure too (a check's findings lost with the report); flushed first, they come before
    // any line below.
    if (const int flushed = kesttool::FlushOutput(); status == 0) status = flushed;
    // A picture the input script asked for and did not get is a failed run, whatever the
    // command made of the rest (a capture that ran out of memory, say).
    const size_t lost = kp::headless::ScriptCaptureFailures();
    if (status == 0 && lost > 0) {
        status = kesttool::Fail(std::to_string(lost) + " capture line(s) of the input script could not be written");
    }
    // A write the command was to keep in the game folder (--keep-saves) and lost is a failure.
    status = kesttool::LostWriteEnd(status);
    // An error box shown while the command worked is a failure, named last in words.
    status = kesttool::StatusAtCommandEnd(status);
    // A command that never began its run on the folder it entered (refused before it) leaves
    // nothing in it.
    kesttool::DropFolderLogs();
    return status;
}
