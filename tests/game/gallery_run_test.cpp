// The gallery end to end: the real program headless on a demo folder, in both layouts. A first
// game takes the true ending, which offers the fountain memory in the story's menu and enables
// the title's extras button at once (captured on the title it returns to); the second
// game takes that entry, sees the event pictures of the event scene, answers its "mem_no" menu
// and leaves through the item that opens the gallery. There the pictures, the viewer, a scene
// replay, the music and Escape are checked from captures and the written sound; after Escape
// the story resumes at the menu it was left from. A last run reaches the gallery from the
// title's extras sub-menu and comes back to the title.
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "run_checks.h"
#include "tools/common/demo_game.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/demo_save.h"
#include "tools/common/demo_title.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The second game's script, in times from the new game's start. The story's pages and menus
// are clicked at two heights in turn: 354 is the fifth of the five entries of the story's menu
// (330..378) and misses the later menus; 262 lies in the gap of the five-entry menu and picks
// the "mem_no" menu's second entry (240..288, the branch with the wide picture 40). Neither
// reaches the one entry of the last menu (210..258), so the game waits there for its click.
constexpr int32_t kRouteEnd = 22000;
constexpr int32_t kGalleryItem = 23000;
constexpr int32_t kGallery = 26500;  // the gallery idle in picture mode
constexpr int32_t kEscape = kGallery + 24000;
constexpr int32_t kResumed = kEscape + 6000;  // the story's last menu again
// The first game's title after its true ending, its opening played out (from the new game's
// start): the buttons stand from about 30750 ms; the end button is clicked from 500 ms later.
constexpr int32_t kTitleAfterTrue = 31500;

std::string Click(int32_t x, int32_t y, int32_t t) {
    return std::to_string(t - 30) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(t - 10) +
           " move " + std::to_string(x + 1) + " " + std::to_string(y) + "\n" + std::to_string(t) + " button left down\n" +
           std::to_string(t + 50) + " button left up\n";
}
std::string Key(const char* key, int32_t t) {
    return std::to_string(t) + " key " + key + " down\n" + std::to_string(t + 50) + " key " + key + " up\n";
}
std::string Capture(const fs::path& out, const std::string& name, int32_t t) {
    return std::to_string(t) + " capture " + (out / (name + ".png")).string() + "\n";
}

std::string GalleryScript(const fs::path& out) {
    std::string s;
    for (int32_t t = 3200; t < kRouteEnd; t += 250) s += Click(400, (t / 250) % 2 == 0 ? 354 : 262, t);
    s += Capture(out, "last-menu", kGalleryItem - 100);
    s += Click(400, 230, kGalleryItem);
    const int32_t g = kGallery;
    // Pictures: the list, then the wide picture's group; two right-arrow presses; a click back.
    s += Capture(out, "pictures", g);
    s += Click(440, 140, g + 500);
    s += Capture(out, "viewer-0", g + 1900);
    s += Key("right", g + 2000) + Key("right", g + 2400);
    s += Capture(out, "viewer-1", g + 2700);
    s += Click(440, 140, g + 3500);
    s += Capture(out, "pictures-again", g + 4500);
    // Scenes: the mode button, then the read scene. In the replay the pointer goes to the
    // bottom edge (the toolbar slides in), then clicks turn the first page and choose the
    // "mem_only" menu's first entry; one click turns the next page, two leave the branch's.
    s += Click(260, 40, g + 5000);
    s += Capture(out, "scenes", g + 5800);
    s += Click(110, 140, g + 6500);
    s += Capture(out, "replay-0", g + 8700);
    s += std::to_string(g + 8800) + " move 450 597\n" + std::to_string(g + 8850) + " move 451 598\n";
    s += Capture(out, "replay-bar", g + 9500);
    for (int32_t t = g + 10000; t < g + 12500; t += 250) s += Click(400 + (t / 250) % 2, 200, t);
    s += Capture(out, "replay-menu", g + 10400);
    s += Click(600, 400, g + 14000);
    s += Capture(out, "replay-branch", g + 15000);
    s += Click(600, 400, g + 15500) + Click(600, 400, g + 16500);
    for (int32_t t = g + 15500; t < g + 19000; t += 100) s += Capture(out, "return-" + std::to_string(t - g), t);
    // Music: the mode button, then the third entry.
    s += Click(410, 40, g + 20000);
    s += Capture(out, "music-0", g + 20800);
    s += Click(300, 360, g + 22000);
    s += Capture(out, "music-1", g + 22500);
    s += Key("escape", kEscape);
    // The chapter resumes at its save point, the last menu; the window's close ends the run.
    for (int32_t t = kEscape + 500; t <= kResumed; t += 500) s += Capture(out, "resumed-" + std::to_string(t - kEscape), t);
    s += std::to_string(kResumed + 500) + " answer ok\n" + std::to_string(kResumed + 500) + " close\n";
    return FromNewGame(s);
}

using Frame = CapturedFrame;

// The pitch of the left channel of a 16-bit 44.1 kHz stereo WAVE from fromMs to toMs, by its
// zero crossings; 0 without such data.
double ToneHz(const fs::path& wave, int32_t fromMs, int32_t toMs) {
    const std::string bytes = kest_test::ReadFile(wave);
    const size_t data = bytes.find("data");
    if (data == std::string::npos) return 0;
    auto sample = [&](size_t frame) {
        const size_t at = data + 8 + frame * 4;
        return at + 1 < bytes.size() ? int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8) : 0;
    };
    const size_t from = size_t(fromMs) * 441 / 10, to = size_t(toMs) * 441 / 10;
    int32_t crossings = 0;
    for (size_t i = from + 1; i < to; ++i) crossings += (sample(i - 1) < 0) != (sample(i) < 0) ? 1 : 0;
    return crossings / 2.0 / ((toMs - fromMs) / 1000.0);
}

void RunTheGallery(const char* layout) {
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);

    // The true ending: the third of the menu's three entries. The title it returns to in the
    // same run shows the extras button enabled (its normal face, not the disabled grey): the
    // title reads the true endings' count anew at each call.
    const fs::path out = dir / "out";
    fs::create_directories(out);
    kest_test::WriteFile(dir / "first.txt", FromNewGame(NudgedClicks(400, 310, 3200, 20000) + Capture(out, "title-after-true", kTitleAfterTrue)) +
                                                QuitAtTitle(kTitleAfterTrue + 500));
    const GameRun first = RunGame(dir, "KEST_SCRIPT='" + (dir / "first.txt").string() + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_NE(GlobalSaveLine(dir, "q48_open").find("=1"), std::string::npos);
    const Frame afterTrue = ReadCapture(out / "title-after-true.png");
    EXPECT_EQ(afterTrue.At(100, 300), kDemoTitleGround & 0xFFFFFFu) << layout;
    EXPECT_EQ(afterTrue.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(0) + 5), 0x3A5A90u) << layout;
    EXPECT_EQ(afterTrue.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(3) + 5), 0x3A5A90u) << layout;
    kest_test::WriteFile(dir / "second.txt", GalleryScript(out));
    const fs::path wave = dir / "sound.wav";
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "second.txt").string() + "' KEST_AUDIO_OUT='" + wave.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The only box: the close's question. The chapter left for the gallery came back where it
    // was left: the story's last menu with its one entry over the wide picture 40, as before
    // its click.
    const size_t box = run.err.find("messagebox: ");
    ASSERT_NE(box, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("messagebox: ", box + 1), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("サブタイトルへの復帰に失敗しました"), std::string::npos) << run.err;
    const Frame lastMenu = ReadCapture(out / "last-menu.png");
    const Frame resumed = ReadCapture(out / ("resumed-" + std::to_string(kResumed - kEscape) + ".png"));
    for (const auto& [x, y] : {std::pair{4, 100}, {44, 100}, {400, 100}, {180, 234}, {300, 230}, {600, 250}}) {
        EXPECT_EQ(resumed.At(x, y), lastMenu.At(x, y)) << layout << " " << x << "," << y;
    }
    EXPECT_EQ(resumed.At(44, 100), 0x8040B0u) << layout;
    EXPECT_NE(resumed.At(600, 250), 0x8040B0u) << layout;  // the menu entry's plate

    // Pictures: the groups seen (1; 10 of 10-12; 40) in the list's first three cells with
    // their thumbnails, the full frame (thumb_full.pgx's face, gold) on the complete groups
    // and the plain one (grey) on 10-12; the fourth cell is empty.
    const Frame pictures = ReadCapture(out / "pictures.png");
    const int32_t cellW = kDemoGalleryThumb[0] + (kDemoGalleryList[2] - kDemoGalleryList[0] - 4 * kDemoGalleryThumb[0]) / 3;
    auto thumb = [&](int32_t cell) { return pictures.At(kDemoGalleryList[0] + cell * cellW + 70, kDemoGalleryList[1] + 50); };
    auto frame = [&](int32_t cell) { return pictures.At(kDemoGalleryList[0] + cell * cellW + 1, kDemoGalleryList[1] + 1); };
    EXPECT_EQ(thumb(0), kDemoEventThumbColour & 0xFFFFFFu);
    EXPECT_EQ(thumb(1), 0xB04040u);
    EXPECT_EQ(thumb(2), 0x8040B0u);
    EXPECT_EQ(thumb(3), pictures.At(600, 400));
    EXPECT_EQ(frame(1), 0x606060u);
    EXPECT_EQ(frame(2), 0xC0A020u);
    // The percentage, 3 of 9: two equal digits, right-aligned in "%percent" (610..680, 30..44).
    std::vector<int32_t> inked;
    const uint32_t ground = pictures.At(612, 30);
    for (int32_t x = 610; x < 680; ++x) {
        for (int32_t y = 30; y < 44; ++y) {
            if (pictures.At(x, y) != ground) {
                inked.push_back(x);
                break;
            }
        }
    }
    ASSERT_FALSE(inked.empty());
    std::vector<std::pair<int32_t, int32_t>> digits;  // column runs
    for (const int32_t x : inked) {
        if (digits.empty() || x != digits.back().second + 1) digits.emplace_back(x, x);
        digits.back().second = x;
    }
    ASSERT_EQ(digits.size(), 2u);
    ASSERT_EQ(digits[0].second - digits[0].first, digits[1].second - digits[1].first);
    for (int32_t dx = 0; dx <= digits[0].second - digits[0].first; ++dx) {
        for (int32_t y = 30; y < 44; ++y) EXPECT_EQ(pictures.At(digits[0].first + dx, y), pictures.At(digits[1].first + dx, y));
    }

    // The viewer: the 1600-pixel picture centred at -400 (its bars every 100 px at screen 0,
    // 100, ...), then 2 x 1600 / 20 further left (bars at 40, 140, ...); a click returns.
    const Frame v0 = ReadCapture(out / "viewer-0.png"), v1 = ReadCapture(out / "viewer-1.png");
    for (const int32_t x : {4, 404}) {
        EXPECT_EQ(v0.At(x, 300), 0xFFFFFFu) << x;
        EXPECT_EQ(v1.At(x, 300), 0x8040B0u) << x;
        EXPECT_EQ(v0.At(x + 40, 300), 0x8040B0u) << x;
        EXPECT_EQ(v1.At(x + 40, 300), 0xFFFFFFu) << x;
    }
    EXPECT_EQ(ReadCapture(out / "pictures-again.png").At(600, 400), pictures.At(600, 400));

    // Scenes: the read scene listed with its picture's thumbnail (20, green).
    const Frame scenes = ReadCapture(out / "scenes.png");
    EXPECT_EQ(scenes.At(kDemoGalleryList[0] + 70, kDemoGalleryList[1] + 50), 0x40B040u);
    // The replay: the scene's picture 10; the toolbar over its bottom once the pointer is there.
    const Frame r0 = ReadCapture(out / "replay-0.png"), bar = ReadCapture(out / "replay-bar.png");
    EXPECT_EQ(r0.At(450, 100), 0xB04040u);
    EXPECT_EQ(r0.At(450, 595), 0xB04040u);
    EXPECT_NE(bar.At(450, 595), 0xB04040u);
    // The "mem_only" menu's two entries over the picture.
    const Frame menu = ReadCapture(out / "replay-menu.png");
    EXPECT_NE(menu.At(450, 200), 0xB04040u);
    EXPECT_NE(menu.At(450, 264), 0xB04040u);
    EXPECT_EQ(menu.At(450, 234), 0xB04040u);
    // The "mem_no" menu went at once to the first entry's branch: its background 2 (the
    // fountain the page speaks of).
    const std::vector<uint32_t> bg2 = KestDemoBackground(2);
    EXPECT_EQ(ReadCapture(out / "replay-branch.png").At(400, 100), bg2[100 * 800 + 400] & 0xFFFFFFu);
    // "$event_return": white, then the gallery in scene mode again.
    bool white = false;
    for (int32_t t = 15500; t < 19000; t += 100) {
        const Frame f = ReadCapture(out / ("return-" + std::to_string(t) + ".png"));
        white = white || (f.At(400, 100) == 0xFFFFFFu && f.At(110, 140) == 0xFFFFFFu && f.At(700, 500) == 0xFFFFFFu);
    }
    EXPECT_TRUE(white);
    const Frame back = ReadCapture(out / "return-18900.png");
    EXPECT_EQ(back.At(kDemoGalleryList[0] + 70, kDemoGalleryList[1] + 50), 0x40B040u);

    // Music: "m01.wav" (the second button) on at first, then the third after its click; the
    // sound carries m01's tone, then m02's.
    const Frame m0 = ReadCapture(out / "music-0.png"), m1 = ReadCapture(out / "music-1.png");
    EXPECT_NE(m0.At(500, 250), m0.At(500, 370));
    EXPECT_EQ(m1.At(500, 250), m0.At(500, 370));
    EXPECT_NE(m1.At(500, 370), m1.At(500, 250));
    const int32_t g = kNewGameMs + kGallery;
    EXPECT_NEAR(ToneHz(wave, g + 20900, g + 21700), kDemoGalleryTones[0], 10);
    EXPECT_NEAR(ToneHz(wave, g + 22500, g + 23300), kDemoGalleryTones[1], 10);
}

TEST(GalleryRun, TheStoryReachesTheGalleryFolders) { RunTheGallery("folders"); }
TEST(GalleryRun, TheStoryReachesTheGalleryArchives) { RunTheGallery("archives"); }

// The title's way in: the pointer into the window and a click that cuts the opening short
// (times from the start of the run), then the extras button (enabled: the true ending was seen)
// once it stands, then the first item of its sub-menu, "回想モード" (the menu lies at the
// button's place less 20; with the glyph fonts its items are 26 high, 16 below its top).
// The pointer is moved onto each before its click: a button takes the focus only on a move.
constexpr int32_t kExtrasMs = 5650, kMemoryItemMs = 6350;
constexpr int32_t kExtrasX = kDemoTitleButtonX + 90, kExtrasY = kDemoTitleButtonY(3) + 20;
constexpr int32_t kMemoryItemX = kDemoTitleButtonX + 40, kMemoryItemY = kDemoTitleButtonY(3) - 20 + 16 + 13;
// The gallery idle in picture mode (from about 1750 ms after the item's click); Escape; the
// title's opening again, cut short by a click; the title waiting (about 2750 ms after it).
constexpr int32_t kFromTitleGallery = kMemoryItemMs + 3000;
constexpr int32_t kFromTitleEscape = kFromTitleGallery + 500;
constexpr int32_t kTitleAgainClick = kFromTitleEscape + 2500;
constexpr int32_t kTitleAgain = kTitleAgainClick + 4000;

std::string TitleGalleryScript(const fs::path& out) {
    std::string s = "300 move 400 300\n2800 button left down\n2850 button left up\n";
    s += Click(kExtrasX, kExtrasY, kExtrasMs) + Click(kMemoryItemX, kMemoryItemY, kMemoryItemMs);
    s += Capture(out, "gallery", kFromTitleGallery);
    s += Key("escape", kFromTitleEscape);
    s += Click(400, 300, kTitleAgainClick);
    s += Capture(out, "title", kTitleAgain);
    s += QuitAtTitle(kTitleAgain + 500 - kNewGameMs);
    // A run that missed its way still ends (the test then fails on its box).
    const std::string end = std::to_string(kTitleAgain + 20000);
    return s + end + " answer ok\n" + end + " close\n";
}

TEST(GalleryRun, TheTitlesExtrasOpenTheGalleryAndLeadBack) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);  // the fonts: the title's sub-menu lays its items out by their text
    SeeTrueEnding(dir);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    kest_test::WriteFile(dir / "title.txt", TitleGalleryScript(out));
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "title.txt").string() + "'");
    ExpectCleanRun(run, "folders");

    // The gallery in picture mode over its background: the picture mode's button on (a lighter
    // face than the scene mode's), the others alike.
    const Frame gallery = ReadCapture(out / "gallery.png");
    EXPECT_EQ(gallery.At(10, 300), 0x182838u);
    EXPECT_NE(gallery.At(100, 45), gallery.At(250, 45));
    EXPECT_EQ(gallery.At(250, 45), gallery.At(400, 45));
    // The waiting title: its ground and the extras button's enabled face.
    const Frame title = ReadCapture(out / "title.png");
    EXPECT_EQ(title.At(100, 300), kDemoTitleGround & 0xFFFFFFu);
    EXPECT_EQ(title.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(3) + 5), 0x3A5A90u);
}

}  // namespace
