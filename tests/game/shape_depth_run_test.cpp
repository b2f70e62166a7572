// Keys nested past the configuration database's bound, end to end: the real program, headless,
// on the demo folder with one deep file planted in it (the global save data, a slot save's info
// block, a picture's description, a name in the variable table), starts, refuses the file the
// way it refuses any other damaged one, and names it with the cause in "log_system.txt". Then
// kesttool on the same files: `cdb dump` and `save info` refuse with one line, `scenario check`
// and `scenario trace` pass the deep name over.
#include <filesystem>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb_depth.h"
#include "data/cdb_node.h"
#include "data/mem_stream.h"
#include "data/picture_pgx.h"
#include "game_fixture.h"
#include "run_checks.h"
#include "scenario/sc_save_file.h"
#include "tools/common/deep_image.h"
#include "tools/common/demo_title.h"
#include "tools/common/pass_cipher.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace shape_depth_test {

// 50,000 levels in one entry name: 100 KB that the old reader nested node by node.
constexpr int32_t kDeep = 50000;
const std::string kCause = "a key is too deeply nested: more than 256 levels";

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A tree whose image is the given bytes: what the save writer stores as a block.
class RawImageNode : public KestCDBNode {
public:
    explicit RawImageNode(std::vector<uint8_t> image) : image_(std::move(image)) {}
    uint32_t SaveToBuffer(IKBuffer** out) override {
        ref_ptr<IKBuffer> buffer = KestCreateBuffer();
        buffer->Alloc(static_cast<uint32_t>(image_.size()));
        std::copy(image_.begin(), image_.end(), buffer->GetData());
        buffer.copy_to(out);
        return static_cast<uint32_t>(image_.size());
    }

private:
    std::vector<uint8_t> image_;
};

// A save of the game's application whose info block holds the deep key (the body is a small
// tree, passed through a cipher that changes nothing: the save screen reads only the header and
// the info block).
std::string DeepInfoSave() {
    KestInterfaceMng mng;
    KestRegisterPassCipher();
    ref_ptr<IKCDBNode> body = KestCreateCDBNode();
    body->GetLong("page/n")->Set(1);
    ref_ptr<RawImageNode> info(new RawImageNode(KestDeepCDBImage(kDeep, KestDeepShape::kOneName)));
    ref_ptr<KestMemStream> out(new KestMemStream());
    KestSaveContent content;
    content.appName = "Halvenne";
    content.title = "SaveData";
    content.body = body.get();
    content.info = info.get();
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    EXPECT_EQ(KestWriteSave(out.get(), content, ciphers.get()), S_OK);
    std::string bytes(out->GetSize(), '\0');
    out->Seek(0);
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// A 4 x 4 picture whose description holds the deep key.
std::string DeepPgx() {
    kp::PictureData picture;
    picture.width = 4;
    picture.height = 4;
    picture.alpha = false;
    picture.pixels.assign(16, 0xFF336699u);
    const std::vector<uint8_t> info = KestDeepCDBImage(kDeep, KestDeepShape::kOneName);
    std::vector<uint8_t> out;
    EXPECT_EQ(KestEncodePgx(picture, info.data(), static_cast<uint32_t>(info.size()), out), S_OK);
    return Bytes(out);
}

// The variable table with one more row whose name is 100,000 levels deep; its row number.
int32_t PlantDeepVariable(const kest_test::TempDir& dir) {
    const fs::path table = GameDir(dir) / "data/scenario/_variable.csv";
    std::string text = kest_test::ReadFile(table);
    int32_t rows = 0;
    for (char c : text) rows += c == '\n' ? 1 : 0;
    if (!text.empty() && text.back() != '\n') text += "\r\n", ++rows;
    std::string name;
    for (int32_t i = 0; i < 100000; ++i) name += "a/";
    kest_test::WriteFile(table, text + name + "x,l,1,\r\n");
    return rows;
}

std::string Script(const kest_test::TempDir& dir, const std::string& lines) {
    kest_test::WriteFile(dir / "script.txt", lines);
    return "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'";
}

std::string Key(int32_t ms, const std::string& key) {
    return std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 40) + " key " + key + " up\n";
}

// The title's load button once the title stands, its screen (which reads every slot's info)
// closed again, and the title's end button.
std::string ThroughTheLoadScreen() {
    const int32_t x = kDemoTitleButtonX + kDemoTitleButtonW / 2, y = kDemoTitleButtonY(1) + kDemoTitleButtonH / 2;
    std::string s = "300 move 400 300\n2800 button left down\n2850 button left up\n";
    s += "5200 move " + std::to_string(x - 1) + " " + std::to_string(y) + "\n5220 move " + std::to_string(x) + " " +
         std::to_string(y) + "\n5250 button left down\n5300 button left up\n";
    s += Key(9000, "escape");
    return s + NudgedClicks(kTitleEndX, kTitleEndY, 12000, 24000);
}

const std::string kCloseBox = "messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？";

// Each deep file: the game starts, shows only the boxes it shows for any damaged file of that
// kind, and its log names the file with the cause; the global data is kept aside.
TEST(ShapeDepthRun, TheGameRefusesDeepKeysAndStarts) {
    struct Case {
        const char* what;
        void (*plant)(const kest_test::TempDir&);
        std::string (*script)(const kest_test::TempDir&);
        std::vector<std::string> boxes;
        std::vector<std::string> logLines;  // each must be found in the log
    };
    const Case cases[] = {
        {"global save data",
         [](const kest_test::TempDir& dir) {
             kest_test::WriteFile(dir / "deep.cdbd", Bytes(KestDeepCDBImage(kDeep, KestDeepShape::kOneName)));
             fs::create_directories(GameDir(dir) / "save");
             const kest_test::ToolRun seal = kest_test::Kesttool(
                 dir, "seal '" + (dir / "deep.cdbd").string() + "' '" + (GameDir(dir) / "save/data0000.sav").string() + "'");
             EXPECT_EQ(seal.status, 0) << seal.err;
         },
         [](const kest_test::TempDir& dir) { return ClosingAt(dir, 3000); },
         {kCloseBox},
         {"global save data: save/data0000.sav could not be read (" + kCause +
          "); the global data was set back to its defaults; the file is kept as save/data0000.sav.damaged"}},
        {"slot save's info block",
         [](const kest_test::TempDir& dir) {
             fs::create_directories(GameDir(dir) / "save");
             kest_test::WriteFile(GameDir(dir) / "save/data003.sav", DeepInfoSave());
         },
         [](const kest_test::TempDir& dir) { return Script(dir, ThroughTheLoadScreen()); },
         {},
         {"save file refused: damaged info image: " + kCause, "data003.sav: " + kCause}},
        {"picture description",
         [](const kest_test::TempDir& dir) { kest_test::WriteFile(GameDir(dir) / "data/pic/parts/title/title_logo.pgx", DeepPgx()); },
         [](const kest_test::TempDir& dir) { return ClosingAt(dir, 3000); },
         {"messagebox: エラー: ロード失敗 Load (80004005)", kCloseBox},
         {"title_logo.pgx\": damaged or cut short, its loader cannot decode it (Load 80004005); its description: " + kCause}},
        {"variable name",
         [](const kest_test::TempDir& dir) { PlantDeepVariable(dir); },
         [](const kest_test::TempDir& dir) { return ClosingAt(dir, 3000); },
         {kCloseBox},
         {"scenario/_variable.csv(", "): the name is too deeply nested (more than 256 levels); the row is passed over"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);  // the load screen draws text
        if (HasFatalFailure()) return;
        c.plant(dir);
        const GameRun run = RunGame(dir, c.script(dir));
        ExpectCleanRun(run, "folders", c.boxes);
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        for (const std::string& line : c.logLines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log.substr(0, 3000);
    }
}

// kesttool on the same files: the image and the save are refused at once with the same words,
// one line and status 1; the checker and the trace name the variable table's row, and the trace
// does not start a project that did not load whole.
TEST(ShapeDepthRun, KesttoolRefusesDeepKeys) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path image = dir / "deep.cdbd", save = dir / "deep.sav";
    kest_test::WriteFile(image, Bytes(KestDeepCDBImage(100000, KestDeepShape::kOneName)));
    kest_test::WriteFile(save, DeepInfoSave());
    const int32_t row = PlantDeepVariable(dir);
    const std::string game = "'" + GameDir(dir).string() + "'";
    const std::string rowFault = "scenario/_variable.csv(" + std::to_string(row) +
                                 "): the name is too deeply nested (more than 256 levels); the row is passed over (line " +
                                 std::to_string(row + 1) + ")";

    struct Case {
        std::string args;
        int status;
        std::string err;  // the whole standard error; with `part`, a part of it
        bool part;
        std::string out;  // a part of standard output
    };
    const Case cases[] = {
        {"cdb dump '" + image.string() + "'", 1, "kesttool: " + image.string() + ": " + kCause + "\n", false, ""},
        {"save info '" + save.string() + "'", 1, "kesttool: " + save.string() + ": " + kCause + "\n", false, ""},
        {"scenario check " + game, 1, "kesttool: " + rowFault + "\n", true, ""},
        {"scenario trace " + game + " --label q47_start", 1,
         "kesttool: " + rowFault + "\nkesttool: the project did not load whole\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err.substr(0, 2000);
        if (c.part) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err.substr(0, 2000);
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out.substr(0, 2000);
    }
}

}  // namespace shape_depth_test
