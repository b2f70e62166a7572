// halvenne: the game. Runs in its game folder (the executable's folder, or KEST_GAME_DIR);
// the command line is not used. It opens a window (KEST_PLATFORM=sdl, or unset with a display)
// or runs headless when asked (KEST_PLATFORM=headless, with an input script in KEST_SCRIPT);
// anything else is refused with one line on standard error and in "log_system.txt", status 1.
// The input script is read only from a regular file of at most 16 MiB. A headless run ends by
// itself 60 s of play after its script's last line (status 1). A second copy leaves at once
// with one line on standard error (status 1 headless, 0 for a window).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/out_of_memory.h"
#include "core/report.h"
#include "game/app_class.h"
#include "game/entry.h"
#include "platform/backend.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/types.h"

namespace {

// Says why the game cannot run, where a player starting it from a console and a developer
// reading the log both see it; the status of the refused run.
int Refuse(const std::string& why) {
    KestHostErrorLine(why);
    KestSystemLog().Print(why);
    return 1;
}

// Memory set aside at start and given back when an allocation fails, so that the report below
// can still open the log and show its boxes. Above the allocator's mapping threshold, so that
// freeing it returns the address space itself.
constexpr size_t kOutOfMemoryReserve = size_t{1} << 20;
char* g_reserve = nullptr;

// An allocation failure that no caller handles ends the game through its fatal box, named
// "out of memory" in the log. It runs where the exception was thrown, before anything is
// unwound: the engine's objects on the way may be half-built, and the fatal reporter ends the
// process without destroying them, as for every other fatal error.
[[noreturn]] void EndOutOfMemory() {
    delete[] g_reserve;
    g_reserve = nullptr;
    std::fputs("halvenne: out of memory\n", stderr);
    KestSystemLog().Print("out of memory");
    KestFatal().Printf(kp::Lit("致命的エラーが発生しました。復旧できません。(%08X)"), static_cast<uint32_t>(E_OUTOFMEMORY));
    std::abort();  // the fatal reporter ends the process; never reached
}

// Set before any other initializer of the program runs (the engine's classes register
// themselves at start-up), so that an allocation failing there ends the game the same way.
struct EndSetFirst {
    EndSetFirst() {
        KestEndOnOutOfMemory(EndOutOfMemory);
        g_reserve = new char[kOutOfMemoryReserve];
    }
} g_endSetFirst __attribute__((init_priority(101)));

}  // namespace

int main(int argc, char** argv) {
    // A save cut by the file-size limit fails like one on a full disk (the save-failure
    // message, the old file kept) instead of the signal ending the game without a word.
    kp::IgnoreFileSizeSignal();
    // The entry's first step, before anything is read or written: the lock is taken where it
    // is checked, and a second copy leaves with one line on standard error only (a refusal
    // below would replace the running copy's log).
    kp::NamedLock* lock = nullptr;
    int secondCopy = 0;
    if (!AvgTakeInstanceLock(lock, secondCopy)) return secondCopy;
    // A refused start gives the lock back before it says why.
    auto refuse = [&lock](const std::string& why) {
        kp::ReleaseNamedLock(lock);
        return Refuse(why);
    };
    // Headless, the game waits on its title for input that only a script gives: without one
    // the run would never end. Checked before the backend starts, which would read the script.
    const char* platform = std::getenv("KEST_PLATFORM");
    if (platform != nullptr && std::string(platform) == "headless") {
        const char* script = std::getenv("KEST_SCRIPT");
        if (script == nullptr || *script == '\0') {
            return refuse("KEST_PLATFORM=headless without an input script (KEST_SCRIPT is unset): nothing would end "
                          "the run; name a script in KEST_SCRIPT, or unset KEST_PLATFORM to play in a window");
        }
        // Only a regular file of a bounded size: a folder would leave the run without an end,
        // a FIFO would block the start, a device would feed it without end.
        std::string text, why;
        if (!kp::ReadInputScript(script, text, why)) return refuse(why + "; a headless run needs one to end");
    }
    std::string refusal;
    if (!kp::StartBackend(refusal)) return refuse(refusal);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return KestGameEntry([] { return static_cast<KestApp*>(new AppClass()); }, commandLine.c_str(), lock);
}
