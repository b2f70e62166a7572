// kesttool stx make from what director/STX.md describes: its worked example made and drawn as it
// says, the refusals of an info.txt the engine would not read as meant, stx members giving back
// a folder that makes the demo's characters again, and its stage example played as its table
// says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture_codec.h"
#include "platform/present.h"
#include "support/support.h"
#include "tests/director/play_folder_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/director/stx_fixture.h"

namespace {

namespace fs = std::filesystem;
using kest_test::Kesttool;
using kest_test::ToolRun;

std::string Doc() { return kest_test::ReadFile(fs::path(KEST_SOURCE_DIR) / "director/STX.md"); }

// The fenced block that follows the first line starting with `after` in the text.
std::string BlockAfter(const std::string& text, const std::string& after) {
    const size_t at = text.find("\n" + after);
    if (at == std::string::npos) return {};
    const size_t open = text.find("```\n", at);
    const size_t close = text.find("\n```", open + 4);
    if (open == std::string::npos || close == std::string::npos) return {};
    return text.substr(open + 4, close - open - 3);
}

// A kesttool run in the folder, so that the words and the lines printed are those of the doc.
ToolRun KesttoolIn(const kest_test::TempDir& dir, const std::string& args) {
    return Kesttool(dir, args, "cd '" + dir.str() + "' &&");
}

kp::PictureData ReadPicture(const fs::path& path) {
    const std::string bytes = kest_test::ReadFile(path);
    kp::PictureData picture;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture)) << path;
    return picture;
}

// The folder of the worked example: each picture the doc lists, of its size (each its own
// pattern, seeded by its line), and the doc's info.txt.
std::vector<std::string> WriteDocFolder(const kest_test::TempDir& dir) {
    const std::string doc = Doc();
    const std::string listing = BlockAfter(doc, "canvas. The folder `hana/`:");
    const std::regex line(R"(hana/(\S+\.png)\s+(\d+) x (\d+))");
    std::vector<std::string> names;
    std::istringstream in(listing);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        const uint32_t seed = static_cast<uint32_t>(names.size() + 1);
        const std::vector<uint8_t> png = stx_test::Png(stx_test::Picture(std::stoi(m[2]), std::stoi(m[3]), seed));
        kest_test::WriteFile(dir / "hana" / m[1].str(), std::string(png.begin(), png.end()));
        names.push_back(m[1]);
    }
    kest_test::WriteFile(dir / "hana/info.txt", BlockAfter(doc, "`hana/info.txt`:"));
    return names;
}

// The doc's example, from PNGs to a character of two cloths and three faces: every command of
// its "Made and drawn" block prints what the block says, and the pictures show the right layers.
TEST(KesttoolStxDoc, WorkedExampleMakesAndDraws) {
    kest_test::TempDir dir;
    const std::vector<std::string> names = WriteDocFolder(dir);
    ASSERT_EQ(names, (std::vector<std::string>{"uniform.png", "coat.png", "eyes_open.png", "eyes_half.png",
                                               "eyes_shut.png", "smile.png", "cross.png"}));
    const std::string session = BlockAfter(Doc(), "Made and drawn:");
    ASSERT_NE(session.find("$ kesttool stx make hana hana.stx\n"), std::string::npos) << session;
    std::istringstream in(session);
    std::string command;
    std::string expected;
    auto check = [&]() {
        if (command.empty()) return;
        const ToolRun run = KesttoolIn(dir, command);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
        EXPECT_EQ(run.out, expected) << command;
    };
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("$ kesttool ", 0) == 0) {
            check();
            command = text.substr(11);
            expected.clear();
        } else {
            expected += text + "\n";
        }
    }
    check();

    // The coat's body with face 1 (seed 6) drawn into it; the blink at its shut layer (seed 5)
    // over the uniform (seed 1). Bodies at (300, 150), faces at (370, 210) of the canvas.
    const struct {
        const char* file;
        uint32_t body, face;
    } pictures[] = {{"coat-smile.png", 2, 6}, {"uniform-blink.png", 1, 5}};
    for (const auto& k : pictures) {
        const kp::PictureData out = ReadPicture(dir / k.file);
        ASSERT_EQ(out.width, 800) << k.file;
        ASSERT_EQ(out.height, 600) << k.file;
        const kp::PictureData body = stx_test::Picture(200, 450, k.body);
        const kp::PictureData face = stx_test::Picture(60, 50, k.face);
        EXPECT_EQ(out.pixels[160 * 800 + 310], body.pixels[10 * 200 + 10]) << k.file;
        EXPECT_EQ(out.pixels[220 * 800 + 380], face.pixels[10 * 60 + 10]) << k.file;
    }
}

// What stx make refuses of an info.txt, by its line: what a writer tries first (keys of their
// own, the lines stx info prints, a cloth without its list comma), a character nothing of which
// can show, and parts that show nothing. Each is one line, status 1, and no file.
TEST(KesttoolStxDoc, MakeRefusesWhatTheEngineWouldNotShow) {
    kest_test::TempDir dir;
    WriteDocFolder(dir);
    const std::string info = kest_test::ReadFile(dir / "hana/info.txt");
    auto replaced = [&](const std::string& from, const std::string& to, std::string s = {}) {
        if (s.empty()) s = info;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const std::string prefix = "kesttool: hana/info.txt: ";
    const struct {
        std::string info;
        std::string err;
    } cases[] = {
        {"face = \"smile.png\"\ncloth = \"coat.png\"\n",
         prefix + "description line 1: face is not read by the engine (a standing picture's keys: StxInfo/rect, "
                  "StxInfo/face/<f>, StxInfo/base/<b>/cloth/<cloth>, StxInfo/base/<b>/face/<f>, "
                  "LayerInfo/<layer>/0/filename, rect and option, LayerInfo/%%set/0/rect; see director/STX.md)"},
        {"# from stx info\ncanvas 0,0,800,600\nface 0 base 0\n",
         prefix + "description line 2: \"canvas 0,0,800,600\" is a line of what stx info prints; stx make reads "
                  "\"path = value\" lines such as StxInfo/rect = 0, 0, 800, 600 (director/STX.md), as stx members "
                  "<file.stx> <folder> writes them"},
        {replaced("cloth/coat = \"coat\",", "cloth/coat = \"coat\""),
         prefix + "description line 11: StxInfo/base/0/cloth/coat is not a list: write the layer's name with a comma "
                  "after it (\"body\",)"},
        {replaced("LayerInfo/coat/0/rect", "LayerInfo/coat/1/rect"),
         prefix + "description line 22: LayerInfo/coat/1/rect is never read: only picture 0 of a layer is "
                  "(LayerInfo/<layer>/0/...)"},
        {replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/option = \"smile\""),
         prefix + "description line 31: LayerInfo/smile/0/option is not \"eye\", the one option the engine reads (on "
                  "a face's first layer)"},
        {replaced("StxInfo/face/0 = 0\nStxInfo/face/1 = 0\nStxInfo/face/2 = 0\n", ""),
         prefix + "the character has no face, so no face or cloth of it can show (a face is StxInfo/face/<f> = "
                  "<base> with StxInfo/base/<b>/face/<f> = \"<layer>\", ...)"},
        {replaced("StxInfo/base/0/cloth/uniform = \"uniform\",\nStxInfo/base/0/cloth/coat = \"coat\",\n", ""),
         prefix + "the character has no cloth, so no face or cloth of it can show (a cloth is "
                  "StxInfo/base/<b>/cloth/<cloth> = \"<layer>\",)"},
        {replaced("StxInfo/face/2 = 0", "StxInfo/face/2 = 1"),
         prefix + "description line 7: StxInfo/face/2 has no layers on base 1: StxInfo/base/1/face/2 is missing"},
        {replaced("StxInfo/face/2 = 0\n", ""),
         prefix + "description line 15: StxInfo/base/0/face/2 is never shown: no StxInfo/face/2 gives face 2 its base"},
        {info + "StxInfo/base/1/cloth/coat = \"coat\",\n",
         prefix + "description line 34: StxInfo/base/1/cloth/coat is never shown: no face is drawn on base 1"},
        {replaced("\"eyes_open\", \"eyes_half\", \"eyes_shut\"", "\"eyes_open\", \"eyes_half\""),
         prefix + "description line 28: LayerInfo/eyes_shut/0/filename is never shown: no cloth or face names the "
                  "layer eyes_shut"},
        {replaced("StxInfo/base/0/face/2 = \"cross\",", "StxInfo/base/0/face/2 = \"angry\","),
         prefix + "description line 16: StxInfo/base/0/face/2 names the layer angry, which has no "
                  "LayerInfo/angry/0/filename"},
        {replaced("\"cross.png\"", "\"crossed.png\""),
         prefix + "description line 32: LayerInfo/cross/0/filename names no file of the folder"},
        {replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/rect = 370, 210, 440, 260"),
         prefix + "description line 31: LayerInfo/smile/0/rect is 70 x 50, but smile.png is 60 x 50 (right - left and "
                  "bottom - top are the picture's size)"},
        {replaced("LayerInfo/coat/0/rect = 300, 150, 500, 600", "LayerInfo/coat/0/rect = 300, 150, 200, 600"),
         prefix + "description line 22: LayerInfo/coat/0/rect is no rectangle the engine draws: right below left, "
                  "bottom below top, or a side over 16384"},
        // What never shows: a still face beside its body (inside the canvas or beyond it: a face
        // of one layer is drawn into a copy of the body), layers a face never gets to, an option
        // that does nothing.
        {replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/rect = 600, 210, 660, 260"),
         prefix + "description line 15: StxInfo/base/0/face/1 is drawn into the body of the cloth coat (layer "
                  "coat at 300, 150, 500, 600), but its layer smile at 600, 210, 660, 260 lies wholly outside it: "
                  "a face of one layer shows only over its body"},
        {replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/rect = 875, 245, 935, 295"),
         prefix + "description line 15: StxInfo/base/0/face/1 is drawn into the body of the cloth coat (layer "
                  "coat at 300, 150, 500, 600), but its layer smile at 875, 245, 935, 295 lies wholly outside it: "
                  "a face of one layer shows only over its body"},
        {replaced("StxInfo/base/0/face/1 = \"smile\",", "StxInfo/base/0/face/1 = \"smile\", \"cross\""),
         prefix + "description line 15: StxInfo/base/0/face/1 lists 2 layers, but only smile shows: the others show "
                  "on a blinking face only (LayerInfo/smile/0/option = \"eye\", three layers: open, half, shut)"},
        {replaced("\"eyes_open\", \"eyes_half\", \"eyes_shut\"", "\"eyes_open\", \"eyes_half\", \"eyes_shut\", \"cross\""),
         prefix + "description line 14: StxInfo/base/0/face/0 lists 4 layers, but a blinking face shows its first "
                  "three (open, half, shut): what comes after (cross) never shows"},
        {replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/rect = 370, 210, 430, 260\n"
                                                                 "LayerInfo/smile/0/option = \"eye\""),
         prefix + "description line 32: LayerInfo/smile/0/option does nothing: every face that begins with the layer "
                  "smile has that one layer, so it never blinks (a blinking face lists three: open, half, shut)"},
    };
    for (const auto& k : cases) {
        kest_test::WriteFile(dir / "hana/info.txt", k.info);
        const ToolRun run = KesttoolIn(dir, "stx make hana hana.stx");
        EXPECT_EQ(run.status, 1) << k.info;
        EXPECT_EQ(run.err, k.err + "\n") << k.info;
        EXPECT_FALSE(fs::exists(dir / "hana.stx")) << k.info;
    }
    // What shows, though beyond the canvas: the stand does not clip its layers, so a layer wholly
    // outside the canvas is made, with one line that says where the game draws it (and which
    // other layers lie beyond); a blinking face beside its body shows too (its patches are of its
    // own size).
    const struct {
        std::string info;
        std::string err;
    } shown[] = {
        {replaced("StxInfo/base/0/face/1 = \"smile\",", "StxInfo/base/0/face/1 = \"smile\", \"cross\", \"cross\"",
                  replaced("LayerInfo/smile/0/rect = 370, 210, 430, 260", "LayerInfo/smile/0/rect = 875, 245, 935, 295\n"
                                                                          "LayerInfo/smile/0/option = \"eye\"")),
         prefix + "description line 31: LayerInfo/smile/0/rect lies wholly outside the canvas (0, 0, 800, 600): the "
                  "stand does not clip its layers, so the game draws it beyond the canvas's edge, at 875, 245, 935, "
                  "295 from the canvas's top left wherever the canvas stands"},
        {replaced("StxInfo/rect = 0, 0, 800, 600", "StxInfo/rect = 0, 0, 250, 600"),
         prefix + "description line 22: LayerInfo/coat/0/rect lies wholly outside the canvas (0, 0, 250, 600): the "
                  "stand does not clip its layers, so the game draws it beyond the canvas's edge, at 300, 150, 500, "
                  "600 from the canvas's top left wherever the canvas stands; so are the layers cross, eyes_half, "
                  "eyes_open, eyes_shut, smile, uniform, each at its rect"},
    };
    for (const auto& k : shown) {
        kest_test::WriteFile(dir / "hana/info.txt", k.info);
        const ToolRun run = KesttoolIn(dir, "stx make hana hana.stx");
        EXPECT_EQ(run.status, 0) << k.info;
        EXPECT_EQ(run.err, k.err + "\n") << k.info;
        EXPECT_TRUE(fs::remove(dir / "hana.stx")) << k.info;
    }
    // A layer's file that is no picture; a file no layer names.
    kest_test::WriteFile(dir / "hana/info.txt", info);
    const std::string cross = kest_test::ReadFile(dir / "hana/cross.png");
    kest_test::WriteFile(dir / "hana/cross.png", "a drawing to come");
    ToolRun run = KesttoolIn(dir, "stx make hana hana.stx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, prefix + "description line 32: LayerInfo/cross/0/filename names cross.png, which is no picture "
                                "the engine loads (PNG, JPEG, BMP or .pgx)\n");
    kest_test::WriteFile(dir / "hana/cross.png", cross);
    kest_test::WriteFile(dir / "hana/notes/todo.txt", "more faces");
    run = KesttoolIn(dir, "stx make hana hana.stx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, prefix + "the file notes/todo.txt is no layer's picture (no LayerInfo/<layer>/0/filename names it)\n");
    EXPECT_EQ(KesttoolIn(dir, "stx make hana hana.stx --raw").status, 0);  // packed anyway on request
}

// The demo's characters given back as folders: stx make of such a folder makes a file with the
// same members and description (its own folder given back is the same, byte for byte; the
// archive's keys differ from run to run), and every stand draws the same from both files.
TEST(KesttoolStxDoc, MembersGiveBackTheDemoCharacters) {
    kest_test::TempDir dir;
    const std::string stands = (fs::path(KEST_GAME_BUILD_DIR) / "data/pic/stand/").string();  // the build's demo
    for (const char* name : {"akari", "l_minato"}) {
        SCOPED_TRACE(name);
        const std::string stx = stands + name + ".stx";
        const std::string a = std::string(name) + "-a";
        ToolRun run = KesttoolIn(dir, "stx members " + stx + " " + a);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, a + ": 7 members and info.txt\n");
        run = KesttoolIn(dir, "stx make " + a + " " + name + ".stx");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(name) + ".stx: 8 members, 7 layers, 3 faces\n");
        const std::string b = std::string(name) + "-b";
        ASSERT_EQ(KesttoolIn(dir, "stx members " + std::string(name) + ".stx " + b).status, 0);
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir / a)) {
            ++files;
            EXPECT_EQ(kest_test::ReadFile(entry.path()), kest_test::ReadFile(dir / b / entry.path().filename()))
                << entry.path();
        }
        EXPECT_EQ(files, 8u);
        EXPECT_EQ(KesttoolIn(dir, "archive list " + stx).out, KesttoolIn(dir, "archive list " + std::string(name) + ".stx").out);
        if (std::string(name) != "akari") continue;  // one character drawn in every cloth and face
        for (const char* cloth : {"uniform", "casual"}) {
            for (const char* face : {"0", "1", "2"}) {
                const std::string args = std::string(" --cloth ") + cloth + " --face " + face + " --at 2100";
                const ToolRun first = KesttoolIn(dir, "stx png " + stx + " first.png" + args);
                const ToolRun again = KesttoolIn(dir, "stx png " + std::string(name) + ".stx again.png" + args);
                ASSERT_EQ(first.status, 0) << first.err;
                EXPECT_EQ(first.out, again.out);
                EXPECT_EQ(kest_test::ReadFile(dir / "first.png"), kest_test::ReadFile(dir / "again.png")) << args;
            }
        }
    }
    // Written only into a new or empty folder; a file stx make would refuse is refused here too.
    ToolRun run = KesttoolIn(dir, "stx members " + stands + "akari.stx akari-a");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kesttool: akari-a is not an empty folder (stx make would pack what else it holds)\n");
    kest_test::WriteFile(dir / "akari-a/notes.txt", "x");
    ASSERT_EQ(KesttoolIn(dir, "stx make akari-a odd.stx --raw").status, 0);
    run = KesttoolIn(dir, "stx members odd.stx odd");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kesttool: odd.stx: the file NOTES.TXT is no layer's picture (no LayerInfo/<layer>/0/filename "
                       "names it); stx make would refuse the folder\n");
    EXPECT_FALSE(fs::exists(dir / "odd"));
}

constexpr uint32_t kStageBg = 0x286428;

// The stand's info.txt with the canvas and the body's and faces' rectangles given.
std::string StageInfo(const std::string& canvas, const std::string& body, const std::string& face) {
    return "StxInfo/rect = " + canvas + "\nStxInfo/face/0 = 0\nStxInfo/face/1 = 0\n"
           "StxInfo/base/0/cloth/uniform = \"body\",\nStxInfo/base/0/face/0 = \"f0\",\n"
           "StxInfo/base/0/face/1 = \"f1\",\n"
           "LayerInfo/body/0/filename = \"body.png\"\nLayerInfo/body/0/rect = " + body + "\n"
           "LayerInfo/f0/0/filename = \"f0.png\"\nLayerInfo/f0/0/rect = " + face + "\n"
           "LayerInfo/f1/0/filename = \"f1.png\"\nLayerInfo/f1/0/rect = " + face + "\n";
}

// The doc's shape: an 800 x 600 canvas, the figure at (300, 150), its faces at (370, 210).
std::string DocShape() {
    return StageInfo("0, 0, 800, 600", "300, 150, 500, 600", "370, 210, 430, 260");
}

// A character at `stx`, made by stx make from a folder under dir: a body of 200 x 450 of one
// colour and faces 0 and 1 of 60 x 50 (white and yellow), placed by the info.txt given.
ToolRun WriteStageCharacter(const kest_test::TempDir& dir, const std::string& folderName, uint32_t rgb,
                            const std::string& info, const fs::path& stx) {
    const auto solid = director_test::WriteSolidPng;
    const fs::path folder = dir / folderName;
    solid(folder / "body.png", 200, 450, rgb);
    solid(folder / "f0.png", 60, 50, 0xFFFFFF);
    solid(folder / "f1.png", 60, 50, 0xFFFF00);
    kest_test::WriteFile(folder / "info.txt", info);
    fs::create_directories(stx.parent_path());
    const ToolRun run = Kesttool(dir, "stx make " + folder.string() + " " + stx.string());
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
}

// A game of one character, 灯里, whose standing picture is made with the info.txt given, over a
// background of one colour, and the script q47 (its lines); false (with the failure recorded)
// when a part cannot be made. stx make's run is left in `made`.
bool WriteStageGame(const kest_test::TempDir& dir, const std::string& info, const std::string& script, ToolRun& made) {
    const fs::path game = dir / "game";
    kest_test::CopyBuiltModules(game);
    director_test::WriteSolidPng(dir / "bg.png", 800, 600, kStageBg);
    fs::create_directories(game / "pic");
    const ToolRun bg = Kesttool(dir, "pgx make " + (dir / "bg.png").string() + " " + (game / "pic/bg1.pgx").string());
    EXPECT_EQ(bg.status, 0) << bg.err;
    made = WriteStageCharacter(dir, "akari", 0xE01010, info, game / "pic/stand/akari.stx");
    for (const auto& [name, table] : std::vector<std::pair<std::string, std::string>>{
             {"_project.csv", "%filename%\nq47\n"},
             {"_bg.csv", "%no%,%filename%\n1,bg1.pgx\n"},
             {"_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n%face_no%,,,,0,1\n%def_begin%,,,,,\n"
                            ",灯里,stand/akari.stx,uniform,@,@\n%def_end%,,,,,\n"},
             {"q47.csv", script}}) {
        EXPECT_FALSE(table.empty()) << name;
        EXPECT_TRUE(kest_test::WriteTable(game / "scenario" / name, table)) << name;
    }
    return bg.status == 0 && made.status == 0 && !script.empty() && !::testing::Test::HasFailure();
}

// The left edge of the first run of the colour on the frame's row y; the width when the colour
// is not there, or when the colour is the background's: the first pixel that is not the
// background.
int32_t LeftEdge(const std::vector<uint32_t>& pixels, int32_t w, int32_t y, uint32_t rgb) {
    int32_t left = 0;
    const auto at = [&](int32_t x) { return pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; };
    if (rgb == kStageBg) {
        while (left < w && at(left) == kStageBg) ++left;
    } else {
        while (left < w && at(left) != rgb) ++left;
    }
    return left;
}

// The left edge of the stand in row y of a page's frame: the first pixel not of the background.
int32_t LeftEdge(const fs::path& frame, int32_t y) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(frame.string(), pixels, w, h)) << frame;
    if (w != 800 || h != 600) return -1;
    return LeftEdge(pixels, w, y, kStageBg);
}

// A figure beyond its canvas's edge shows where the canvas stands: on a canvas 400 wide, a body
// at 450 to 650 is drawn at 450 of the stage for a lone stand (whose canvas's left edge is at 0),
// and at 650 when the page places it 200 to the right.
TEST(KesttoolStxDoc, ALayerBeyondTheCanvasIsDrawnWhereTheCanvasStands) {
    kest_test::TempDir dir;
    ToolRun run;
    ASSERT_TRUE(WriteStageGame(dir, StageInfo("0, 0, 400, 600", "450, 150, 650, 600", "520, 210, 580, 260"),
                               "%line%,%seq%,%bg%,%st0_name%,%st0_face%,%st0_pos%,%text%\n1,@q47_start,,,,,\n"
                               "2,,1,灯里,0,,灯里は噴水の右手に立っている。\n3,,,灯里,1,\"200,0\",灯里は少し右へ歩いた。\n"
                               "4,$exit,,,,,\n",
                               run));
    EXPECT_NE(run.err.find("LayerInfo/body/0/rect lies wholly outside the canvas (0, 0, 400, 600)"), std::string::npos)
        << run.err;
    run = Kesttool(dir, "scenario play " + (dir / "game").string() + " " + (dir / "out").string() + " --auto");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(LeftEdge(dir / "out/page-0001.png", 300), 450);
    EXPECT_EQ(LeftEdge(dir / "out/page-0002.png", 300), 650);
    EXPECT_EQ(LeftEdge(dir / "out/page-0002.png", 230), 650);  // the face's row: the body's edge still
}

// Each page of the table that follows `header` in the doc (its rows "| <row> | ... | <edges> |"
// in page order, the last cell one left edge or several separated by ", ") whose edges are not
// a move under way ("400 to 600"): the frame of the page in `out` shows each figure's left edge
// there, the colours in the order of the cell. Returns the pages and the pages checked.
std::pair<int, int> CheckStageTable(const fs::path& out, const std::string& header, const std::vector<uint32_t>& colours) {
    const std::string doc = Doc();
    const size_t table = doc.find(header);
    EXPECT_NE(table, std::string::npos) << header;
    if (table == std::string::npos) return {0, 0};
    std::istringstream rows(doc.substr(table, doc.find("\n\n", table) - table));
    const std::regex row(R"(^\| \d+ \| .* \| ([\d, ]+?)( to \d+)? \|$)");
    int page = 0;
    int checked = 0;
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        ++page;
        if (m[2].matched) continue;  // a page that shows the move under way
        char name[32];
        std::snprintf(name, sizeof name, "page-%04d.png", page);
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(kp::ReadPng((out / name).string(), pixels, w, h)) << out / name;
        if (w != 800 || h != 600) continue;
        std::istringstream edges(m[1].str());
        std::string edge;
        for (uint32_t colour : colours) {
            std::getline(edges, edge, ',');
            EXPECT_EQ(LeftEdge(pixels, w, 300, colour), std::stoi(edge)) << out.filename() << " " << name << ": " << line;
        }
        ++checked;
    }
    return {page, checked};
}

// The doc's stage example played as written: a character of the doc's shape (an 800 x 600
// canvas, its figure from x 300) placed by %st0_pos%, moved by st_move, held there over a page
// that changes her face, and walked back; each page whose row the doc's table gives one left
// edge shows the figure there once its wait mark shows.
TEST(KesttoolStxDoc, TheStageExamplePlacesMovesAndHoldsAsTheTableSays) {
    kest_test::TempDir dir;
    const fs::path game = dir / "game";
    ToolRun run;
    ASSERT_TRUE(WriteStageGame(dir, DocShape(),
                               BlockAfter(Doc(), "right, moved 200 further, held over a page that changes her face, "
                                                 "and walked back:"),
                               run));
    EXPECT_EQ(run.err, "");
    run = Kesttool(dir, "scenario play " + game.string() + " " + (dir / "out").string() + " --auto");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CheckStageTable(dir / "out", "| page (row) | layer | place | the figure's left edge |", {kStageBg}),
              std::make_pair(5, 4));
}

// The doc's two-character example, on the demo game with its 灯里 and 湊 made of the doc's shape
// (red and blue figures) and the example as its chapter q48, in the preview and in the game
// under auto-play: two characters moved towards each other and held by five lines of one cell,
// given new faces under a wait_st_move that the holds do not hold up, and walked back; every
// page turns, the story ends at its $exit, and each page shows both figures' left edges as the
// table gives them.
TEST(KesttoolStxDoc, TheTwoCharacterExampleMovesHoldsAndWalksBackAsTheTableSays) {
    constexpr uint32_t kRed = 0xE01010, kBlue = 0x1010E0;
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = dir / "game";
    ASSERT_EQ(WriteStageCharacter(dir, "akari", kRed, DocShape(), game / "data/pic/stand/akari.stx").status, 0);
    ASSERT_EQ(WriteStageCharacter(dir, "minato", kBlue, DocShape(), game / "data/pic/stand/minato.stx").status, 0);
    const std::string chapter = BlockAfter(Doc(), "that gives them new faces, and both walk back with `wait_st_move`:");
    ASSERT_FALSE(chapter.empty());
    ASSERT_TRUE(kest_test::WriteTable(game / "data/scenario/q48.csv", chapter));
    for (const char* mode : {"", " --game"}) {
        SCOPED_TRACE(mode);
        const fs::path out = dir / (std::string("out") + (*mode != '\0' ? "-game" : ""));
        const ToolRun run = Kesttool(dir, "scenario play " + game.string() + " " + out.string() + mode + " --auto --label q48_start");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("ended at $exit after 5 pages\n"), std::string::npos) << run.out << run.err;
        EXPECT_EQ(CheckStageTable(out, "| page (row) | 灯里's layer | 湊's layer | the figures' left edges |", {kRed, kBlue}),
                  std::make_pair(5, 5));
    }
}

}  // namespace
