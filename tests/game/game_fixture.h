// Shared fixtures of the game's tests: a fresh game folder with the build's modules and the
// demo data (without its glyph fonts, which no test here draws), settings files edited per
// test, the real program run headless on it, and the game set-up in process.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"
#include "tools/common/demo_game.h"
#include "tools/common/demo_toolbar.h"
#include "tools/common/game_setup.h"

namespace game_test {

// The game folder of a test: <temp>/game (the runtime folder and the program's output lie
// beside it, so that a test sees exactly what the program wrote there).
inline std::filesystem::path GameDir(const kest_test::TempDir& dir) { return dir / "game"; }

// The number of times `part` occurs in `text` (a line the run should print once, say).
inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The name of a case of a test over kesttool command lines ("game textwin" -> "gametextwin"):
// GoogleTest takes letters and digits only.
inline std::string CommandCaseName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
}

// A game folder: module/ copied from the build, the demo data copied from one the build wrote
// with the demo generator, `kesttool demo` (generating it again in every test process would
// only cost time): the game folder's own for "folders", build/demo-archives for "archives".
// The settings files come with the data ("folders": the demo's sources, which the generator
// copies as they stand). `fonts`: with the two glyph fonts.
inline void CopyBuiltDemo(const kest_test::TempDir& dir, bool fonts, const std::string& layout = "folders") {
    namespace fs = std::filesystem;
    const fs::path game = GameDir(dir);
    const bool archives = layout == "archives";
    ASSERT_TRUE(archives || layout == "folders") << layout;
    const fs::path built = fs::path(archives ? KEST_DEMO_ARCHIVES_DIR : KEST_GAME_BUILD_DIR);
    kest_test::CopyBuiltModules(game);
    ASSERT_TRUE(fs::exists(built / (archives ? "data/scenario.arc" : "data/scenario"))) << "the build's demo data is missing";
    fs::create_directories(game / "data");
    for (const auto& entry : fs::recursive_directory_iterator(built / "data")) {
        const fs::path relative = fs::relative(entry.path(), built);
        if (entry.is_directory()) {
            fs::create_directories(game / relative);
        } else if (fonts || entry.path().extension() != ".ft") {
            fs::copy_file(entry.path(), game / relative);
        }
    }
    const fs::path settings = archives ? built : fs::path(KEST_SOURCE_DIR) / "tools/demo";
    for (const char* file : {"config.cfg", "game.ini"}) fs::copy_file(settings / file, game / file);
}

// The demo game folder without glyph fonts (text draws no glyphs).
inline void MakeGameFolder(const kest_test::TempDir& dir) { CopyBuiltDemo(dir, false); }

// The demo game folder as `kesttool demo` writes it, glyph fonts included.
inline void MakeToolDemoFolder(const kest_test::TempDir& dir) { CopyBuiltDemo(dir, true); }

// The demo game folder in a layout ("folders" or "archives") as `kesttool demo --layout` writes
// it, glyph fonts included, with the build's modules.
inline void MakeLayoutFolder(const kest_test::TempDir& dir, const std::string& layout) { CopyBuiltDemo(dir, true, layout); }

// A chapter of the test's own in the game folder: data/scenario/zz.csv holding `table` (its rows
// start at @zz_start), listed in _project.csv. False when the table cannot be written.
[[nodiscard]] inline bool AddTestChapter(const kest_test::TempDir& dir, const std::string& table) {
    const std::filesystem::path scenario = GameDir(dir) / "data/scenario";
    if (!kest_test::WriteTable(scenario / "zz.csv", table)) return false;
    kest_test::WriteFile(scenario / "_project.csv", kest_test::ReadFile(scenario / "_project.csv") + "zz,FALSE\r\n");
    return true;
}

// `kesttool scenario play` of the game folder as the game plays it (--game) with `options`, its
// output in <temp>/out (the tool makes the folder); `env` before the command.
inline kest_test::ToolRun PlayGame(const kest_test::TempDir& dir, const std::string& options, const std::string& env = "") {
    return kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "' --game " + options,
                               env);
}

// Remakes a picture of the game folder (`file` under it, e.g. "data/pic/parts/title/title.pgx")
// from its own pixels without a description, as `pgx make` does when none is given: the picture
// then lacks every layer and cell the game reads of it. False when a step failed or the make
// said anything (a picture without a description is no fault of `pgx make`'s).
inline bool RemakeWithoutDescription(const kest_test::TempDir& dir, const std::string& file) {
    const std::string inGame = "cd '" + GameDir(dir).string() + "' &&";
    if (kest_test::Kesttool(dir, "pgx png " + file + " plain.png", inGame).status != 0) return false;
    const kest_test::ToolRun made = kest_test::Kesttool(dir, "pgx make plain.png " + file, inGame);
    return made.status == 0 && made.err.empty();
}

// A frame the program captured (an 800 x 600 PNG); a missing or other-sized file reads black.
struct CapturedFrame {
    std::vector<uint32_t> pixels;
    uint32_t At(int32_t x, int32_t y) const {
        return pixels.size() == 800u * 600u ? pixels[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] & 0xFFFFFFu : 0;
    }
};
inline CapturedFrame ReadCapture(const std::filesystem::path& png) {
    CapturedFrame f;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(png.string(), f.pixels, w, h)) << png;
    if (w != 800 || h != 600) f.pixels.clear();
    return f;
}

// The temporary files of the atomic replace left beside `file` (its name followed by ".tmp").
inline std::vector<std::string> TemporariesBeside(const std::filesystem::path& file) {
    std::vector<std::string> left;
    const std::string prefix = file.filename().string() + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path().filename().string());
    }
    return left;
}

// A save file's state in its folder, for the kill rounds: the names beginning with the file's
// name (its temporary files), and its inode, size and time.
inline std::string SaveFileState(const std::filesystem::path& folder, const std::string& file) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().filename().string().rfind(file, 0) == 0) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string state;
    for (const std::string& n : names) state += n + "\n";
    struct stat st {};
    if (stat((folder / file).c_str(), &st) == 0) {
        state += std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
}

// The kill rounds' random numbers (0 .. 32767) from a seed: the same rounds on every run.
struct SeededRandom {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFFu;
    }
};

// Waits until `condition()` holds or the program StartGame started has ended (without reaping
// it); true when the condition held. A headless game ends by itself (its script's end, or 60 s
// of play after the script's last line), so the wait follows the program however slow the
// machine is; the hour's bound only keeps a broken program from holding the test for ever.
template <typename Condition>
bool AwaitWhileRunning(pid_t child, Condition condition) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        siginfo_t info{};
        const bool ended = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
        if (ended || std::chrono::steady_clock::now() - start > std::chrono::hours(1)) return condition();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Ends a program that StartGame started with SIGKILL `delayUs` microseconds after `changed()`
// first holds (AwaitWhileRunning), and reaps it.
template <typename Changed>
void KillAfter(pid_t child, Changed changed, int64_t delayUs) {
    AwaitWhileRunning(child, changed);
    if (delayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// Replaces the value of `key=` in an INI file (the first line that starts with it).
inline void SetIniValue(const std::filesystem::path& file, const std::string& key, const std::string& value) {
    std::string text = kest_test::ReadFile(file);
    const size_t at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + "=" + value);
    kest_test::WriteFile(file, text);
}

inline std::string Sjis(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(kp::Utf8ToSjis(utf8, out)) << utf8;
    return out;
}

// The test's own runtime folder (<temp>/run, where the single-instance lock lives), made and
// named in this process's environment, so that its runs never meet another test's lock.
inline std::filesystem::path OwnRuntimeDir(const kest_test::TempDir& dir) {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    return dir / "run";
}

// The real program, headless, in the folder; its own runtime folder keeps the single-instance
// lock apart from other tests. Returns the exit status (-1 when it did not exit).
struct GameRun {
    int status;
    std::string out;
    std::string err;
};
inline GameRun RunGame(const kest_test::TempDir& dir, const std::string& env = "") {
    const std::string command = "cd / && XDG_RUNTIME_DIR='" + OwnRuntimeDir(dir).string() + "' KEST_PLATFORM=headless KEST_GAME_DIR='" +
                                GameDir(dir).string() + "' " + env + " '" + std::string(KEST_GAME_BUILD_DIR) + "/halvenne' > '" +
                                (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(dir / "out.txt"),
            kest_test::ReadFile(dir / "err.txt")};
}

// The real program in a window (KEST_PLATFORM=sdl, no sound device) under a private virtual X
// server, on the real clock, in the folder with its own runtime folder; `env` as for RunGame.
// Returns the exit status (-1 when it did not exit). HaveXvfb: whether xvfb-run is installed.
inline bool HaveXvfb() { return std::system("command -v xvfb-run > /dev/null") == 0; }
inline GameRun RunGameInWindow(const kest_test::TempDir& dir, const std::string& env) {
    const std::string command = "cd / && XDG_RUNTIME_DIR='" + OwnRuntimeDir(dir).string() + "' KEST_GAME_DIR='" + GameDir(dir).string() +
                                "' " + env + " xvfb-run -a -s '-screen 0 1280x1024x24' env KEST_PLATFORM=sdl SDL_AUDIODRIVER=dummy '" +
                                std::string(KEST_GAME_BUILD_DIR) + "/halvenne' > '" + (dir / "out.txt").string() + "' 2> '" +
                                (dir / "err.txt").string() + "'";
    // Two virtual X servers started at once can race for one display number (other test runs
    // on the machine); xvfb-run then fails before the game starts, so that case is retried.
    int raw = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        raw = std::system(command.c_str());
        if (kest_test::ReadFile(dir / "err.txt").find("Xvfb failed to start") == std::string::npos) break;
    }
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(dir / "out.txt"), kest_test::ReadFile(dir / "err.txt")};
}

// Starts the real program headless on the folder with the script, without waiting (the kill
// rounds end it); its output goes nowhere, and the saves it trims go to a trash folder in the
// test's folder.
inline pid_t StartGame(const kest_test::TempDir& dir, const std::filesystem::path& script) {
    const std::string runtime = OwnRuntimeDir(dir).string();
    const std::string data = (dir / "data-home").string();
    const std::string game = GameDir(dir).string();
    const std::string program = std::string(KEST_GAME_BUILD_DIR) + "/halvenne";
    const pid_t child = fork();
    if (child != 0) return child;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("KEST_PLATFORM", "headless", 1);
    setenv("KEST_GAME_DIR", game.c_str(), 1);
    setenv("KEST_SCRIPT", script.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (chdir("/") != 0 || !freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The environment of a run that closes the window with the box answered OK at `ms` (the game
// waits on its pages for input, so a run without a script would not end).
inline std::string ClosingAt(const kest_test::TempDir& dir, int32_t ms = 2000) {
    const std::string at = std::to_string(ms);
    kest_test::WriteFile(dir / "closing.txt", at + " answer ok\n" + at + " close\n");
    return "KEST_SCRIPT='" + (dir / "closing.txt").string() + "'";
}

// The interleaved samples (left, right) of a 16-bit 44.1 kHz stereo WAVE, as the headless device
// writes it, from fromMs to toMs; empty when the file holds no such data there.
inline std::vector<int16_t> WaveSamples(const std::filesystem::path& wave, int32_t fromMs, int32_t toMs) {
    const std::string bytes = kest_test::ReadFile(wave);
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((le32(at + 4) + 1) & ~1u)) {
        if (bytes.compare(at, 4, "data") != 0) continue;
        const size_t end = std::min<size_t>({bytes.size(), at + 8 + le32(at + 4), at + 8 + size_t(toMs) * 441 / 10 * 4});
        for (size_t i = at + 8 + size_t(fromMs) * 441 / 10 * 4; i + 1 < end; i += 2) {
            samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        }
        break;
    }
    return samples;
}

// The greatest sample magnitude of such a WAVE from fromMs to toMs; -1 when the file holds no
// such data there.
inline int32_t WavePeak(const std::filesystem::path& wave, int32_t fromMs, int32_t toMs) {
    int32_t peak = -1;
    for (const int16_t v : WaveSamples(wave, fromMs, toMs)) peak = std::max(peak, v < 0 ? -int32_t(v) : int32_t(v));
    return peak;
}

// The amplitude of one pitch in the left channel of interleaved stereo samples at 44.1 kHz
// (one bin of a Hann-windowed Fourier transform): how loud a sound of that pitch is there,
// whatever else plays at other pitches; 0 without samples.
inline double ToneLevel(const int16_t* samples, size_t frames, double hz) {
    double re = 0, im = 0, weights = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(frames));
        const double phase = 2 * M_PI * hz * double(i) / 44100.0;
        re += w * samples[2 * i] * std::cos(phase);
        im -= w * samples[2 * i] * std::sin(phase);
        weights += w;
    }
    return weights > 0 ? 2 * std::sqrt(re * re + im * im) / weights : 0;
}

// The loudest `hz` over windows of `windowMs` every `stepMs` from fromMs to toMs of a WAVE as
// WaveSamples reads it.
inline double LoudestTone(const std::filesystem::path& wave, int32_t fromMs, int32_t toMs, double hz, int32_t windowMs = 100,
                          int32_t stepMs = 50) {
    const std::vector<int16_t> samples = WaveSamples(wave, fromMs, toMs + windowMs);
    const size_t frames = size_t(windowMs) * 441 / 10;
    double loudest = 0;
    for (int32_t t = 0; t < toMs - fromMs; t += stepMs) {
        const size_t first = size_t(t) * 441 / 10;
        if (2 * (first + frames) > samples.size()) break;
        loudest = std::max(loudest, ToneLevel(samples.data() + 2 * first, frames, hz));
    }
    return loudest;
}

// Clicks at (x, y) every 250 ms from `from` to `until` ms, the pointer nudged before each (the
// entry under a moving pointer takes the focus): each page's text is finished and turned, and
// the menu's entry under the pointer is chosen.
inline std::string NudgedClicks(int32_t x, int32_t y, int32_t from, int32_t until) {
    std::string script;
    for (int32_t t = from; t < until; t += 250) {
        script += std::to_string(t - 20) + " move " + std::to_string(x + (t / 250) % 2) + " " + std::to_string(y) + "\n";
        script += std::to_string(t) + " button left down\n" + std::to_string(t + 50) + " button left up\n";
    }
    return script;
}

// Every timed line of an input script moved `ms` later (comments and blank lines kept).
inline std::string ShiftScript(const std::string& script, int32_t ms) {
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t digits = line.find_first_not_of("0123456789");
        if (!line.empty() && digits != 0 && digits != std::string::npos) line = std::to_string(std::stoll(line.substr(0, digits)) + ms) + line.substr(digits);
        out += line + "\n";
    }
    return out;
}

// How a scripted run gets from its start to a new game's first page. Every end-to-end script
// goes through these, so that the way through the title lives in one place.
//   The title (TitleNewGameLines): the pointer moved into the window (clicks count only there),
//   a click during the title's opening (its flash is cut short), then the new-game button once
//   it stands, the pointer moved onto it first (a button takes the hover focus only on a
//   pointer move); the new game starts kTitleMs later than a title that answered at its first
//   call (1600 ms after the start) would have started it.
//   The story opens with the name query, shown and open by kNameQueryMs. FromNameQuery(body):
//   the input that gets there and the body, its times counted from kNameQueryMs (a run that
//   answers the query itself). NewGameLines() answers "keep": the pointer is moved onto the
//   button ((464, 350) lies on it with and without the glyph fonts, which size the prompt) and
//   clicks it; the first page then comes 1000 ms later than it would without the query.
//   kNewGameMs: the time from which a script's own lines start (FromNewGame shifts them);
//   QuitAtTitle(from): the input that ends the run at a title reached by `from` ms after the
//   new game's start (counted as FromNewGame's body is): the end button clicked every 250 ms,
//   the pointer nudged onto it each time, until the run ends.
inline constexpr int32_t kTitleMs = 3700;
inline constexpr int32_t kNameQueryMs = kTitleMs + 3300;
inline constexpr int32_t kNewGameMs = kTitleMs + 1000;
inline constexpr int32_t kTitleEndX = 650, kTitleEndY = 528;  // the demo title's end button
inline std::string TitleNewGameLines() {
    return "300 move 400 300\n"
           "2800 button left down\n2850 button left up\n"
           "5200 move 649 320\n5220 move 650 320\n5250 button left down\n5300 button left up\n";
}
inline std::string FromNameQuery(const std::string& body) { return TitleNewGameLines() + ShiftScript(body, kNameQueryMs); }
inline std::string NameQueryKeepLines() { return "0 move 464 350\n100 button left down\n150 button left up\n"; }
inline std::string NewGameLines() { return FromNameQuery(NameQueryKeepLines()); }
inline std::string FromNewGame(const std::string& body) { return NewGameLines() + ShiftScript(body, kNewGameMs); }
inline std::string QuitAtTitle(int32_t from) { return NudgedClicks(kTitleEndX, kTitleEndY, kNewGameMs + from, kNewGameMs + from + 12000); }

// The same for `kesttool scenario play --game` from the new game's start label (no logo or
// title: the name query shows from about 100 ms), "keep" clicked; the body's lines 1000 ms later.
inline constexpr int32_t kPlayNewGameMs = 1000;
inline std::string PlayFromNewGame(const std::string& body) {
    return ShiftScript(NameQueryKeepLines(), 200) + ShiftScript(body, kPlayNewGameMs);
}

// The folder's global save data with the true ending seen once ("exitflags/true" 1, so the
// title's extras button is enabled): `kesttool game title --true-endings 1` run to the title's
// end button, which writes the global data as the tool ends (--keep-saves: into the folder).
inline void SeeTrueEnding(const kest_test::TempDir& dir) {
    kest_test::WriteFile(dir / "true-ending.txt", QuitAtTitle(500));
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "game title '" + GameDir(dir).string() +
                                                                "' --true-endings 1 --keep-saves --script '" + (dir / "true-ending.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("button 3 560,456 180x40 enabled\n"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find(" code 11\n"), std::string::npos) << run.out;
}

// The settings and volume pages' layout lines, as `kesttool game config` prints them (screen
// coordinates, the same on the title's pages and on those opened during play).
struct PageLayout {
    std::string out;
    // The first "<x>,<y>" of the first line that starts with the prefix.
    std::pair<int32_t, int32_t> Point(const std::string& prefix) const {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) != 0) continue;
            std::istringstream words(line.substr(prefix.size()));
            for (std::string w; words >> w;) {
                const size_t comma = w.find(',');
                if (comma != std::string::npos && comma > 0 && std::isdigit(static_cast<unsigned char>(w[0])) != 0)
                    return {std::stoi(w.substr(0, comma)), std::stoi(w.substr(comma + 1))};
            }
        }
        ADD_FAILURE() << "no layout line " << prefix << "\n" << out;
        return {0, 0};
    }
};
inline PageLayout ConfigLayout(const kest_test::TempDir& dir, const std::string& page) {
    kest_test::WriteFile(dir / "escape.txt", "1000 key escape down\n1050 key escape up\n");
    const kest_test::ToolRun run = kest_test::Kesttool(
        dir, "game config '" + GameDir(dir).string() + "' --page " + page + " --script '" + (dir / "escape.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    return {run.out};
}

// The toolbar's button n clicked at `ms`: the pointer to the bottom edge (the bar slides in),
// then onto the button, nudged (the root job focuses what a moving pointer is over).
inline std::string ClickBarButton(int32_t ms, int32_t n) {
    const KestDemoRect r = KestDemoToolButton(n);
    const std::string x = std::to_string(r.left + 20);
    return std::to_string(ms - 500) + " move 400 595\n" + std::to_string(ms - 480) + " move 401 595\n" + std::to_string(ms - 50) +
           " move " + x + " 568\n" + std::to_string(ms - 30) + " move " + x + " 569\n" + std::to_string(ms) +
           " button left down\n" + std::to_string(ms + 50) + " button left up\n";
}

// The first line of the global save data's dump (kesttool unseal, cdb dump) with the key; "" when
// none.
inline std::string GlobalSaveLine(const kest_test::TempDir& dir, const std::string& key) {
    const kest_test::ToolRun unseal = kest_test::Kesttool(
        dir, "unseal '" + (GameDir(dir) / "save/data0000.sav").string() + "' '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(unseal.status, 0) << unseal.err;
    const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(dump.status, 0) << dump.err;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        if (line.find(key) != std::string::npos) return line;
    }
    return "";
}

}  // namespace game_test
