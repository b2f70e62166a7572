// A save keeps the held characters: the real game (and `scenario play --game`), with the demo's 灯里 (slot 0), 湊 (slot 1)
// and ヌエリ (slot 2) walked and held on one page, quick-saved on the next page, where the three
// are still held, and quick-loaded later: the loaded page shows them where the saved page did,
// and the page after it walks each from the held place, without a jump. The same save without
// its holds (as saves were written before they kept them) loads as it always did: the loaded page
// lays the three out. `kesttool save info` and `dump` name the holds. Where a figure stands is read off the frames: the middle of its head on a row
// through the heads (the stage has no background).
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/le_bytes.h"
#include "game_fixture.h"
#include "stand_heads.h"
#include "support/support.h"
#include "scenario/sc_save_check.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_save_holds.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Row 3 walks the three and holds them where their walks end (six lines, paired whatever their
// order), row 4 changes their faces only, row 5 walks them back to their layout places.
const char* const kChapter =
    "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%st1_name%,%st1_face%,%st2_name%,%st2_face%,%name%,%text%\n"
    "1,@zz_start,,,,,,,,,\n"
    "2,,,灯里,0,湊,0,ヌエリ,0,湊,「やあ。」\n"
    "3,,\"<st_move char=灯里 pos='-200,0|-300,0' time=600> <st_move char=湊 pos='0,0|100,0' time=600> "
    "<st_move char=ヌエリ pos='200,0|300,0' time=600> <st_move char=灯里 pos='-300,0|-300,0' time=3600000> "
    "<st_move char=湊 pos='100,0|100,0' time=3600000> <st_move char=ヌエリ pos='300,0|300,0' time=3600000>\","
    "灯里,0,湊,0,ヌエリ,0,湊,「歩くよ。」\n"
    "4,,,灯里,1,湊,1,ヌエリ,1,湊,「着いた。」\n"
    "5,,\"<st_move char=灯里 pos='-300,0|-200,0' time=600> <st_move char=湊 pos='100,0|0,0' time=600> "
    "<st_move char=ヌエリ pos='300,0|200,0' time=600>\",灯里,1,湊,1,ヌエリ,1,灯里,「戻ろう。」\n"
    "6,$exit normal,,,,,,,,,\n";

// The layout's places (-200, 0, 200) and the held ones (-300, 100, 300), as the middles of the
// heads.
const std::vector<int32_t> kThreeLaidOut = {200, 400, 600};
const std::vector<int32_t> kThreeHeld = {100, 500, 700};

// Whether each head is within `slack` pixels of its place.
bool Near(const std::vector<int32_t>& heads, const std::vector<int32_t>& places, int32_t slack) {
    if (heads.size() != places.size()) return false;
    for (size_t k = 0; k < heads.size(); ++k) {
        if (heads[k] < places[k] - slack || heads[k] > places[k] + slack) return false;
    }
    return true;
}

using tour::Capture;
using tour::Key;
using tour::Yes;

std::string Click(int64_t ms) { return NudgedClicks(400, 520, static_cast<int32_t>(ms), static_cast<int32_t>(ms + 1)); }

// A new game straight into the test chapter.
void MakeFolder(const kest_test::TempDir& dir) {
    MakeToolDemoFolder(dir);  // with the glyph fonts: the page's text tells the pages apart
    ASSERT_TRUE(AddTestChapter(dir, kChapter));
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv", "%line%,%seq%,%text%\n1,@q47_start,\n2,$go zz_start,\n"));
}

// The save as one written before saves kept the holds: its info tree without them, with the
// check of the blocks after it made again; every other byte as it was.
std::string WithoutHolds(const std::string& save) {
    KestInterfaceMng mng;
    const auto* bytes = reinterpret_cast<const uint8_t*>(save.data());
    const uint32_t size = KestGetLe32(bytes + KEST_SAVE_INFO_OFFSET);
    ref_ptr<IKBuffer> image = KestCreateBuffer();
    image->Alloc(size);
    std::memcpy(image->GetData(), bytes + KEST_SC_SAVE_HEADER_SIZE, size);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    EXPECT_NE(tree->LoadFromBuffer(image.get()), 0u);
    uint32_t sum = 0;
    bool differ = false;
    EXPECT_TRUE(KestTakeSaveCheck(tree.get(), sum, differ));
    EXPECT_NE(tree->FindNode(KEST_SAVE_HOLDS_NODE), nullptr);
    tree->DeleteNode(KEST_SAVE_HOLDS_NODE);
    const std::string rest = save.substr(KEST_SC_SAVE_HEADER_SIZE + size);
    const auto imageOf = [&](uint32_t check) {
        KestPutSaveCheck(tree.get(), check);
        IKBuffer* raw = nullptr;
        const uint32_t n = tree->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> made;
        made.attach(raw);
        KestTakeSaveCheck(tree.get(), sum, differ);
        return std::string(reinterpret_cast<const char*>(made->GetData()), n);
    };
    std::string header = save.substr(0, KEST_SC_SAVE_HEADER_SIZE);
    KestPutLe32(reinterpret_cast<uint8_t*>(header.data()) + KEST_SAVE_INFO_OFFSET, static_cast<uint32_t>(imageOf(0).size()));
    KestSaveCheckSum check;
    EXPECT_TRUE(KestStartSaveCheck(check, reinterpret_cast<const uint8_t*>(header.data()), tree.get()));
    check.Add(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    return header + imageOf(check.Get()) + rest;
}

TEST(StandHoldsSaveRun, AQuickLoadHoldsTheCharactersTheSaveHeld) {
    kest_test::TempDir dir;
    MakeFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path out = dir / "shots";
    fs::create_directories(out);
    // The first page shows by 8000 ms; each click turns a page, each capture comes once the
    // page's moves have ended. Saved on row 4 (the save's notice holds the input for 4 s, and
    // the first click after its question is taken by the question's focus), loaded on row 5; the
    // loaded row 4 turned to row 5 and caught as its walks begin.
    const std::string script = TitleNewGameLines() + Click(9000) + Click(12000) + Capture(out, "row4", 13500) +
                               Key(14000, "f7") + Yes(14600) + Click(19000) + Click(20000) + Capture(out, "row5", 22000) +
                               Key(22500, "f8") + Yes(23100) + Capture(out, "row4-loaded", 27500) + Click(28500) +
                               Capture(out, "row5-loaded-start", 28600) + Capture(out, "row5-loaded", 30500) +
                               "31500 answer ok\n31500 close\n";
    kest_test::WriteFile(dir / "script.txt", script);
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(HeadMiddles(out / "row4.png"), kThreeHeld);
    EXPECT_EQ(HeadMiddles(out / "row5.png"), kThreeLaidOut);
    EXPECT_EQ(HeadMiddles(out / "row4-loaded.png"), kThreeHeld) << "the stage of the save";
    // Row 5's first frames (its speaker's name, not row 4's) show each walk start where the
    // loaded page held her: no jump. The name is told by its glyphs' bright pixels (the box lets
    // the figures through).
    const auto nameBox = [&](const char* shot) {
        const CapturedFrame f = ReadCapture(out / (std::string(shot) + ".png"));
        std::vector<bool> glyphs;
        for (int32_t y = 400; y < 432; ++y) {
            for (int32_t x = 40; x < 120; ++x) {
                const uint32_t c = f.At(x, y);
                glyphs.push_back(((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200);
            }
        }
        return glyphs;
    };
    EXPECT_EQ(nameBox("row5-loaded-start"), nameBox("row5"));
    EXPECT_NE(nameBox("row5-loaded-start"), nameBox("row4-loaded"));
    EXPECT_TRUE(Near(HeadMiddles(out / "row5-loaded-start.png"), HeadMiddles(out / "row4-loaded.png"), 20))
        << "each walk starts where she was held";
    EXPECT_EQ(HeadMiddles(out / "row5-loaded.png"), kThreeLaidOut);

    // The tool names what the save keeps, in its info and in its dump.
    const std::string save = (GameDir(dir) / "save/quick.sav").string();
    for (const char* command : {"info", "dump"}) {
        const kest_test::ToolRun shown = kest_test::Kesttool(dir, std::string("save ") + command + " '" + save + "'");
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("holds 3\n"
                                 "hold \"灯里\" at -300,0, "),
                  std::string::npos)
            << command << ": " << shown.out.substr(0, 600);
        EXPECT_NE(shown.out.find("\nhold \"湊\" at 100,0, "), std::string::npos) << command;
        EXPECT_NE(shown.out.find("\nhold \"ヌエリ\" at 300,0, "), std::string::npos) << command;
    }

    // The same save without its holds, quick-loaded in a new game: the three stand at their
    // layout places, as every save loaded before saves kept the holds.
    kest_test::WriteFile(save, WithoutHolds(kest_test::ReadFile(save)));
    const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + save + "'");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\nholds not kept (a save written before saves kept them)\n"), std::string::npos) << info.out;
    kest_test::WriteFile(dir / "script.txt", TitleNewGameLines() + Key(9000, "f8") + Yes(9600) +
                                                 Capture(out, "row4-loaded-without-holds", 14000) + "15000 answer ok\n15000 close\n");
    const GameRun again = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(HeadMiddles(out / "row4-loaded-without-holds.png"), kThreeLaidOut);
}

// The same in `scenario play --game`, which plays on after a load as the game does: saved on
// row 4 while the three are held, loaded after a page more, the loaded page shows them held and
// the next page lays them out again.
TEST(StandHoldsSaveRun, AQuickLoadInTheGamePreviewHoldsTheCharactersTheSaveHeld) {
    kest_test::TempDir dir;
    MakeFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path out = dir / "shots";
    fs::create_directories(out);
    const auto returnKey = [](int32_t after) {
        return "+" + std::to_string(after) + " key return down\n+50 key return up\n";
    };
    const std::string script = returnKey(2000) + returnKey(2000) + "+2000 capture " + (out / "row4.png").string() + "\n" +
                               "+500 key f7 down\n+50 key f7 up\n+500 answer yes\n" + returnKey(5000) + returnKey(2000) +
                               "+2000 key f8 down\n+50 key f8 up\n+500 answer yes\n+4000 capture " +
                               (out / "row4-loaded.png").string() + "\n" + returnKey(500) + "+3000 capture " +
                               (out / "row5-loaded.png").string() + "\n" + returnKey(1000) + returnKey(2000) + returnKey(2000);
    kest_test::WriteFile(dir / "s.txt", script);
    fs::create_directories(dir / "play");
    const kest_test::ToolRun run = kest_test::Kesttool(
        dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "play").string() + "' --game --script '" +
                 (dir / "s.txt").string() + "' --label zz_start");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Saved on row 4, loaded after row 5 showed: row 4 again, under the next number.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\npage 4 zz_start:5 [^\n]*\nloaded a save at [0-9]+ ms\npage 5 zz_start:4 "))) << run.out;
    EXPECT_EQ(HeadMiddles(out / "row4.png"), kThreeHeld);
    EXPECT_EQ(HeadMiddles(out / "row4-loaded.png"), kThreeHeld) << "the stage of the save\n" << run.out;
    EXPECT_EQ(HeadMiddles(out / "row5-loaded.png"), kThreeLaidOut) << run.out;
}

}  // namespace
