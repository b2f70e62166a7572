// The title and the config pages end to end: the real program headless on the demo folder, in
// both layouts. Captures show the maker's logo, the opening's scroll, the waiting title with the
// extras button in its disabled look and the settings sub-menu; the title music sounds. From the
// sub-menu the settings page sets the text speed to "high" (OK); the volume page plays the
// sound-effect sample, drags the music slider and is left with Escape (nothing kept); the
// settings page again sets the full-screen 32-bit mode (OK); the end button ends the run. The
// global save data and "config.cfg" hold the kept settings. Click positions come from
// `kesttool game title` and `kesttool game config` layouts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "run_checks.h"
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
    // 9 px above it), the music slider dragged left, Escape.
    s += SubMenuItem(kVolume - kPage, 2);
    const auto se = l.volume.Point("row 1 sample ");
    const auto bgm = l.volume.Point("row 0 slider ");
    s += Click(kVolume, se.first + 270 + 20, se.second - 9 + 10);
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
    const kest_test::ToolRun made = kest_test::Kesttool(dir, "demo '" + GameDir(dir).string() + "' --layout " + layout);
    ASSERT_EQ(made.status, 0) << made.err;
    kest_test::CopyBuiltModules(GameDir(dir));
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
    // Sound after the sample button (the title music plays on under the page, so this only
    // shows the output did not fall silent).
    EXPECT_GT(WavePeak(wave, kVolume, kVolume + 1000), 1000);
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

// Rounds that set the text speed on the settings page and OK it, killed (SIGKILL) a seeded
// random time after the save folder first changes: the global save data always unseals, as the
// old configuration or the new one. The rounds toggle the speed ("high" one step up from
// "normal", "normal" one step down from "high"), so that each round's OK changes it.
TEST(TitleRun, AProgramKilledAfterOkLeavesTheOldOrTheNewConfiguration) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const PageLayout settings = ConfigLayout(dir, "settings");
    if (::testing::Test::HasFailure()) return;
    fs::remove_all(GameDir(dir) / "save");
    const auto row = settings.Point("row 1 list "), ok = settings.Point("button ok ");
    auto script = [&](const std::string& key) {
        std::string s = "300 move 400 300\n" + Click(kOpeningClick, 100, 100) + SubMenuItem(kWaiting, 1);
        s += ListChoice(kWaiting + kPage, row, key, 1) + Click(kWaiting + kPage + kClose, ok.first + 20, ok.second + 10);
        s += BackAtTitle(kWaiting + kPage + kClose);
        const int32_t end = kWaiting + kPage + kClose + kBack;
        for (int32_t t = end; t < end + 6000; t += 250) s += Click(t, kButtonX + (t / 250) % 2, ButtonY(4));
        return s;
    };
    kest_test::WriteFile(dir / "high.txt", script("up"));
    kest_test::WriteFile(dir / "normal.txt", script("down"));
    const fs::path save = GameDir(dir) / "save";
    const fs::path global = save / "data0000.sav";

    // A first round to its end writes "high".
    int status = 0;
    pid_t child = StartGame(dir, dir / "high.txt");
    ASSERT_GT(child, 0);
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string speed = GlobalValue(dir, "/config/screen/text_speed");
    ASSERT_EQ(speed, "\"high\"");

    SeededRandom random{47};
    for (int round = 0; round < 8; ++round) {
        const std::string old = speed;
        const std::string wanted = old == "\"high\"" ? "\"normal\"" : "\"high\"";
        const std::string unchanged = SaveFileState(save, "data0000.sav");
        child = StartGame(dir, dir / (old == "\"high\"" ? "normal.txt" : "high.txt"));
        ASSERT_GT(child, 0);
        KillAfter(child, [&] { return SaveFileState(save, "data0000.sav") != unchanged; }, random.Next() % 300000);
        speed = GlobalValue(dir, "/config/screen/text_speed");
        EXPECT_TRUE(speed == old || speed == wanted) << "round " << round << ": " << speed;
        if (speed != old && speed != wanted) return;
    }
}

}  // namespace
