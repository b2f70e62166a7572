// The history mode end to end: `kesttool scenario play --game --events` on the demo folder in
// both layouts. Eight pages are read, then Page Up opens the history on the page before (its
// background and text under the grey veil, its voice played again), Page Up shows an older
// one, the history bar's next button the newer one again, and Escape closes it: the frame after the closing fade is
// the frame from before it opened, but for the wait cursor, which keeps cycling.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "game_fixture.h"
#include "platform/present.h"
#include "tools/common/demo_history.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Page turns every 2.5 s (each page has revealed its text by then) up to the eighth page,
// then the history; the captures wait for the fades (700 ms open, 300 ms per entry, 500 ms
// close). The pointer at the bottom edge slides the toolbar in with the history bar, whose
// next button (732..772 across, "%his_btn" 3) is clicked once the bar has arrived (the pointer moves onto it again: a button
// takes the hover focus from a pointer move), then the pointer leaves and the bar slides out.
const char* const kScript =
    "3000 move 400 300\n"
    "6000 button left down\n6050 button left up\n"
    "8500 button left down\n8550 button left up\n"
    "11000 button left down\n11050 button left up\n"
    "13500 button left down\n13550 button left up\n"
    "16000 button left down\n16050 button left up\n"
    "18500 button left down\n18550 button left up\n"
    "21000 button left down\n21050 button left up\n"
    "24000 capture @OUT@/before.png\n"
    "24500 key prior down\n24550 key prior up\n"
    "26500 capture @OUT@/entry1.png\n"
    "27000 key prior down\n27050 key prior up\n"
    "28500 capture @OUT@/entry2.png\n"
    "28550 move 752 568\n29200 move 753 568\n29250 button left down\n29300 button left up\n"
    "29400 move 400 300\n"
    "30500 capture @OUT@/entry1again.png\n"
    "31000 key escape down\n31050 key escape up\n"
    "33000 capture @OUT@/after.png\n"
    "34000 answer ok\n34000 close\n";

std::vector<uint32_t> Frame(const fs::path& file) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(file.string(), pixels, w, h)) << file;
    EXPECT_EQ(w * h, 800 * 600) << file;
    pixels.resize(800 * 600);
    return pixels;
}

// The background under the veil ("his_gray.pgx": 0xB0202028 over the stage), per channel.
bool Veiled(uint32_t shown, uint32_t background) {
    for (int shift : {0, 8, 16}) {
        const int bg = static_cast<int>((background >> shift) & 0xFF);
        const int veil = static_cast<int>((0xB0202028u >> shift) & 0xFF);
        const int expected = (veil * 0xB0 + bg * (255 - 0xB0)) / 255;
        if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - expected) > 3) return false;
    }
    return true;
}

// The box around the pixels where two frames differ: {left, top, right, bottom}, all -1 when
// they are equal.
std::array<int32_t, 4> DiffBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::array<int32_t, 4> box{-1, -1, -1, -1};
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if ((a[y * 800 + x] & 0xFFFFFFu) == (b[y * 800 + x] & 0xFFFFFFu)) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    }
    return box;
}

// The event lines of the history, without their times.
std::vector<std::string> HistoryEvents(const std::string& text, std::vector<uint32_t>& times) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, 8, "history ") != 0) continue;
        out.push_back(line.substr(space + 9));
        times.push_back(static_cast<uint32_t>(std::stoul(line.substr(0, space))));
    }
    return out;
}

TEST(HistoryRun, PageUpShowsThePastPagesAndEscapeRestoresTheStage) {
    for (const char* layout : {"folders", "archives"}) {
        kest_test::TempDir dir;
        MakeLayoutFolder(dir, layout);
        const bool folders = std::string(layout) == "folders";
        // Without the music only the voices sound (the folders layout's file can go).
        if (folders) fs::remove(GameDir(dir) / "data/music/bgm01.wav");
        std::string script = PlayFromNewGame(kScript);
        for (size_t at; (at = script.find("@OUT@")) != std::string::npos;) script.replace(at, 5, (dir / "out").string());
        kest_test::WriteFile(dir / "script.txt", script);
        fs::create_directories(dir / "out");
        const kest_test::ToolRun run = kest_test::Kesttool(
            dir,
            "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "' --game --events --script '" +
                (dir / "script.txt").string() + "'",
            "KEST_AUDIO_OUT='" + (dir / "audio.wav").string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        // Seven pages ended; the eighth (line 104) waited until the close, which leaves it
        // without an answer.
        EXPECT_NE(run.out.find("page 7 q47_start:103 "), std::string::npos) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("\npage 8 q47_start:104 [0-9]+ ms -> none \\["))) << run.out;
        EXPECT_EQ(run.out.find("page 9 "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("closed at " + std::to_string(34000 + kPlayNewGameMs) + " ms"), std::string::npos) << run.out;
        // The close's question is the only box.
        size_t boxes = 0;
        for (size_t at = 0; (at = run.err.find("messagebox: ", at)) != std::string::npos; ++at) ++boxes;
        EXPECT_EQ(boxes, 1u) << run.err;

        // Entry 1 is the page before (line 103: voiced, background 1), entry 2 the one before it.
        std::vector<uint32_t> times;
        const std::vector<std::string> events = HistoryEvents(kest_test::ReadFile(dir / "out/events.txt"), times);
        EXPECT_EQ(events, (std::vector<std::string>{"open 8 at 1", "show 1 line 103", "voice q47_h02.wav",
                                                    "show 2 line 102", "show 1 line 103", "voice q47_h02.wav",
                                                    "close"}))
            << layout;

        const std::vector<uint32_t> before = Frame(dir / "out/before.png");
        const std::vector<uint32_t> entry1 = Frame(dir / "out/entry1.png");
        const std::vector<uint32_t> entry2 = Frame(dir / "out/entry2.png");
        const std::vector<uint32_t> again = Frame(dir / "out/entry1again.png");
        const std::vector<uint32_t> after = Frame(dir / "out/after.png");
        const std::vector<uint32_t> bg1 = KestDemoBackground(1);
        const std::vector<uint32_t> bg2 = KestDemoBackground(2);
        for (const auto& [x, y] : {std::pair{400, 100}, std::pair{100, 300}}) {
            const size_t at = static_cast<size_t>(y) * 800 + x;
            EXPECT_EQ(before[at] & 0xFFFFFFu, bg2[at] & 0xFFFFFFu) << layout;
            EXPECT_TRUE(Veiled(entry1[at], bg1[at])) << layout << std::hex << " " << entry1[at];
            EXPECT_TRUE(Veiled(entry2[at], bg1[at])) << layout << std::hex << " " << entry2[at];
        }
        // Each entry shows its own text; the newer one again shows as before.
        const std::array<int32_t, 4> texts = DiffBox(entry1, entry2);
        EXPECT_GE(texts[1], 380) << layout << ": only the text window differs";
        EXPECT_EQ(DiffBox(entry1, again), (std::array<int32_t, 4>{-1, -1, -1, -1})) << layout;
        // Closed: the page as it was, but for the wait cursor's place.
        const std::array<int32_t, 4> box = DiffBox(before, after);
        if (box[0] >= 0) {
            EXPECT_LE(box[2] - box[0], 40) << layout;
            EXPECT_LE(box[3] - box[1], 40) << layout;
            EXPECT_GE(box[1], 400) << layout;
        }

        if (folders) {
            // The voice of line 103 sounds again in the history, and nothing before it.
            ASSERT_GE(times.size(), 3u);
            const int32_t voiceAt = static_cast<int32_t>(times[2]);
            EXPECT_LT(WavePeak(dir / "audio.wav", 23000 + kPlayNewGameMs, 24400 + kPlayNewGameMs), 50) << "quiet before the history";
            EXPECT_GT(WavePeak(dir / "audio.wav", voiceAt, voiceAt + kDemoHistoryVoiceMs / 2), 300) << "the voice plays";
        }
    }
}

}  // namespace
