// The script reference's way of replacing a title picture with the tools alone, run as it is
// written on a copy of the demo: the description printed, the picture made from a new PNG and
// that description with the name moved, the title showing both; then the picture folder packed
// into the archive the reference names, which the title reads the same.
#include <filesystem>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/picture_pgx.h"
#include "platform/picture_codec.h"
#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The command lines of the reference's marked title-pictures block, without "kesttool ".
std::vector<std::string> ReferenceLines() {
    const std::string text = kest_test::ReadFile(fs::path(KEST_SOURCE_DIR) / "SCRIPTING.md");
    const size_t from = text.find("<!-- title-pictures:begin -->");
    const size_t to = text.find("<!-- title-pictures:end -->");
    std::vector<std::string> lines;
    if (from == std::string::npos || to == std::string::npos) return lines;
    for (size_t at = from, end; (end = text.find('\n', at)) != std::string::npos && end < to; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        if (line.rfind("kesttool ", 0) == 0) lines.push_back(line.substr(9));
    }
    return lines;
}

constexpr uint32_t kGround = 0x00306020;

TEST(TitlePictures, TheReferencesStepsReplaceTheTitlePicture) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path game = GameDir(dir);
    const std::string inGame = "cd '" + game.string() + "' &&";
    kest_test::WriteFile(dir / "look.txt", "9000 capture " + (dir / "look.png").string() + "\n9100 close\n");

    const std::vector<std::string> lines = ReferenceLines();
    ASSERT_EQ(lines.size(), 4u);
    std::string shown;
    for (std::string line : lines) {
        SCOPED_TRACE(line);
        std::string into;
        if (const size_t arrow = line.find(" > "); arrow != std::string::npos) {
            into = line.substr(arrow + 3);
            line.resize(arrow);
        }
        if (line.rfind("pgx make", 0) == 0) {
            // The writer's part: a picture of their own, and the name moved in the description.
            kp::PictureData picture;
            picture.width = 800;
            picture.height = 600;
            picture.pixels.assign(800 * 600, 0xFF000000u | kGround);
            std::vector<uint8_t> png;
            ASSERT_TRUE(kp::EncodePng(picture, png));
            kest_test::WriteFile(game / "title.png", std::string(png.begin(), png.end()));
            std::string description = kest_test::ReadFile(game / "title.txt");
            const std::string from = "LayerInfo/%logo/0/rect = 200, 60, 600, 180\n";
            const size_t at = description.find(from);
            ASSERT_NE(at, std::string::npos) << description;
            description.replace(at, from.size(), "LayerInfo/%logo/0/rect = 100, 40, 500, 160\n");
            kest_test::WriteFile(game / "title.txt", description);
        }
        if (line.rfind("game title", 0) == 0) line += " --script '" + (dir / "look.txt").string() + "'";
        const kest_test::ToolRun run = kest_test::Kesttool(dir, line, inGame);
        ASSERT_EQ(run.status, 0) << run.err;
        if (!into.empty()) kest_test::WriteFile(game / into, run.out);
        shown = run.out;
    }
    EXPECT_NE(shown.find("logo 100,40\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("button 0 560,300 180x40 enabled\n"), std::string::npos) << shown;
    const CapturedFrame frame = ReadCapture(dir / "look.png");
    EXPECT_EQ(frame.At(20, 580), kGround);  // the new picture, where the old one had a band
    EXPECT_NE(frame.At(110, 50), kGround);  // the name's frame at its new place
    EXPECT_EQ(frame.At(550, 170), kGround);  // ... and no longer at its old corner

    // Packed as the reference says, the archive of the alias gives the same title.
    EXPECT_NE(kest_test::ReadFile(fs::path(KEST_SOURCE_DIR) / "SCRIPTING.md").find("`kesttool archive pack data/pic data/pic.arc`"),
              std::string::npos);
    ASSERT_EQ(kest_test::Kesttool(dir, "archive pack data/pic data/pic.arc", inGame).status, 0);
    std::string config = kest_test::ReadFile(game / "config.cfg");
    const size_t at = config.find("pic=data/pic\n");
    ASSERT_NE(at, std::string::npos) << config;
    config.replace(at, 13, "pic=data/pic.arc\n");
    kest_test::WriteFile(game / "config.cfg", config);
    fs::rename(game / "data/pic", dir / "pic-folder");
    const kest_test::ToolRun packed = kest_test::Kesttool(dir, "game title . --script '" + (dir / "look.txt").string() + "'", inGame);
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.out.find("logo 100,40\n"), std::string::npos) << packed.out;
    EXPECT_EQ(ReadCapture(dir / "look.png").At(20, 580), kGround);
}

// A title picture or the buttons' picture made from its PNG without its description: the game's
// log, `game title` and the check name the layers and cells the title reads and the picture
// lacks (each line once), where the buttons used to stand at 0,0 without a word.
TEST(TitlePictures, APictureMadeWithoutItsDescriptionIsNamed) {
    struct Case {
        const char* picture;
        std::vector<std::string> lines;
    };
    const std::string title = "picture \"pic/parts/title/title.pgx\": the description lacks layer ";
    const std::string buttons = "picture \"pic/parts/title/btn.pgx\": the description ";
    const Case cases[] = {
        {"title.pgx", {title + "%logo 0 (", title + "%btn 0-4 (the title places its buttons by it; without it they stand at 0,0)"}},
        {"btn.pgx", {buttons + "lacks layer %parts 0-4 (", buttons + "has 1 cell (PgxInfo) where the buttons show 6 looks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);
        const fs::path game = GameDir(dir);
        const std::string inGame = "cd '" + game.string() + "' &&";
        const std::string file = std::string("data/pic/parts/title/") + c.picture;
        ASSERT_TRUE(RemakeWithoutDescription(dir, file));

        const kest_test::ToolRun check = kest_test::Kesttool(dir, "scenario check .", inGame);
        EXPECT_EQ(check.status, 1) << check.out;
        kest_test::WriteFile(dir / "close.txt", "12000 close\n");
        const kest_test::ToolRun shown = kest_test::Kesttool(dir, "game title . --script '" + (dir / "close.txt").string() + "'", inGame);
        EXPECT_EQ(shown.status, 0) << shown.err;
        const std::string log = kest_test::ReadFile(game / "log_system.txt");
        for (const std::string& line : c.lines) {
            EXPECT_EQ(Occurrences(check.out, "\nother: " + line), 1u) << check.out;
            EXPECT_EQ(Occurrences(shown.out, "\n" + line), 1u) << shown.out;
            EXPECT_EQ(Occurrences(log, "AvgTitle: " + line), 1u) << log;
        }
    }
}

// The buttons' picture with a cell count that cannot hold (a file older than `pgx make`'s refusal
// of it, written here by the encoder): the check names it as a finding, and the game's log names
// the picture once, where the title used to draw the buttons' looks from the cut strip without
// a word.
TEST(TitlePictures, ACellCountThatCannotHoldIsNamedByTheCheckAndTheLog) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path game = GameDir(dir);
    const fs::path file = game / "data/pic/parts/title/btn.pgx";
    const std::string bytes = kest_test::ReadFile(file);
    kp::PictureData picture;
    const uint8_t* info = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(KestDecodePgx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture, &info, &size), S_OK);
    KestInterfaceMng mng;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<uint8_t*>(info), size));
    ASSERT_EQ(root->Load(in.get()), size);
    root->GetLong("PgxInfo/num")->Set(2147483647);
    IKBuffer* raw = nullptr;
    root->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    std::vector<uint8_t> out;
    ASSERT_EQ(KestEncodePgx(picture, image->GetData(), image->GetSize(), out), S_OK);
    kest_test::WriteFile(file, std::string(out.begin(), out.end()));

    const std::string fault = "picture \"pic/parts/title/btn.pgx\": description PgxInfo/num 2147483647 cells of";
    const std::string inGame = "cd '" + game.string() + "' &&";
    const kest_test::ToolRun check = kest_test::Kesttool(dir, "scenario check .", inGame);
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_EQ(Occurrences(check.out, "\nother: " + fault), 1u) << check.out;
    fs::remove(game / "log_system.txt");  // the check's own run logs it too
    kest_test::WriteFile(dir / "close.txt", "12000 close\n");
    const kest_test::ToolRun shown = kest_test::Kesttool(dir, "game title . --script '" + (dir / "close.txt").string() + "'", inGame);
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::string log = kest_test::ReadFile(game / "log_system.txt");
    EXPECT_EQ(Occurrences(log, fault), 1u) << log;
}

}  // namespace
