// The tour of the whole demo game: one run of the real program from a fresh demo folder, as an
// input script with its capture checkpoints and their checks. The headless runs in both layouts
// use it (tests/game/tour_run_test.cpp); a windowed run or a sanitizer build runs the same script
// (the platform is only the run's environment):
//
//   const std::string script = tour::TourScript(out, tour::ChartKeys(dir, tour::kStoryMusicZero, "s.txt"),
//                                               tour::ChartKeys(dir, tour::kFreePlayMusicZero, "f.txt"));
//   ... run it ..., then ExpectCleanRun(run, layout) and, on the headless clock, tour::CheckCaptures(out).
//
// On the real clock the captures come at other moments of the game, so there only their names
// (TourCaptures) hold.
//
// The path, in times of the run (ms; the headless clock is virtual, so every run of one build
// sees the same frames at the same times):
//   game 1: logo, title (extras disabled), new game, the name query: "enter", the name 山田 太郎
//           typed, "keep"; the first page, the voiced page, a quick save from the toolbar, a save
//           into slot 1 from the toolbar's save button; pages on to the first choice (its
//           automatic save), the fountain: the true ending, the fin, back at the title.
//   game 2: the title with extras enabled, new game, "keep"; the first choice's fourth entry
//           (the second chapter, offered after the true ending): the scripted scenes, the route
//           menu's first entry (route 1), the lullaby, the last menu's snowball game won with
//           every note hit (keys from `kesttool chart keys`), the page after a win, the staff
//           roll (its credits in view, then ended with Escape), the fin, back at the title.
//   extras: the gallery (a picture full size, the scene list, a music track), free play (song
//           101 hard, every note hit, its result and ranking), the load screen (slot 1, pages
//           played on to the face marks' page, the toolbar's tip, the history with its bar
//           beside the toolbar, the system menu's "back to the title"), the settings page (from
//           the title's popup; text speed up to "high", OK), the volume page (the music slider
//           dragged, OK), the end button.
// The demo's second chapter opens only after the first chapter's true ending, so the tour plays
// two games and the global data counts two true endings.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_common.h"
#include "tools/common/demo_ending.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/demo_game.h"
#include "tools/common/demo_menu.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_picture.h"
#include "tools/common/demo_save.h"
#include "tools/common/demo_scenes.h"
#include "tools/common/demo_title.h"
#include "tools/common/demo_textwin.h"
#include "tools/common/demo_toolbar.h"

namespace tour {

namespace fs = std::filesystem;

// The music's zero of the two minigame songs on the run's clock (the trace's first "music ...
// position <p>" line at <ms> gives ms - p): the key scripts are made for these.
inline constexpr int64_t kStoryMusicZero = 112900;
inline constexpr int64_t kFreePlayMusicZero = 199800;

inline std::string At(int64_t ms) { return std::to_string(ms); }
// A click at (x, y), the pointer moved onto it first (a button takes the hover focus only on a
// pointer move).
inline std::string Click(int64_t ms, int32_t x, int32_t y) {
    return At(ms - 60) + " move " + At(x - 1) + " " + At(y) + "\n" + At(ms - 30) + " move " + At(x) + " " + At(y) + "\n" + At(ms) +
           " button left down\n" + At(ms + 50) + " button left up\n";
}
inline std::string Key(int64_t ms, const std::string& key) { return At(ms) + " key " + key + " down\n" + At(ms + 50) + " key " + key + " up\n"; }
inline std::string Capture(const fs::path& out, const std::string& name, int64_t ms) {
    return At(ms) + " capture " + (out / (name + ".png")).string() + "\n";
}
// Clicks at (x, y) every 250 ms in [from, until), the pointer nudged before each; the
// toolbar's button n (the pointer to the bottom edge, where the bar slides in, then onto it).
inline std::string Clicks(int32_t x, int32_t y, int64_t from, int64_t until) {
    return game_test::NudgedClicks(x, y, static_cast<int32_t>(from), static_cast<int32_t>(until));
}
inline std::string BarButton(int64_t ms, int32_t n) { return game_test::ClickBarButton(static_cast<int32_t>(ms), n); }
// Slot n (1 .. 10) of the save screen's page: two columns of five rows.
inline KestDemoRect SlotCell(int32_t n) {
    const int32_t col = (n - 1) % 2, row = (n - 1) / 2;
    const int32_t left = kDemoSaveList.left + col * kDemoSaveCellW, top = kDemoSaveList.top + row * kDemoSaveCellH;
    return {left, top, left + kDemoSaveCellW, top + kDemoSaveCellH};
}
inline std::string ClickSlot(int64_t ms, int32_t n) { return Click(ms, SlotCell(n).left + 150, SlotCell(n).top + 45); }
inline uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }
inline uint32_t BackgroundAt(int32_t number, int32_t x, int32_t y) { return Rgb(KestDemoBackground(number)[static_cast<size_t>(y) * 800 + x]); }

// Waits: the lines after one run once the game shows what the tour shows from that moment on
// the virtual clock (a colour at a point, or a text of the debug output), so that a run on the
// real clock, slowed by other work, goes on from where the game is, with the same distances to
// it; one that waited in vain lost its way (the script says so on standard error). Each wait's
// time is when its colour comes to stay on the virtual clock (every 50 ms looked at), so there
// it holds at once.
inline constexpr int64_t kWaitLimitMs = 20000;
// Colours the waits look for, as the tour shows them: the common windows' button face (the name
// query, the settings page's OK), a used slot of the save and load screens, a menu entry's face, the volume page's OK, the system menu,
// the viewer's picture, free play's hard button.
inline constexpr uint32_t kCommonButtonFace = 0x5070A0, kUsedSlotFace = 0x506890;
inline constexpr uint32_t kMenuEntryFace = kDemoMenuColours[1] & 0xFFFFFFu, kVolumeOkFace = 0x46648E, kSystemMenuFace = 0x3B4963;
// The system menu's entry under the pointer, at a point of the highlight left of its words.
inline constexpr uint32_t kSystemMenuEntryUnderPointer = 0x5870A0;
inline constexpr int32_t kSystemMenuProbeX = 130;
inline constexpr uint32_t kViewerPicture = kDemoEventThumbColour & 0xFFFFFFu, kFreePlayHard = 0xC04848;
// The score digits of "num.pgx", and a pixel that the digit 0 shows white (its first opaque
// one, in its cell): the ranking's first row shows that digit first (its score has fewer than
// ten digits).
inline const KestDemoPicture& ScoreDigits() {
    static const KestDemoPicture digits = [] {
        KestDemoPicture p(1, 1, 0);
        std::string error;
        EXPECT_TRUE(KestDemoScoreDigits(p, error)) << error;
        return p;
    }();
    return digits;
}
inline std::pair<int32_t, int32_t> DigitZeroStroke() {
    const KestDemoPicture& digits = ScoreDigits();
    if (digits.Height() != kDemoScoreDigitH) return {0, 0};
    for (int32_t y = 0; y < kDemoScoreDigitH; ++y)
        for (int32_t x = 0; x < kDemoScoreDigitW; ++x)
            if (digits.At(x, y) == 0xFFFFFFFFu) return {x, y};
    return {0, 0};
}
// The digit a frame shows in the score digit's cell at (x, y), or -1.
inline int32_t ShownDigit(const game_test::CapturedFrame& f, int32_t x, int32_t y) {
    return f.pixels.size() == 800u * 600u ? KestDemoShownDigit(ScoreDigits(), f.pixels.data(), 800, 600, x, y) : -1;
}
inline std::string WaitFor(int64_t ms, int32_t x, int32_t y, uint32_t rgb) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06x", rgb & 0xFFFFFFu);
    return At(ms) + " wait " + At(kWaitLimitMs) + " pixel " + At(x) + " " + At(y) + " " + colour + "\n";
}
// The same, clicking at (cx, cy) every 250 ms while it holds: for a colour that pages clicked
// through lead to.
inline std::string WaitClicking(int64_t ms, int32_t x, int32_t y, uint32_t rgb, int32_t cx, int32_t cy) {
    std::string line = WaitFor(ms, x, y, rgb);
    return line.substr(0, line.size() - 1) + " clicking " + At(cx) + " " + At(cy) + "\n";
}
inline std::string WaitForText(int64_t ms, const std::string& text) { return At(ms) + " wait " + At(kWaitLimitMs) + " text " + text + "\n"; }
// The minigame's trace line once its song plays: on the virtual clock 5 ms after its zero.
inline std::string WaitForSong(int64_t zero) { return WaitForText(zero + 5, "music \"music/zb_song01.wav\" position"); }
// The title's new-game face, then its extras face (enabled once an ending was seen).
inline std::string WaitForTitle(int64_t ms, int32_t button) { return WaitFor(ms, kDemoTitleButtonX + 5, kDemoTitleButtonY(button) + 5, 0x3A5A90); }
// The title's extras face, reached through pages and a closing picture clicked at (400, 120).
inline std::string WaitForTitleClicking(int64_t ms) { return WaitClicking(ms, kDemoTitleButtonX + 5, kDemoTitleButtonY(3) + 5, 0x3A5A90, 400, 120); }

// A confirmation's yes: the focus from no to yes, then the confirm key.
inline std::string Yes(int64_t ms) { return Key(ms, "left") + Key(ms + 100, "return"); }

// The title's buttons (new game, load, settings, extras, end) and the extras sub-menu's items
// (the menu at the button's place less 20, items 26 high from 16 below its top).
inline constexpr int32_t kButtonX = kDemoTitleButtonX + 90;
inline constexpr int32_t ButtonY(int32_t i) { return kDemoTitleButtonY(i) + kDemoTitleButtonH / 2; }
inline constexpr int32_t kExtrasItemX = kDemoTitleButtonX + 40;
inline constexpr int32_t ExtrasItemY(int32_t i) { return kDemoTitleButtonY(3) - 20 + 16 + 13 + 26 * i; }

// The times of the run. kQuery: the first name query shows. Game 1's pages are clicked at
// (400, 120), clear of the first choice's three entries (156..324); its third entry is the
// fountain. Game 2 starts at kGame2 (the new-game button); its body times count from kBody2.
inline constexpr int64_t kQuery = 7000;
inline constexpr int64_t kGame2 = kQuery + 45000;
inline constexpr int64_t kBody2 = kGame2 - 550;
// The fairy lance runs unclicked from its start (kFairyLance, its page's click) until its
// figure stands whole; the click that skips the rest of it, and the second game's lines after
// it, come kFairyLanceHold later than the first click that could (1250 ms into the scene).
inline constexpr int64_t kFairyLance = kBody2 + 32000;
inline constexpr int64_t kFairyLanceHold = 3250;
inline constexpr int64_t kStoryGame = kBody2 + 60680;  // the story minigame's start
inline constexpr int64_t kTitleAfterGame2 = kStoryGame + 60500;
inline constexpr int64_t kGallery = kTitleAfterGame2 + 4200;  // the gallery idle in picture mode
inline constexpr int64_t kFreePlay = kGallery + 17500;
inline constexpr int64_t kLoad = kFreePlay + 42500;
// After the loaded game's next page: kFacePageClicks clicks a second from kLoad + 12500 reach
// the page of the face marks at kFacePage (its text whole a second later); the toolbar's tip
// and the history over it; the system menu from kSystemMenu.
inline constexpr int32_t kFacePageClicks = 31;
inline constexpr int64_t kFacePage = kLoad + 12500 + 1000 * kFacePageClicks;
inline constexpr int64_t kSystemMenu = kFacePage + 6500;
inline constexpr int64_t kConfig = kSystemMenu - 12400 + 21500;
inline constexpr int64_t kVolume = kConfig + 11500;
inline constexpr int64_t kEnd = kVolume + 11000;
// The first page and the voiced page (its voice "q47_0001.wav") of game 1.
inline constexpr int64_t kFirstPage = kQuery + 7000;
inline constexpr int64_t kVoicedPage = kQuery + 7800;

// The settings and volume pages' points (`kesttool game config --page settings|volume`): the
// text speed's list, the music slider, the OK buttons.
inline constexpr int32_t kSpeedListX = 466, kSpeedListY = 52;
inline constexpr int32_t kSettingsOkX = 540, kSettingsOkY = 506;
inline constexpr int32_t kBgmSliderX = 300, kBgmSliderY = 113;
inline constexpr int32_t kVolumeOkX = 530, kVolumeOkY = 448;
// A point inside the volume page's sample buttons' column.
inline constexpr int32_t kSampleX = 600;

// The title's end button from `from` until the run ends; a run that lost its way still ends
// (the close box answered).
inline std::string EndLines(int64_t from) {
    std::string s;
    for (int64_t e = from; e < from + 6000; e += 250) s += Click(e, kButtonX + static_cast<int32_t>(e / 250) % 2, ButtonY(4));
    return s + At(from + 30000) + " answer ok\n" + At(from + 30000) + " close\n";
}

// The whole input script; captures go to `out`. `storyKeys` and `freePlayKeys`: key lines for
// the two songs (times of the run), made for kStoryMusicZero and kFreePlayMusicZero.
inline std::string TourScript(const fs::path& out, const std::string& storyKeys, const std::string& freePlayKeys) {
    std::string s = "300 move 400 300\n" + Capture(out, "logo", 1300) + "2800 button left down\n2850 button left up\n";
    s += WaitForTitle(4950, 0) + Capture(out, "title", 5000) + Click(5250, kButtonX, ButtonY(0));
    // The name query: enter, the family name's edit, 山田, Tab, 太郎, Enter; keep.
    const int64_t q = kQuery;
    s += WaitFor(q - 150, 362, 320, kCommonButtonFace) + Capture(out, "name-query", q) + Click(q + 100, 362, 320);
    s += WaitFor(q + 750, 300, 330, 0xF0F0F0) + Capture(out, "name-dialog", q + 1600) + Click(q + 2200, 330, 271);
    s += At(q + 2400) + " text 山田\n" + Key(q + 2500, "tab") + At(q + 2600) + " text 太郎\n" + Key(q + 2700, "return");
    s += Capture(out, "name-query-entered", q + 3400) + Click(q + 3500, 472, 360);
    // The first page; two clicks to the voiced page; the toolbar's quick save, then its save
    // button (after the quick save's notice), slot 1, yes; Escape.
    s += WaitFor(q + 5500, 400, 100, BackgroundAt(1, 400, 100)) + Capture(out, "first-page", kFirstPage) + Click(q + 7200, 400, 120) + Click(q + 7700, 400, 120) + Capture(out, "voiced-page", q + 9000);
    s += BarButton(q + 9500, 6) + Capture(out, "quick-saved", q + 10000);
    s += BarButton(q + 15000, 4) + WaitFor(q + 15300, SlotCell(2).left + 150, SlotCell(2).top + 60, Rgb(kDemoSaveEmptyColour));
    s += Capture(out, "save-screen", q + 16000) + ClickSlot(q + 16500, 1) + Yes(q + 17000);
    s += WaitFor(q + 17750, SlotCell(1).left + 200, SlotCell(1).top + 60, kUsedSlotFace) + Capture(out, "save-screen-saved", q + 18000) + Key(q + 18500, "escape");
    // On to the first choice; the fountain; clicks through the fin and the title's opening.
    s += At(q + 19900) + " move 400 120\n" + Clicks(400, 120, q + 20000, q + 31000) + WaitClicking(q + 29550, 300, 306, kMenuEntryFace, 400, 120);
    s += Capture(out, "choice", q + 31000);
    s += Click(q + 31500, 400, 300) + Clicks(400, 120, q + 32000, q + 44000) + WaitForTitleClicking(q + 43250);
    s += Capture(out, "title-extras", q + 44500);

    // Game 2: new game, keep; the first choice's fourth entry (400, 310) of five; the route
    // menu's first (400, 114) of five; the last menu's first (400, 174) of three.
    s += Click(kGame2, kButtonX, ButtonY(0)) + WaitFor(kGame2 + 1600, 362, 320, kCommonButtonFace) + Click(kGame2 + 1850, 472, 360);
    const int64_t b = kBody2;
    // The two menus are captured once they stand open, before the click that picks their entry
    // (the menu fades out from it): the first choice's disabled second entry, the route menu's
    // second entry in their own faces.
    s += Clicks(400, 310, b + 3200, b + 14450) + WaitFor(b + 14300, 600, 175, Rgb(kDemoMenuColours[4])) + Capture(out, "choice-2", b + 14350);
    // The fairy lance is left to run from the click that starts it until its winged figure is
    // captured; the next click skips the rest of it.
    const int64_t fl = kFairyLance, h = b + kFairyLanceHold;
    s += Clicks(400, 310, b + 14450, b + 20000) + Clicks(400, 114, b + 20000, fl + 250) + Capture(out, "fairy-lance", fl + 4450);
    s += Clicks(400, 114, fl + 1250 + kFairyLanceHold, h + 37750);
    s += WaitFor(h + 37650, 600, 175, kMenuEntryFace) + Capture(out, "route-menu", h + 37700) + Clicks(400, 114, h + 37750, h + 46000);
    s += Clicks(400, 174, h + 46000, h + 56500);
    // The white between the lullaby and the last menu. (The event scenes' pages are timed by the
    // clicks alone: each field they bring back stands whole only a frame before the next scene.)
    s += WaitClicking(h + 48050, 400, 300, 0xFFFFFF, 400, 174);
    for (const auto& [name, ms] : std::vector<std::pair<std::string, int64_t>>{{"chapter-2", b + 16450},
                                                                               {"otherview", b + 16900},
                                                                               {"tutorial", b + 19500},
                                                                               {"tutorial-cutin", b + 27500},
                                                                               {"tutorial-end", b + 29500},
                                                                               {"battle-pan", b + 30950},
                                                                               {"lance-charge", h + 36450},
                                                                               {"battle", h + 36900},
                                                                               {"lullaby", h + 44000}}) {
        s += Capture(out, name, ms);
    }
    // The snowball game: no click while it runs; the result; a press; the page after a win; a
    // click on to the staff roll, which Escape ends (an ending was counted in game 1); the fin
    // once it stands (a press while it fades in would end it at once) and a press; clicks cut
    // the title's opening. The lines after the song wait for its result, whichever it is: a run
    // on the real clock may lose the game (its page is then clicked on to the title, where the
    // Escape does nothing) and still reaches the title.
    const int64_t g = kStoryGame;
    s += WaitForSong(kStoryMusicZero) + storyKeys + Capture(out, "story-game", g + 8000);
    s += WaitForText(g + 15875, "zb_result ") + Capture(out, "story-result", g + 25000) + Click(g + 26000, 400, 120);
    s += Capture(out, "story-page", g + 30000) + Click(g + 31000, 400, 120) + Capture(out, "staff-roll", g + 39500);
    s += At(g + 40000) + " key escape down\n" + At(g + 40300) + " key escape up\n" + Capture(out, "fin", g + 51000);
    s += Click(g + 51500, 400, 120) + Clicks(400, 120, g + 55500, g + 60000);

    // The gallery from the extras' first item: the pictures, the first group full size and back,
    // the scene list, the music list and its third track; Escape; a click cuts the opening.
    const int64_t t = kTitleAfterGame2;
    s += WaitForTitleClicking(t - 2250) + Capture(out, "title-after-game-2", t) + Click(t + 500, kButtonX, ButtonY(3)) + Click(t + 1200, kExtrasItemX, ExtrasItemY(0));
    const int64_t gl = kGallery;
    s += WaitFor(gl - 1350, 110, 140, Rgb(kDemoEventThumbColour)) + Capture(out, "gallery-pictures", gl) + Click(gl + 500, 110, 140);
    s += WaitFor(gl + 1900, 400, 300, kViewerPicture) + Capture(out, "gallery-viewer", gl + 1900) + Click(gl + 3000, 110, 140);
    s += Click(gl + 5000, 260, 40) + Capture(out, "gallery-scenes", gl + 5800);
    s += Click(gl + 7000, 410, 40) + Capture(out, "gallery-music", gl + 7800) + Click(gl + 9000, 300, 360) + Capture(out, "gallery-track", gl + 9500);
    s += Key(gl + 11000, "escape") + Click(gl + 13500, 100, 100);

    // Free play from the extras' second item: song 101's hard button; the ranking; the close
    // button twice (the ranking, then free play once its list stands); a click cuts the opening.
    const int64_t f = kFreePlay;
    s += WaitForTitle(f - 1050, 4) + Click(f, kButtonX, ButtonY(3)) + Click(f + 700, kExtrasItemX, ExtrasItemY(1));
    s += WaitFor(f + 2620, 670, 103, kFreePlayHard) + Click(f + 3650, 670, 120);
    s += WaitForSong(kFreePlayMusicZero) + freePlayKeys + Capture(out, "free-play", f + 6000) + WaitFor(f + 28150, 300 + DigitZeroStroke().first, 58 + DigitZeroStroke().second, 0xFFFFFF) + Capture(out, "free-play-ranking", f + 32550);
    s += Click(f + 33550, 710, 540) + WaitFor(f + 35650, 670, 103, kFreePlayHard) + Click(f + 35650, 710, 540) + Click(f + 38500, 100, 100);

    // The load screen: slot 1, yes; the page, a click, the next page; the system menu at the
    // pointer, its first entry (back to the title), yes; a click cuts the opening.
    const int64_t l = kLoad;
    s += WaitForTitle(l - 1050, 4) + Click(l, kButtonX, ButtonY(1)) + WaitFor(l + 1550, SlotCell(1).left + 200, SlotCell(1).top + 60, kUsedSlotFace);
    s += Capture(out, "load-screen", l + 2300) + ClickSlot(l + 2500, 1) + Yes(l + 3000);
    s += WaitFor(l + 5600, 400, 100, BackgroundAt(1, 400, 100)) + Capture(out, "loaded-page", l + 10000) + Click(l + 10500, 400, 120) + Capture(out, "loaded-next-page", l + 12000);
    // A click a second on to the page of the face marks (the last before the first choice); the
    // toolbar slid in and the pointer on its history button until the tip shows; the pointer
    // away, Page Up: the history on the page before; Escape.
    for (int32_t i = 0; i < kFacePageClicks; ++i) s += Click(l + 12500 + 1000 * i, 400, 120);
    const int64_t m = kFacePage;
    const std::string historyX = At(KestDemoToolButton(8).left + 20);
    s += Capture(out, "face-marks", m + 1000) + At(m + 1200) + " move 400 595\n" + At(m + 1220) + " move 401 595\n";
    s += At(m + 1800) + " move " + historyX + " 568\n" + At(m + 1820) + " move " + historyX + " 569\n" + Capture(out, "toolbar-tip", m + 2600);
    // The pointer stays on the bar (between two buttons) while Page Up opens the history, whose
    // bar comes in beside the toolbar's buttons; then it leaves the bar.
    s += At(m + 2800) + " move 402 592\n" + At(m + 2820) + " move 403 592\n" + Key(m + 3600, "prior") + Capture(out, "history-bar", m + 4400);
    s += At(m + 4500) + " move 400 300\n" + Capture(out, "history", m + 5000) + Key(m + 5400, "escape");
    // The system menu at the pointer (from kSystemMenu); the pointer onto its first entry (back
    // to the title), a click, yes.
    const int64_t sm = kSystemMenu - 12400;
    s += At(sm + 12400) + " move 100 100\n" + At(sm + 12420) + " move 101 100\n" + At(sm + 12500) + " button right down\n" + At(sm + 12550) +
         " button right up\n";
    s += At(sm + 12600) + " move 160 129\n" + At(sm + 12620) + " move 161 129\n" + WaitFor(sm + 12700, kSystemMenuProbeX, 129, kSystemMenuEntryUnderPointer);
    s += Capture(out, "system-menu", sm + 13200) + Click(sm + 13350, 160, 129) + Yes(sm + 14100) + Click(sm + 17100, 100, 100);

    // The settings page (the settings button, its sub-menu's first entry): the text speed's
    // list one step up ("high"), OK. The volume page (its second entry): the music slider's
    // thumb dragged 80 pixels left, OK. Each time a click cuts the opening.
    auto subMenu = [&](int64_t ms, int64_t titleAt, int32_t downs) {
        std::string m = WaitForTitle(titleAt, 4) + Click(ms, kButtonX, ButtonY(2));
        for (int32_t i = 0; i < downs; ++i) m += Key(ms + 600 + 200 * i, "down");
        return m + Key(ms + 600 + 200 * downs, "return");
    };
    const int64_t c = kConfig;
    s += subMenu(c, c - 1450, 1) + Capture(out, "settings-menu", c + 550) + WaitFor(c + 2350, kSettingsOkX + 20, kSettingsOkY + 10, kCommonButtonFace) + Capture(out, "settings", c + 2400) + Click(c + 2500, kSpeedListX + 120, kSpeedListY + 16) + Key(c + 3100, "up");
    s += Key(c + 3300, "return") + Capture(out, "settings-changed", c + 4000) + Click(c + 4500, kSettingsOkX + 20, kSettingsOkY + 10);
    s += Click(c + 7500, 100, 100);
    const int64_t v = kVolume;
    const int32_t thumbX = kBgmSliderX + 220 * 6 / 10, thumbY = kBgmSliderY + 12;
    s += subMenu(v, v - 1050, 2) + WaitFor(v + 2400, kVolumeOkX + 20, kVolumeOkY + 10, kVolumeOkFace) + Capture(out, "volume", v + 2400) + At(v + 2500) + " move " + At(thumbX) + " " + At(thumbY) + "\n";
    s += At(v + 2550) + " button left down\n";
    for (int32_t i = 1; i <= 4; ++i) s += At(v + 2550 + 50 * i) + " move " + At(thumbX - 20 * i) + " " + At(thumbY) + "\n";
    s += At(v + 2800) + " button left up\n" + Capture(out, "volume-changed", v + 3000) + Click(v + 3500, kVolumeOkX + 20, kVolumeOkY + 10);
    s += Click(v + 6500, 100, 100) + WaitForTitle(v + 9250, 3) + Capture(out, "title-end", v + 10500);
    return s + EndLines(kEnd);
}

// The tour in parts, each a run of its own from the logo on: the first game (to the true ending
// and the title), the second game (the scenes, route 1, the snowball game, the staff roll), the
// gallery and free play, the load screen with the settings and volume pages and the end button.
// A later part plays on the saves and global data its earlier parts left. Where the parts start:
// the first game's new-game click (a fresh start's lines before it: the logo and the title), the
// second game's, the extras' first click on the title after the second game, the load button's
// click. The later parts go on from a fresh start once the title's lowest button stands (its
// buttons are still coming in at the first game's click).
inline constexpr int64_t kFreshStart = 5150;
inline constexpr int64_t kSettledTitle = 8150;
inline constexpr int64_t kGameTwoStart = kGame2 - 100;
inline constexpr int64_t kExtrasStart = kTitleAfterGame2 + 400;
inline constexpr int64_t kLoadStart = kLoad - 200;

// How far a part's lines move: from the tour's time `from` to the part's own clock.
inline int64_t PartShift(int64_t from) { return (from == kFreshStart ? kFreshStart : kSettledTitle) - from; }

// The script's lines whose time lies in [from, until), moved by `shift` ms; `captures`: with
// the capture lines.
inline std::string LinesBetween(const std::string& script, int64_t from, int64_t until, int64_t shift, bool captures = true) {
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t digits = line.find_first_not_of("0123456789");
        if (line.empty() || digits == 0 || digits == std::string::npos) continue;
        if (!captures && line.find(" capture ") != std::string::npos) continue;
        const int64_t at = std::stoll(line.substr(0, digits));
        if (at >= from && at < until) out += std::to_string(at + shift) + line.substr(digits) + "\n";
    }
    return out;
}

// A part's script: the tour's lines of a fresh start up to the first new-game click, then its
// lines in [from, until) moved to follow them, then the end button (unless the part runs to the
// tour's own end). `startCaptures`: a later part captures the logo and title of its start too.
inline std::string PartScript(const std::string& tour, int64_t from, int64_t until, bool startCaptures = true) {
    const bool first = from == kFreshStart;
    std::string part = LinesBetween(tour, 0, kFreshStart, 0, first || startCaptures) + (first ? "" : WaitForTitle(kSettledTitle, 4));
    part += LinesBetween(tour, from, until, PartShift(from));
    return until == INT64_MAX ? part : part + EndLines(until + PartShift(from) + 100);
}

// The files the script's capture lines write.
inline std::vector<fs::path> CaptureFiles(const std::string& script) {
    std::istringstream in(script);
    std::vector<fs::path> files;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" capture ");
        if (at != std::string::npos) files.emplace_back(line.substr(at + 9));
    }
    return files;
}

// The checkpoints, in the order of the run.
inline const std::vector<std::string>& TourCaptures() {
    static const std::vector<std::string> names{
        "logo", "title", "name-query", "name-dialog", "name-query-entered", "first-page", "voiced-page", "quick-saved", "save-screen",
        "save-screen-saved", "choice", "title-extras", "choice-2", "chapter-2", "otherview", "tutorial", "tutorial-cutin", "tutorial-end", "battle-pan",
        "fairy-lance", "lance-charge", "battle", "route-menu", "lullaby", "story-game", "story-result", "story-page", "staff-roll", "fin", "title-after-game-2", "gallery-pictures",
        "gallery-viewer", "gallery-scenes", "gallery-music", "gallery-track", "free-play", "free-play-ranking", "load-screen",
        "loaded-page", "loaded-next-page", "face-marks", "toolbar-tip", "history-bar", "history", "system-menu", "settings-menu", "settings", "settings-changed", "volume", "volume-changed", "title-end"};
    return names;
}

using Frame = game_test::CapturedFrame;

// Key lines for the demo's hard chart of song 101, every note pressed 8 ms early, the music's
// zero at `zero` (the run's clock), from the one key-script generator. The chart is read from
// the build's demo folder (the archives layout keeps it inside an archive).
inline std::string ChartKeys(const kest_test::TempDir& dir, int64_t zero, const std::string& name) {
    const fs::path chart = fs::path(KEST_GAME_BUILD_DIR) / "data/score/zb_song01_h.zbs";
    const kest_test::ToolRun made = kest_test::Kesttool(dir, "chart keys '" + chart.string() + "' '" +
                                                                 (dir / name).string() + "' --start " + std::to_string(zero) + " --offsets -8");
    EXPECT_EQ(made.status, 0) << made.err;
    return kest_test::ReadFile(dir / name);
}

// The tour's script for a run in `dir`, its captures going to `out`, with the key lines of both
// songs.
inline std::string TourFor(const kest_test::TempDir& dir, const fs::path& out) {
    return TourScript(out, ChartKeys(dir, kStoryMusicZero, "story-keys.txt"), ChartKeys(dir, kFreePlayMusicZero, "free-play-keys.txt"));
}

// The global save data's dump (kesttool unseal, cdb dump).
inline std::string GlobalDump(const kest_test::TempDir& dir) {
    const kest_test::ToolRun unseal =
        kest_test::Kesttool(dir, "unseal '" + (game_test::GameDir(dir) / "save/data0000.sav").string() + "' '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(unseal.status, 0) << unseal.err;
    const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'");
    EXPECT_EQ(dump.status, 0) << dump.err;
    return dump.out;
}

// The values "- <name>=" under the node "+/<node>" of the dump (its lines up to the next node at
// the same depth or above).
inline std::string NodeText(const std::string& dump, const std::string& node) {
    const size_t at = dump.find("+/" + node + "\n");
    if (at == std::string::npos) return "";
    const size_t indent = dump.rfind('\n', at) == std::string::npos ? at : at - dump.rfind('\n', at) - 1;
    std::istringstream in(dump.substr(dump.find('\n', at) + 1));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const size_t lineIndent = line.find_first_not_of(' ');
        if (lineIndent <= indent) break;
        text += line + "\n";
    }
    return text;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The result plate at (400, 300) is its colour over the play field at (400, 240): each channel
// within 1 of the blend.
inline void ExpectPlate(const Frame& f, uint32_t plate) {
    const uint32_t shown = f.At(400, 300), under = f.At(400, 240);
    const int32_t a = static_cast<int32_t>(plate >> 24);
    for (int shift : {16, 8, 0}) {
        const int32_t c = static_cast<int32_t>((plate >> shift) & 0xFF), u = static_cast<int32_t>((under >> shift) & 0xFF);
        EXPECT_LE(std::abs(static_cast<int32_t>((shown >> shift) & 0xFF) - (c * a + u * (255 - a)) / 255), 1)
            << std::hex << "shown " << shown << " under " << under << " plate " << plate;
    }
}


// A channel of a pixel (shift 16 red, 8 green, 0 blue); the sum of the channels' distances.
inline int32_t Channel(uint32_t rgb, int32_t shift) { return static_cast<int32_t>((rgb >> shift) & 0xFF); }
inline int32_t Distance(uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int32_t shift : {16, 8, 0}) d += std::abs(Channel(a, shift) - Channel(b, shift));
    return d;
}

// The ink rows (top, bottom) of the pixels in the rectangle that `ink` picks, or (-1, -1).
template <typename Pick>
inline std::pair<int32_t, int32_t> InkRows(const Frame& f, const KestDemoRect& r, Pick ink) {
    int32_t top = -1, bottom = -1;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            if (!ink(f.At(x, y))) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}
inline int32_t Brightness(uint32_t rgb) { return Channel(rgb, 16) + Channel(rgb, 8) + Channel(rgb, 0); }

// The panels and their layouts: the choice menu's entries opaque with each label level with
// its badge and a disabled entry's words dimmed; the speaker's name in the middle of its plate;
// the gallery's return button inside its panel and the first thumbnail the picture it opens
// made small; the minigame's key caps under the gates of the field and the tutorial.
template <typename FrameOf>
inline void CheckPanels(FrameOf frame) {
    // Entry i of a menu whose first entry's top is at `top` (entries 60 apart, the frame's
    // cell at x 170).
    const int32_t menuX = 170;
    auto entryTop = [](int32_t first, int32_t i) { return first + 60 * i; };
    const Frame choice = frame("choice");
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t top = entryTop(150, i);
        const uint32_t face = Rgb(kDemoMenuColours[i == 1 ? 4 : 1]);
        // Opaque: the face is its own colour right of the label, over the sky and the sun.
        for (int32_t x = 420; x < 620; x += 20) EXPECT_EQ(choice.At(x, top + 8), face) << "entry " << i << " x " << x;
        // The badge's digit (dark on light) and the label's edged strokes (the label font's white
        // edge) share their middle row.
        const KestDemoRect badge{menuX + kDemoMenuNum.left + 2, top + kDemoMenuNum.top, menuX + kDemoMenuNum.right - 2, top + kDemoMenuNum.bottom};
        const KestDemoRect label{menuX + kDemoMenuText.left, top + 2, menuX + 400, top + kDemoMenuCellHeight - 2};
        const auto digit = InkRows(choice, badge, [](uint32_t p) { return Brightness(p) < 300; });
        const auto words = InkRows(choice, label, [](uint32_t p) { return Brightness(p) > 3 * 0xF0; });
        ASSERT_GE(digit.first, 0) << "entry " << i;
        ASSERT_GE(words.first, 0) << "entry " << i;
        EXPECT_LE(std::abs((digit.first + digit.second) - (words.first + words.second)), 3)
            << "entry " << i << ": the digit's rows " << digit.first << ".." << digit.second << ", the label's " << words.first << ".." << words.second;
        // The disabled entry's words are dimmed: grey strokes on the pale face, where the
        // others have black ones.
        const auto black = InkRows(choice, label, [](uint32_t p) { return Brightness(p) < 120; });
        if (i == 1) EXPECT_LT(black.first, 0) << "a black stroke in the disabled entry's label";
        else EXPECT_GE(black.first, 0) << "entry " << i;
    }
    // Every menu stands open in its capture with the same opaque faces: the first game's
    // choice above, the second game's (five entries from 90, the second disabled) over the sun
    // and the fountain, the route menu's over the moon and the lamps.
    for (const auto& [name, entries] : {std::pair<const char*, int32_t>{"choice-2", 5}, {"route-menu", 5}}) {
        const Frame f = frame(name);
        const bool disabledSecond = std::string(name) == "choice-2";
        for (int32_t i = 0; i < entries; ++i) {
            const uint32_t face = Rgb(kDemoMenuColours[disabledSecond && i == 1 ? 4 : 1]);
            for (int32_t x = 420; x < 620; x += 20) EXPECT_EQ(f.At(x, entryTop(90, i) + 8), face) << name << ": entry " << i << " x " << x;
        }
    }
    // The name's strokes in the middle of the plate's inner rows (within a pixel).
    const auto name = InkRows(frame("face-marks"), kDemoNameRect, [](uint32_t p) { return Brightness(p) > 600; });
    ASSERT_GE(name.first, 0);
    const int32_t above = name.first - (kDemoNameWinPos.top + 1), below = (kDemoNameWinPos.bottom - 2) - name.second;
    EXPECT_LE(std::abs(above - below), 2) << "the name's rows " << name.first << ".." << name.second;
    // The gallery's return button inside its panel: the panel's ground right of it and below
    // it, as in the panel's middle.
    const Frame pictures = frame("gallery-pictures"), viewer = frame("gallery-viewer");
    const KestDemoRect& back = kDemoGalleryReturn;
    const uint32_t ground = pictures.At(600, 400);
    EXPECT_EQ(pictures.At(back.right + 2, (back.top + back.bottom) / 2), ground) << "right of the return button";
    EXPECT_EQ(pictures.At((back.left + back.right) / 2, back.bottom + 2), ground) << "below the return button";
    // The first thumbnail (128 x 96 in the middle of its cell's picture area) is the picture
    // the viewer shows, each of its pixels the average of its block of the picture.
    const int32_t thumbX = kDemoGalleryList[0] + 6 + (kDemoGalleryThumb[0] - 12 - kDemoEventThumbW) / 2, thumbY = kDemoGalleryList[1] + 6;
    for (int32_t ty = 4; ty < kDemoEventThumbH; ty += 13) {
        for (int32_t tx = 4; tx < kDemoEventThumbW; tx += 17) {
            int64_t sum[3] = {0, 0, 0}, n = 0;
            for (int32_t y = ty * 600 / kDemoEventThumbH; y < (ty + 1) * 600 / kDemoEventThumbH; ++y) {
                for (int32_t x = tx * 800 / kDemoEventThumbW; x < (tx + 1) * 800 / kDemoEventThumbW; ++x, ++n) {
                    for (int32_t c = 0; c < 3; ++c) sum[c] += Channel(viewer.At(x, y), 16 - 8 * c);
                }
            }
            const uint32_t average = static_cast<uint32_t>(sum[0] / n) << 16 | static_cast<uint32_t>(sum[1] / n) << 8 | static_cast<uint32_t>(sum[2] / n);
            EXPECT_LE(Distance(pictures.At(thumbX + tx, thumbY + ty), average), 6)
                << std::hex << "thumbnail pixel " << std::dec << tx << "," << ty << std::hex << ": " << pictures.At(thumbX + tx, thumbY + ty) << " for " << average;
        }
    }
    // The key caps: a light face with its key's name in dark strokes under every gate, on the
    // field of the story's game and of free play, and on the tutorial's page.
    auto expectCaps = [&](const std::string& name, auto gateX, int32_t capTop) {
        const Frame f = frame(name);
        for (int32_t lane = 0; lane < 6; ++lane) {
            const int32_t x = gateX(lane);
            EXPECT_EQ(f.At(x + 3, capTop + 3), Rgb(kDemoKeyCapFace)) << name << ": lane " << lane << "'s cap";
            const auto strokes = InkRows(f, {x + 2, capTop + 2, x + kDemoKeyCapW - 2, capTop + kDemoKeyCapH - 6}, [](uint32_t p) { return Brightness(p) < 200; });
            EXPECT_GE(strokes.second - strokes.first, 8) << name << ": lane " << lane << "'s key name";
        }
    };
    for (const char* name : {"story-game", "free-play"}) expectCaps(name, [](int32_t lane) { return kDemoGateX[lane]; }, kDemoGateY + 48 + kDemoKeyCapGap);
    expectCaps("tutorial", [](int32_t lane) { return KestDemoTutorialGateX(lane); }, kDemoTutorialGateY + kDemoTutorialCapDy);
}

// The staff roll's first heading, 「企画・シナリオ」, gives its dot a full-width cell: a narrow
// run of ink columns with a wide gap on each side (the half-width "･" has gaps of a few pixels).
inline void ExpectHeadingDot(const Frame& roll) {
    int32_t headingTop = -1;
    for (int32_t y = 0; y < 600 && headingTop < 0; ++y)
        for (int32_t x = 300; x < 500 && headingTop < 0; ++x) headingTop = roll.At(x, y) == Rgb(kDemoStaffHeadingColour) ? y : -1;
    EXPECT_GE(headingTop, 4) << "the staff roll's first heading";
    std::vector<bool> inkColumn;
    for (int32_t x = 300; x < 500 && headingTop >= 4; ++x) {
        bool ink = false;
        for (int32_t y = headingTop - 4; y < headingTop + 24; ++y) ink = ink || Brightness(roll.At(x, y)) > 300;
        inkColumn.push_back(ink);
    }
    std::vector<std::pair<int32_t, int32_t>> runs;  // [first, last] of each run of ink columns
    for (int32_t x = 0; x < static_cast<int32_t>(inkColumn.size()); ++x) {
        if (!inkColumn[static_cast<size_t>(x)]) continue;
        if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
        else runs.back().second = x;
    }
    int32_t dots = 0;
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        const bool narrow = runs[i].second - runs[i].first < 5;
        const int32_t before = runs[i].first - runs[i - 1].second - 1, after = runs[i + 1].first - runs[i].second - 1;
        if (narrow) {
            ++dots;
            EXPECT_GE(std::min(before, after), 8) << "the heading's dot has gaps of " << before << " and " << after << " columns";
        }
    }
    EXPECT_EQ(dots, 1) << "the first heading's dot";
}

// The probe pixels of the checkpoints, where the demo's layout fixes them (for runs on the
// virtual clock of the headless platform, where every capture shows its planned moment).
inline void CheckCaptures(const fs::path& out) {
    auto frame = [&](const std::string& name) { return game_test::ReadCapture(out / (name + ".png")); };
    // The maker's logo; the title: its ground and the new-game button's face (the lower buttons
    // are still coming in when the tour clicks it), then the extras enabled after the true ending.
    const Frame logo = frame("logo");
    EXPECT_EQ(logo.At(100, 100), 0u);
    EXPECT_EQ(logo.At(303, 223), 0xE0E0E0u);
    EXPECT_EQ(logo.At(320, 240), 0x101010u);
    const Frame title = frame("title");
    EXPECT_EQ(title.At(60, 100), Rgb(kDemoTitleGround));
    EXPECT_EQ(title.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(0) + 5), 0x3A5A90u);
    for (const char* name : {"title-extras", "title-after-game-2", "title-end"}) {
        const Frame f = frame(name);
        EXPECT_EQ(f.At(60, 100), Rgb(kDemoTitleGround)) << name;
        EXPECT_EQ(f.At(kDemoTitleButtonX + 5, kDemoTitleButtonY(3) + 5), 0x3A5A90u) << name << ": the extras enabled";
    }
    // The name query over black; the dialog's face; the query again with the longer prompt.
    const Frame query = frame("name-query");
    EXPECT_NE(query.At(400, 300), 0u);
    EXPECT_EQ(query.At(400, 100), 0u);
    EXPECT_EQ(frame("name-dialog").At(400, 300), 0xF0F0F0u);
    EXPECT_NE(frame("name-query-entered").pixels, query.pixels);
    // The first pages over background 1 (above the text window).
    for (const char* name : {"first-page", "voiced-page", "quick-saved", "loaded-page", "loaded-next-page"}) {
        EXPECT_EQ(frame(name).At(400, 100), BackgroundAt(1, 400, 100)) << name;
    }
    // The save screen: slot 1 empty, then used; slot 2 empty.
    const Frame empty = frame("save-screen"), saved = frame("save-screen-saved");
    const KestDemoRect s1 = SlotCell(1), s2 = SlotCell(2);
    EXPECT_EQ(empty.At(s2.left + 150, s2.top + 60), Rgb(kDemoSaveEmptyColour));
    EXPECT_EQ(saved.At(s2.left + 150, s2.top + 60), Rgb(kDemoSaveEmptyColour));
    EXPECT_NE(saved.At(s1.left + 200, s1.top + 60), empty.At(s1.left + 200, s1.top + 60)) << "slot 1 used";
    EXPECT_EQ(frame("load-screen").At(s1.left + 200, s1.top + 60), saved.At(s1.left + 200, s1.top + 60)) << "slot 1 in the load screen";
    // The first choice: three entries (156..324), the second disabled (another face); the second
    // game's: five (90..378).
    const Frame choice = frame("choice"), choice2 = frame("choice-2");
    EXPECT_NE(choice.At(300, 186), choice.At(300, 246));
    EXPECT_NE(choice.At(300, 246), choice.At(300, 306));
    EXPECT_NE(choice2.At(300, 100), choice.At(300, 100)) << "the second game's first entry above the first game's";
    // The scenes: the tutorial's end.
    EXPECT_EQ(frame("tutorial-end").At(400, 300), Rgb(kDemoTutorialEndColour));
    // The tutorial's cut-in page pictures the field's character (hair, face, coat, the band's
    // blue behind), not a flat patch.
    const Frame cutinPage = frame("tutorial-cutin");
    std::set<uint32_t> cutin;
    for (int32_t y = 160; y < 390; y += 2)
        for (int32_t x = 540; x < 640; x += 2) cutin.insert(cutinPage.At(x, y));
    EXPECT_GT(cutin.size(), 20u) << "the tutorial's cut-in";
    // The battle pan mid-way: above the text window the frame is the wide battlefield moved
    // left by an offset between its two ends (0 and 400).
    const KestDemoPicture wide = KestDemoBattlePicture(5060);
    const Frame pan = frame("battle-pan");
    int32_t panOffset = -1;
    for (int32_t o = 1; o < 400 && panOffset < 0; ++o) {
        bool same = true;
        for (int32_t y = 10; y < 440 && same; y += 61)
            for (int32_t x = 3; x < 800 && same; x += 41) same = pan.At(x, y) == Rgb(wide.At(x + o, y));
        if (same) panOffset = o;
    }
    EXPECT_GT(panOffset, 0) << "the battle pan's picture is not shown between its ends";
    // The fairy lance with its figure whole: the purple night sky (red and blue over green)
    // and the winged figure over it.
    const Frame fairy = frame("fairy-lance");
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {790, 10}, {10, 590}, {790, 590}}) {
        const uint32_t p = fairy.At(x, y);
        EXPECT_GT(Channel(p, 0), Channel(p, 8)) << std::hex << p << " at " << std::dec << x << "," << y;
        EXPECT_GT(Channel(p, 16), Channel(p, 8)) << std::hex << p << " at " << std::dec << x << "," << y;
    }
    // Her two pale wings far brighter than the sky beside them, her legs darker than the cloud
    // on either side.
    const int32_t sky = Brightness(fairy.At(560, 240));
    EXPECT_GT(Brightness(fairy.At(480, 240)), 2 * sky) << "the right wing";
    EXPECT_GT(Brightness(fairy.At(360, 250)), 2 * sky) << "the left wing";
    EXPECT_LT(Brightness(fairy.At(425, 345)) + 150, std::min(Brightness(fairy.At(380, 345)), Brightness(fairy.At(470, 345)))) << "the legs";
    // The charge's long picture is a scene, not stripes: down a column it passes through many
    // shades (sky, hills, ground, the trail).
    std::set<uint32_t> shades;
    for (int32_t y = 0; y < 600; ++y) shades.insert(frame("lance-charge").At(400, y));
    EXPECT_GT(shades.size(), 40u) << "the long picture's column at x 400";
    // The west field come back from the charge's held white, caught while it fades in: at every
    // probe outside the window one blend of white and the field, never the white held in some
    // places and the field in others.
    const KestDemoPicture battle = KestDemoBattlePicture(5061);
    std::vector<double> blend;
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{5, 5}, {400, 100}, {600, 200}, {795, 300}, {120, 380}, {700, 420}}) {
        const uint32_t field = Rgb(battle.At(x, y)), shown = frame("battle").At(x, y);
        int32_t channel = 16;  // the one farthest from white gives the finest blend
        for (int32_t c : {8, 0}) channel = Channel(field, c) < Channel(field, channel) ? c : channel;
        const int32_t f = Channel(field, channel);
        ASSERT_LE(f, 195) << x << "," << y;
        blend.push_back(static_cast<double>(Channel(shown, channel) - f) / static_cast<double>(255 - f));
    }
    EXPECT_GT(blend[0], 0.05) << "the field stands already";
    EXPECT_LT(blend[0], 0.95) << "the white is still held";
    for (size_t i = 1; i < blend.size(); ++i) EXPECT_NEAR(blend[i], blend[0], 0.05) << "probe " << i;
    // The snowball game: the cleared plate, the page after a win.
    ExpectPlate(frame("story-result"), kDemoResultCleared);
    // The plate is opaque: its middle row (between its two lines of words) is its colour from
    // rim to rim, though the lanes run behind it.
    int32_t plateRow = 0;
    for (int32_t x = 200; x < 600; ++x) plateRow += frame("story-result").At(x, 300) == Rgb(kDemoResultCleared) ? 1 : 0;
    EXPECT_EQ(plateRow, 400) << "the lanes show through the result's plate";
    const KestDemoPicture cleared = KestDemoClearedField();
    EXPECT_EQ(frame("story-page").At(400, 100), Rgb(cleared.At(400, 100)));
    EXPECT_EQ(frame("story-page").At(700, 300), Rgb(cleared.At(700, 300)));
    // The closing picture's sky, night and field (the staff roll's capture is compared across
    // runs only: its song and background are checked in the trace).
    const Frame fin = frame("fin");
    EXPECT_EQ(fin.At(20, 20), Rgb(KestDemoFinSkyAt(20)));
    EXPECT_EQ(fin.At(20, 300), Rgb(KestDemoFinSkyAt(300)));
    EXPECT_EQ(fin.At(400, 590), Rgb(kDemoFinSnow));
    // The second chapter's first page: the night coming in over the evening it follows, nearer
    // the night already; the other view's page over the full night, its window in the viewpoint
    // colour (red over blue) where the narration's window is blue over red.
    const Frame chapter2 = frame("chapter-2"), otherview = frame("otherview");
    EXPECT_LT(Distance(chapter2.At(600, 120), BackgroundAt(3, 600, 120)), Distance(chapter2.At(600, 120), BackgroundAt(2, 600, 120)));
    EXPECT_EQ(otherview.At(400, 100), BackgroundAt(3, 400, 100));
    const int32_t wx = kDemoTextWinPos.left + 10, wy = kDemoTextWinPos.bottom - 10;
    EXPECT_GT(Channel(otherview.At(wx, wy), 16), Channel(otherview.At(wx, wy), 0)) << std::hex << otherview.At(wx, wy);
    EXPECT_LT(Channel(chapter2.At(wx, wy), 16), Channel(chapter2.At(wx, wy), 0)) << std::hex << chapter2.At(wx, wy);
    // The staff roll with its credits in view: the headings' colour inside their strokes.
    const Frame roll = frame("staff-roll");
    EXPECT_GT(std::count_if(roll.pixels.begin(), roll.pixels.end(), [](uint32_t p) { return Rgb(p) == Rgb(kDemoStaffHeadingColour); }), 30);
    ExpectHeadingDot(roll);
    // The face marks' page, the toolbar's tip over it (its top rule under the pointer on the
    // history button), the history on the page before (under the grey veil, every channel
    // darker), the system menu with its first entry under the pointer.
    const Frame marks = frame("face-marks");
    EXPECT_EQ(frame("toolbar-tip").At(KestDemoToolButton(8).left + 20 + kDemoTipW / 2, 569 - kDemoTipH), 0x807850u);
    // The tip is opaque: its face inside the frame, left and right of its words, is its own
    // colour over the toolbar's captions.
    for (int32_t dx : {2, 6, kDemoTipW - 7, kDemoTipW - 3}) {
        for (int32_t y = 569 - kDemoTipH + 2; y < 569 - 2; ++y) {
            EXPECT_EQ(frame("toolbar-tip").At(KestDemoToolButton(8).left + 20 + dx, y), Rgb(kDemoTipFace)) << dx << "," << y;
        }
    }
    const uint32_t veiled = frame("history").At(400, 100), page = marks.At(400, 100);
    for (int32_t shift : {16, 8, 0}) EXPECT_LT(Channel(veiled, shift), Channel(page, shift)) << std::hex << veiled << " " << page;
    EXPECT_EQ(frame("system-menu").At(kSystemMenuProbeX, 129), kSystemMenuEntryUnderPointer);
    // The heart after "見て見て": its lobes and its point drawn, the notch between the lobes and
    // the cell's corner clear (a missing glyph's square fills them); the eight face marks after
    // it leave most of their cells clear.
    EXPECT_EQ(marks.At(160, 462), 0xFFFFFFu);
    EXPECT_EQ(marks.At(166, 474), 0xFFFFFFu);
    EXPECT_NE(marks.At(165, 459), 0xFFFFFFu);
    EXPECT_NE(marks.At(156, 476), 0xFFFFFFu);
    int32_t inked = 0;
    for (int32_t y = 455; y < 479; ++y) {
        for (int32_t x = 200; x < 8 * 24 + 200; ++x) inked += marks.At(x, y) == 0xFFFFFFu ? 1 : 0;
    }
    EXPECT_GT(inked, 8 * 24);
    EXPECT_LT(inked, 8 * 24 * 24 / 2);
    // The gallery: the first group's thumbnail in the list; the picture full size over the
    // screen; the music list's third entry on after its click.
    const Frame pictures = frame("gallery-pictures"), viewer = frame("gallery-viewer");
    EXPECT_NE(viewer.At(400, 300), pictures.At(400, 300));
    const Frame music = frame("gallery-music"), track = frame("gallery-track");
    EXPECT_NE(music.At(500, 370), track.At(500, 370));
    // The snowball game's field is clear but for its shapes: the song's background shows in it
    // right of the last lane (the story's and free play's skies; the staff roll's dusk down a
    // whole column, the credits passing left of it), and each gate's frame is in its lane's
    // colour, at rest or lit.
    for (const auto& [name, sky] : {std::pair<const char*, uint32_t>{"story-game", kDemoStoryGameBg}, {"free-play", kDemoFreePlayBg}}) {
        const Frame f = frame(name);
        EXPECT_EQ(f.At(720, 200), Rgb(sky)) << name;
        for (int32_t lane = 0; lane < 6; ++lane) {
            EXPECT_EQ(f.At(kDemoGateX[lane] - 2, kDemoGateY + 24), Rgb(kDemoLaneColours[lane])) << name << ": gate " << lane;
        }
    }
    // The score's digits, each read by its strokes, their cells' corners the ground behind
    // them (no mark in a digit's cell): free play's score over its sky, every ranking row's over
    // the row's plate, the first row's score starting with a 0.
    const Frame freePlay = frame("free-play"), ranking = frame("free-play-ranking");
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t x = 20 + kDemoScoreDigitW * i;
        EXPECT_GE(ShownDigit(freePlay, x, 20), 0) << "free play's score, digit " << i;
        EXPECT_EQ(freePlay.At(x, 20), Rgb(kDemoFreePlayBg)) << "free play's score, digit " << i << "'s corner";
    }
    for (int32_t k = 0; k < 10; ++k) {
        const int32_t y = 50 + 50 * k + 8;
        for (int32_t j = 0; j < 10; ++j) {
            const int32_t x = 300 + kDemoScoreDigitW * j;
            EXPECT_GE(ShownDigit(ranking, x, y), 0) << "ranking row " << k << ", digit " << j;
            EXPECT_EQ(ranking.At(x, y), ranking.At(298, y)) << "ranking row " << k << ", digit " << j << "'s corner";
        }
    }
    EXPECT_EQ(ShownDigit(ranking, 300, 58), 0);
    int32_t duskRows = 0;
    for (int32_t y = 0; y < 600; ++y) duskRows += roll.At(720, y) == Rgb(KestDemoStaffDusk(y)) ? 1 : 0;
    EXPECT_GT(duskRows, 500) << "the staff roll's background behind its field";
    // The tutorial's page of the gates' colours: each gate pictured in its lane's colour.
    const Frame tutorial = frame("tutorial");
    for (int32_t lane = 0; lane < 6; ++lane) {
        EXPECT_EQ(tutorial.At(KestDemoTutorialGateX(lane) - 2, kDemoTutorialGateY + 24), Rgb(kDemoLaneColours[lane])) << "gate " << lane;
    }
    // The music list: each of the four entries (120 apart: a label 30 high, the rest of the list
    // shared out between them) has its own whole frame, its bottom edge as its top, and its
    // words' ink centred in its 40 rows (within 2).
    for (const char* name : {"gallery-music", "gallery-track"}) {
        const Frame f = frame(name);
        const int32_t x = kDemoGalleryBgm[0];
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t top = kDemoGalleryBgm[1] + 120 * i;
            EXPECT_EQ(f.At(x + 1, top + 39), f.At(x + 1, top)) << name << ": entry " << i << "'s bottom edge";
            EXPECT_NE(f.At(x + 1, top + 39), f.At(x + 4, top + 36)) << name << ": entry " << i;
            int64_t inkRows = 0, ink = 0;
            for (int32_t y = top + 2; y < top + 38; ++y) {
                for (int32_t dx = 40; dx < 240; ++dx) {
                    const uint32_t p = f.At(x + dx, y);
                    if (Channel(p, 16) + Channel(p, 8) + Channel(p, 0) > 450) {
                        inkRows += y - top;
                        ++ink;
                    }
                }
            }
            ASSERT_GT(ink, 0) << name << ": entry " << i;
            EXPECT_NEAR(static_cast<double>(inkRows) / static_cast<double>(ink), 19.5, 2.0) << name << ": entry " << i;
        }
    }
    // The history bar beside the toolbar: its face opaque across its width, the toolbar's last
    // button (the pin) still shown in its own normal face.
    const Frame historyBar = frame("history-bar");
    for (int32_t x = kDemoHisWin.left + 2; x < 800; ++x) {
        EXPECT_EQ(historyBar.At(x, kDemoHisWin.top + 3), Rgb(kDemoHisWinFace)) << x;
    }
    const KestDemoRect pin = KestDemoToolButton(12);
    EXPECT_EQ(historyBar.At(pin.left + 4, pin.top + 4), 0x406890u);
    EXPECT_EQ(historyBar.At(pin.right - 4, pin.bottom - 4), 0x406890u);
    // A slot's thumbnail lies inside its frame, clear of it: the frame's two bottom rows and
    // the face's rows between them and the thumbnail's border run under it as they do right
    // of it, in the save and load screens.
    for (const char* name : {"save-screen-saved", "load-screen"}) {
        const Frame f = frame(name);
        for (int32_t y = s1.top + kDemoSaveItemThumb.bottom + 1; y < s1.top + kDemoSaveItemH; ++y) {
            EXPECT_EQ(f.At(s1.left + kDemoSaveItemThumb.left + 40, y), f.At(s1.left + 200, y)) << name << " row " << y;
        }
    }
    CheckPanels(frame);
    // The title's settings popup hides the extras and end buttons behind it, and the pressed
    // settings button whole: none of its red shows beside the menu.
    const Frame settingsMenu = frame("settings-menu");
    EXPECT_EQ(settingsMenu.At(kDemoTitleButtonX + 170, kDemoTitleButtonY(3) + 14), Rgb(kDemoCmnWindowFace));
    int32_t pressedShown = 0;
    for (int32_t y = kDemoTitleButtonY(2); y < kDemoTitleButtonY(2) + kDemoTitleButtonH; ++y) {
        for (int32_t x = kDemoTitleButtonX; x < kDemoTitleButtonX + kDemoTitleButtonW; ++x) {
            pressedShown += settingsMenu.At(x, y) == 0xB04848u || settingsMenu.At(x, y) == 0xD06060u ? 1 : 0;
        }
    }
    EXPECT_EQ(pressedShown, 0) << "the pressed settings button shows beside its menu";
    EXPECT_EQ(settingsMenu.At(kDemoTitleButtonX + 40, kDemoTitleButtonY(4) + 4), Rgb(kDemoCmnWindowFace));
    // The volume page's sample buttons (lines 1 to 9, 30 apart) level with their sliders' tracks
    // (24 high from the row's top): the page's ground just above each face and in the gap
    // below it, the face's rim on the track's first row.
    const Frame volume = frame("volume");
    for (int32_t line = 1; line <= 9; ++line) {
        const int32_t top = kBgmSliderY + 30 * line;
        EXPECT_EQ(volume.At(kSampleX, top - 1), volume.At(kSampleX - 40, top - 1)) << "line " << line;
        EXPECT_EQ(volume.At(kSampleX, top + 26), volume.At(kSampleX - 40, top + 26)) << "line " << line;
        EXPECT_NE(volume.At(kSampleX, top + 1), volume.At(kSampleX - 40, top + 1)) << "line " << line;
    }
    // The settings and volume pages changed under their input.
    EXPECT_NE(frame("settings").pixels, frame("settings-changed").pixels);
    EXPECT_NE(frame("volume").pixels, frame("volume-changed").pixels);
}

// The parts of a capture that show the wall clock (a save's date in its slot and in the
// preview panel): left out when captures of two runs are compared byte for byte.
inline std::vector<KestDemoRect> ClockParts(const std::string& name) {
    if (name != "save-screen-saved" && name != "load-screen") return {};
    const KestDemoRect s1 = SlotCell(1);
    return {{s1.left + kDemoSaveItemDate.left, s1.top + kDemoSaveItemDate.top, s1.left + kDemoSaveItemDate.right + 2,
             s1.top + kDemoSaveItemDate.bottom + 2},
            kDemoSaveInfo};
}

}  // namespace tour
