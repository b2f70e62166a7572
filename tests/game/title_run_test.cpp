// The title and the config pages end to end: the real program headless on the demo folder, in
// both layouts. Captures show the maker's logo, the opening's scroll, the waiting title with the
// extras button in its disabled look and the settings sub-menu; the title music sounds. From the
// sub-menu the settings page sets the text speed to "high" (OK); the volume page plays the
// sound-effect sample (its knock heard under the music), drags the music slider and is left
// with Escape (nothing kept); the settings page again sets the full-screen 32-bit mode (OK); the
// end button ends the run. The global save data and "config.cfg" hold the kept settings. Click
// positions come from `kesttool game title` and `kesttool game config` layouts.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "run_checks.h"
#include "tools/common/demo_config.h"
#include "tools/common/demo_title.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

std::string At(int32_t ms) { return std::to_string(ms); }
// A click at (x, y), the pointer moved onto it first (a button takes the hover focus only on a
// pointer move).
std::string Click(int32_t ms, int32_t x, int32_t y) {
    return At(ms - 60) + " move " + At(x - 1) + " " + At(y) + "\n" + At(ms - 30) + " move " + At(x) + " " + At(y) + "\n" + At(ms) +
           " button left down\n" + At(ms + 50) + " button left up\n";
}
std::string Key(int32_t ms, const std::string& key) { return At(ms) + " key " + key + " down\n" + At(ms + 50) + " key " + key + " up\n"; }
std::string Capture(const fs::path& out, const std::string& name, int32_t ms) {
    return At(ms) + " capture " + (out / (name + ".png")).string() + "\n";
}

// A value of the global save data by its full key ("/config/screen/screen"), as its dump shows
// it ("- screen=\"full32\""): the dump names each node once and lists its values below it, and
// these keys' names occur once in the global data.
std::string GlobalValue(const kest_test::TempDir& dir, const std::string& key) {
    const size_t slash = key.rfind('/');
    const std::string line = GlobalSaveLine(dir, "- " + key.substr(slash + 1) + "=");
    return line.substr(line.find('=') + 1);
}

}  // namespace

namespace {

// The times of the script (ms from the start). The logo stands from about 1000 ms, the title's
// opening from 2200; a click at kOpeningClick cuts its flash short and the buttons stand by
// kWaiting.
constexpr int32_t kLogo = 1300;
constexpr int32_t kScroll = 3900;
constexpr int32_t kOpeningClick = 4200;
constexpr int32_t kWaiting = 8500;
constexpr int32_t kSubMenu = kWaiting + 1000;  // the settings button for the first page
// A page's controls from 2500 ms after its sub-menu entry (its 700 ms fade done), its OK or
// Escape 2000 ms later; the title then replays its opening: a click 3000 ms after the page's
// close cuts it short, and the buttons stand again 7000 ms after the close.
constexpr int32_t kPage = 2500, kClose = 2000, kBack = 7000;
constexpr int32_t kSettings = kSubMenu + kPage;
constexpr int32_t kVolume = kSettings + kClose + kBack + kPage;
constexpr int32_t kVolumeClose = kVolume + 4000;
// The volume page's sample button: its request counts only once the page's loop runs (from
// about 150 ms after kVolume), a click during the page's opening presses it in vain.
constexpr int32_t kSample = kVolume + 1000;
constexpr int32_t kSettings2 = kVolumeClose + kBack + kPage;
constexpr int32_t kEnd = kSettings2 + kClose + kBack;

const int32_t kButtonX = kDemoTitleButtonX + kDemoTitleButtonW / 2;
int32_t ButtonY(int32_t i) { return kDemoTitleButtonY(i) + kDemoTitleButtonH / 2; }

// The settings button, then `downs` steps down its sub-menu and Enter (the first step focuses
// the first entry).
std::string SubMenuItem(int32_t ms, int32_t downs) {
    std::string s = Click(ms, kButtonX, ButtonY(2));
    for (int32_t i = 0; i < downs; ++i) s += Key(ms + 600 + 200 * i, "down");
    return s + Key(ms + 600 + 200 * downs, "return");
}

// A list row's popup opened by a click on its text button, `steps` key presses from the current
// option ("up" or "down"), Enter.
std::string ListChoice(int32_t ms, std::pair<int32_t, int32_t> row, const std::string& key, int32_t steps) {
    std::string s = Click(ms, row.first + 120, row.second + 16);
    for (int32_t i = 0; i < steps; ++i) s += Key(ms + 600 + 200 * i, key);
    return s + Key(ms + 600 + 200 * steps, "return");
}

struct Layouts {
    PageLayout settings, volume;
};

// The opening click after a page closed at `ms`.
std::string BackAtTitle(int32_t ms) { return Click(ms + 3000, 100, 100); }

std::string TitleScript(const fs::path& out, const Layouts& l) {
    std::string s = "300 move 400 300\n";
    s += Capture(out, "logo", kLogo) + Capture(out, "scroll", kScroll);
    s += Click(kOpeningClick, 100, 100);
    s += Capture(out, "title", kWaiting - 100);
    s += Click(kWaiting, kButtonX, ButtonY(2)) + Capture(out, "submenu", kWaiting + 600);
    s += Key(kWaiting + 800, "escape");
    // The settings page: the text speed up one step to "high", OK.
    s += SubMenuItem(kSubMenu, 1);
    const auto ok = l.settings.Point("button ok ");
    s += ListChoice(kSettings, l.settings.Point("row 1 list "), "up", 1);
    s += Click(kSettings + kClose, ok.first + 20, ok.second + 10) + BackAtTitle(kSettings + kClose);
    // The volume page: the sound-effect sample (its button 270 px right of the slider row and
    // 9 px above it; its knock is over by the drag), the music slider dragged left, Escape.
    s += SubMenuItem(kVolume - kPage, 2);
    const auto se = l.volume.Point("row 1 sample ");
    const auto bgm = l.volume.Point("row 0 slider ");
    s += Click(kSample, se.first + 270 + 20, se.second - 9 + 10);
    s += Capture(out, "volume-before-drag", kVolume + 1900);
    const int32_t thumbX = bgm.first + 220 * 6 / 10;  // the thumb at -4 of -10..0 on the 220-pixel slider
    s += At(kVolume + 2000) + " move " + At(thumbX) + " " + At(bgm.second + 12) + "\n";
    s += At(kVolume + 2050) + " button left down\n";
    for (int32_t i = 1; i <= 8; ++i) s += At(kVolume + 2050 + 50 * i) + " move " + At(thumbX - 20 * i) + " " + At(bgm.second + 12) + "\n";
    s += At(kVolume + 2600) + " button left up\n";
    s += Capture(out, "volume-dragged", kVolume + 2900);
    s += Key(kVolumeClose, "escape") + BackAtTitle(kVolumeClose);
    // The settings page again: the display mode two steps down to the 32-bit full screen, OK.
    s += SubMenuItem(kSettings2 - kPage, 1);
    s += ListChoice(kSettings2, l.settings.Point("row 0 list "), "down", 2);
    s += Click(kSettings2 + kClose, ok.first + 20, ok.second + 10) + BackAtTitle(kSettings2 + kClose);
    // The end button, clicked until the run ends.
    for (int32_t t = kEnd; t < kEnd + 6000; t += 250) s += Click(t, kButtonX + (t / 250) % 2, ButtonY(4));
    return s;
}

}  // namespace

namespace {

using Frame = CapturedFrame;
// Whether the two captures differ anywhere in the rectangle.
bool Differ(const Frame& a, const Frame& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            if (a.At(x, y) != b.At(x, y)) return true;
        }
    }
    return false;
}

void RunTheTitle(const char* layout) {
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    const Layouts layouts{ConfigLayout(dir, "settings"), ConfigLayout(dir, "volume")};
    if (::testing::Test::HasFailure()) return;
    fs::remove_all(GameDir(dir) / "save");  // the layout runs wrote nothing kept, but start clean

    const fs::path out = dir / "out";
    fs::create_directories(out);
    kest_test::WriteFile(dir / "script.txt", TitleScript(out, layouts));
    const fs::path wave = dir / "sound.wav";
    const GameRun run =
        RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "' KEST_AUDIO_OUT='" + wave.string() + "'");
    ExpectCleanRun(run, layout);

    // The maker's logo: its light frame and dark face on black.
    const Frame logo = ReadCapture(out / "logo.png");
    EXPECT_EQ(logo.At(100, 100), 0x000000u);
    EXPECT_EQ(logo.At(303, 223), 0xE0E0E0u);
    EXPECT_EQ(logo.At(320, 240), 0x101010u);
    // The opening's scroll: a band of its sky (blue twice the red, green two thirds of the blue).
    const Frame scroll = ReadCapture(out / "scroll.png");
    const uint32_t band = scroll.At(20, 300);
    const int32_t r = band >> 16, g = (band >> 8) & 0xFF, b = band & 0xFF;
    EXPECT_GT(b, 20) << std::hex << band;
    EXPECT_NEAR(r, b / 2, 2) << std::hex << band;
    EXPECT_NEAR(g, b * 2 / 3, 2) << std::hex << band;
    // The waiting title: its ground, the new-game button's normal face and the extras button's
    // disabled face.
    const Frame title = ReadCapture(out / "title.png");
    EXPECT_EQ(title.At(60, 100), kDemoTitleGround & 0xFFFFFFu);
    EXPECT_EQ(title.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(0) + 5), 0x3A5A90u);
    EXPECT_EQ(title.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(3) + 5), kDemoTitleDisabled & 0xFFFFFFu);
    // The settings sub-menu over the title at (button x - 20, button y - 20).
    const Frame submenu = ReadCapture(out / "submenu.png");
    EXPECT_TRUE(Differ(title, submenu, kDemoTitleButtonX - 20, kDemoTitleButtonY(2) - 20, kDemoTitleButtonX + 40, kDemoTitleButtonY(2)));
    EXPECT_EQ(submenu.At(60, 100), kDemoTitleGround & 0xFFFFFFu);
    // The title music from the opening on.
    EXPECT_GT(WavePeak(wave, kScroll, kWaiting), 1000);
    // The sample button's knock under the title music: its low pitch, which no note of the
    // music has, sounds loud after the click and not before it (the loudest 100 ms of each
    // side; the written sound runs about 100 ms ahead of the script's clock).
    const double before = LoudestTone(wave, kSample - 1000, kSample - 300, kDemoKnockHz);
    const double knock = LoudestTone(wave, kSample - 300, kSample + 600, kDemoKnockHz);
    EXPECT_GT(knock, 1000) << layout << ": the knock's pitch before the click " << before;
    EXPECT_GT(knock, 20 * before) << layout;
    // The music slider moved under the drag.
    const auto bgm = layouts.volume.Point("row 0 slider ");
    EXPECT_TRUE(Differ(ReadCapture(out / "volume-before-drag.png"), ReadCapture(out / "volume-dragged.png"), bgm.first, bgm.second, bgm.first + 220,
                       bgm.second + 24));

    // What the OKs kept: the text speed, the display mode; the cancelled volume page left the
    // music volume at its initial -4.
    EXPECT_EQ(GlobalValue(dir, "/config/screen/text_speed"), "\"high\"");
    EXPECT_EQ(GlobalValue(dir, "/config/screen/screen"), "\"full32\"");
    EXPECT_EQ(GlobalValue(dir, "/config/volume/bgm"), "-4");
    EXPECT_NE(kest_test::ReadFile(GameDir(dir) / "config.cfg").find("\nscreen=full32\n"), std::string::npos);
}

TEST(TitleRun, FoldersLayout) { RunTheTitle("folders"); }
TEST(TitleRun, ArchivesLayout) { RunTheTitle("archives"); }

// Rounds that set the text speed on the settings page and OK it, killed (SIGKILL) around the
// moment the OK writes the global save data: the data always unseals, as the old configuration
// or the new one. The rounds toggle the speed ("high" one step up from "normal", "normal" one
// step down from "high"), so that each round's OK changes it.
//   Each script captures a marker frame 100 ms before its OK. A first round, run to its end,
// measures how long after the marker the data is written; each later round is killed a
// seeded random time after the marker, between the latest time known to leave the old data and
// the earliest known to leave the new one, which then close in on the write itself. Rounds that
// all saw the old data would have killed before the write, rounds that all saw the new one after
// it; both must be seen, or the rounds tested nothing of the write.
TEST(TitleRun, AProgramKilledAfterOkLeavesTheOldOrTheNewConfiguration) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const PageLayout settings = ConfigLayout(dir, "settings");
    if (::testing::Test::HasFailure()) return;
    fs::remove_all(GameDir(dir) / "save");
    const auto row = settings.Point("row 1 list "), ok = settings.Point("button ok ");
    const fs::path marker = dir / "marker.png";
    auto script = [&](const std::string& key) {
        const int32_t okAt = kWaiting + kPage + kClose;
        std::string s = "300 move 400 300\n" + Click(kOpeningClick, 100, 100) + SubMenuItem(kWaiting, 1);
        s += ListChoice(kWaiting + kPage, row, key, 1) + At(okAt - 100) + " capture " + marker.string() + "\n";
        s += Click(okAt, ok.first + 20, ok.second + 10) + BackAtTitle(okAt);
        const int32_t end = okAt + kBack;
        for (int32_t t = end; t < end + 6000; t += 250) s += Click(t, kButtonX + (t / 250) % 2, ButtonY(4));
        return s;
    };
    kest_test::WriteFile(dir / "high.txt", script("up"));
    kest_test::WriteFile(dir / "normal.txt", script("down"));
    const fs::path save = GameDir(dir) / "save";
    const fs::path global = save / "data0000.sav";
    using Clock = std::chrono::steady_clock;
    // Waits until the condition holds, for as long as the program runs: it ends by itself (its
    // script quits from the title, or the run ends 60 s of play after the script's last line),
    // so no load makes the wait give up early.
    auto await = [](pid_t program, const std::function<bool()>& condition) {
        return AwaitWhileRunning(program, condition);
    };

    // A first round to its end writes "high"; the time from its marker to its write bounds the
    // later rounds' kills.
    int status = 0;
    pid_t child = StartGame(dir, dir / "high.txt");
    ASSERT_GT(child, 0);
    const bool marked = await(child, [&] { return fs::exists(marker); });
    const auto markedAt = Clock::now();
    const bool written = await(child, [&] { return fs::exists(global); });
    const auto writtenAt = Clock::now();
    waitpid(child, &status, 0);
    ASSERT_TRUE(marked && written) << "no marker or no write";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string speed = GlobalValue(dir, "/config/screen/text_speed");
    ASSERT_EQ(speed, "\"high\"");

    // The kill's delay after the marker, in microseconds: at `before` a round is known to leave the
    // old data, at `after` the new (three times the first round's delay, and 50 ms more).
    int64_t before = 0;
    int64_t after = 3 * std::chrono::duration_cast<std::chrono::microseconds>(writtenAt - markedAt).count() + 50000;
    uint32_t seed = 47;
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFFu;
    };
    // The temporary files a write killed in flight leaves beside the data.
    auto temporaries = [&] {
        int32_t n = 0;
        for (const auto& e : fs::directory_iterator(save)) n += e.path().filename().string().rfind("data0000.sav.", 0) == 0 ? 1 : 0;
        return n;
    };
    int32_t olds = 0, news = 0;
    std::string delays;  // per round: the delay in microseconds, the data seen, a write caught in flight
    for (int round = 0; round < 8; ++round) {
        const std::string old = speed;
        const int32_t leftBefore = temporaries();
        const std::string wanted = old == "\"high\"" ? "\"normal\"" : "\"high\"";
        fs::remove(marker);
        child = StartGame(dir, dir / (old == "\"high\"" ? "normal.txt" : "high.txt"));
        ASSERT_GT(child, 0);
        const bool seen = await(child, [&] { return fs::exists(marker); });
        const int64_t delay = before + (after - before) * (4096 + int64_t(next()) % 24576) / 32768;  // 1/8 to 7/8 of the way
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ASSERT_TRUE(seen) << "round " << round << ": no marker";
        speed = GlobalValue(dir, "/config/screen/text_speed");
        delays += " " + std::to_string(delay) + (speed == old ? " old" : " new") + (temporaries() > leftBefore ? " (in flight)" : "") + ",";
        ASSERT_TRUE(speed == old || speed == wanted) << "round " << round << ": " << speed;
        if (speed == old) {
            before = delay;
            ++olds;
        } else {
            after = delay;
            ++news;
        }
    }
    EXPECT_GT(olds, 0) << "every round was killed after the write:" << delays;
    EXPECT_GT(news, 0) << "every round was killed before the write:" << delays;
}

}  // namespace
