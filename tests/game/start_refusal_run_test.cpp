// The game runs headless only when asked: the real program started without a display, on a
// display that names no server, with an unknown KEST_PLATFORM, or headless without an input
// script, says why in one line on standard error and in "log_system.txt" and ends at once with
// status 1, before it reads anything of its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(StartRefusalRun, WithoutAWindowOrAScriptTheGameSaysWhyAndEnds) {
    const std::string howHeadless = "; set KEST_PLATFORM=headless to run without a window";
    const struct {
        const char* name;
        std::string env;  // after `env -u DISPLAY -u WAYLAND_DISPLAY -u KEST_PLATFORM -u KEST_SCRIPT`
        std::string lead;  // the line (without "halvenne: ") begins so ...
        std::string tail;  // ... and ends so (SDL's own words may come between)
    } cases[] = {
        {"no display", "", "no display (DISPLAY and WAYLAND_DISPLAY are unset)" + howHeadless, ""},
        {"a display that names no server", "DISPLAY=:999", "cannot open a window on DISPLAY=\":999\" (SDL: ", ")" + howHeadless},
        {"a window asked for without a display", "KEST_PLATFORM=sdl", "cannot open a window without a display (", ")" + howHeadless},
        {"an unknown backend", "DISPLAY=:999 KEST_PLATFORM=window",
         "unknown KEST_PLATFORM \"window\"; it takes sdl (a window) or headless (no window)", ""},
        {"headless without a script", "KEST_PLATFORM=headless",
         "KEST_PLATFORM=headless without an input script (KEST_SCRIPT is unset): nothing would end the run; name a "
         "script in KEST_SCRIPT, or unset KEST_PLATFORM to play in a window",
         ""},
        {"headless with a script that cannot be read", "KEST_PLATFORM=headless KEST_SCRIPT=/nonexistent/script.txt",
         "the input script \"/nonexistent/script.txt\" (KEST_SCRIPT) cannot be read; a headless run needs one to end", ""},
        // Only a regular file of at most 16 MiB: before, a folder ran for ever, a FIFO blocked
        // the start, a device was read without end.
        {"headless with a folder for a script", "KEST_PLATFORM=headless KEST_SCRIPT=/tmp",
         "the input script \"/tmp\" (KEST_SCRIPT) is a folder; a headless run needs one to end", ""},
        {"headless with a FIFO for a script", "KEST_PLATFORM=headless KEST_SCRIPT=@fifo",
         "the input script \"@fifo\" (KEST_SCRIPT) is a FIFO; a headless run needs one to end", ""},
        {"headless with a device for a script", "KEST_PLATFORM=headless KEST_SCRIPT=/dev/zero",
         "the input script \"/dev/zero\" (KEST_SCRIPT) is a device; a headless run needs one to end", ""},
        {"headless with a script over 16 MiB", "KEST_PLATFORM=headless KEST_SCRIPT=@large",
         "the input script \"@large\" (KEST_SCRIPT) is larger than 16 MiB (16777217 bytes); a headless run needs one to end", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        // An empty game folder: the refusal comes before the game reads anything of it. The
        // time-out only ends a run that would otherwise never end.
        fs::create_directories(GameDir(dir));
        // "@fifo" and "@large" stand for a FIFO and a sparse file one byte over the bound, made here.
        auto made = [&](std::string text) {
            for (const char* name : {"@fifo", "@large"}) {
                for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                    text.replace(at, std::string(name).size(), (dir / (name + 1)).string());
                }
            }
            return text;
        };
        if (c.env.find("@fifo") != std::string::npos) {
            ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        }
        if (c.env.find("@large") != std::string::npos) {
            kest_test::WriteFile(dir / "large", "");
            fs::resize_file(dir / "large", (16u << 20) + 1);
        }
        const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u KEST_PLATFORM -u KEST_SCRIPT XDG_RUNTIME_DIR='" +
                                    OwnRuntimeDir(dir).string() + "' KEST_GAME_DIR='" + GameDir(dir).string() + "' " + made(c.env) +
                                    " timeout -s KILL 120 '" + std::string(KEST_GAME_BUILD_DIR) + "/halvenne' > '" +
                                    (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string err = kest_test::ReadFile(dir / "err.txt");
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(kest_test::ReadFile(dir / "out.txt"), "");
        // One line, the same in both places.
        ASSERT_EQ(err.rfind("halvenne: ", 0), 0u) << err;
        EXPECT_EQ(err, "halvenne: " + log) << err;
        EXPECT_EQ(log.rfind(made(c.lead), 0), 0u) << log;
        EXPECT_GE(log.size(), c.lead.size() + c.tail.size() + 1) << log;
        EXPECT_EQ(log.substr(log.size() - c.tail.size() - 1), c.tail + "\n") << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }
}

}  // namespace
