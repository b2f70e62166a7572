// kesttool demo: what it prints, a rerun over an edited folder, the archives layout, and a
// machine without the IPA fonts.
#include <filesystem>
#include <sstream>

#include "game_fixture.h"

namespace fs = std::filesystem;

namespace {

// The "<name> <bytes>" lines of a run, without the summary.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(KesttoolDemo, FoldersRunWritesTheDemo) {
    kest_test::TempDir dir;
    const std::string game = (dir / "game").string();
    const kest_test::ToolRun first = kest_test::Kesttool(dir, "demo '" + game + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(game + ": ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(" files, "), std::string::npos);
    EXPECT_NE(lines.back().find(" bytes, layout folders"), std::string::npos);
    for (const char* name : {"config.cfg 2", "game.ini 8", "data/scenario/q47.csv ", "data/pic/bg/bg001.png ",
                             "data/add/bg/bg002.png ", "data/add/alias 4", "data/pic/font/text.ft ", "data/pic/font/name.ft "}) {
        EXPECT_NE(first.out.find(name), std::string::npos) << name;
    }
    // The modules built beside kesttool are copied in, so that the folder runs as it is.
    for (const char* module : {"loader.dll", "secure.dll"}) {
        EXPECT_EQ(kest_test::ReadFile(dir / "game/module" / module),
                  kest_test::ReadFile(fs::path(KEST_GAME_BUILD_DIR) / "module" / module))
            << module;
        EXPECT_NE(first.out.find(std::string("\nmodule/") + module + " "), std::string::npos) << module;
    }
    // The script is code page 932 with CR LF rows.
    const std::string script = kest_test::ReadFile(dir / "game/data/scenario/q47.csv");
    EXPECT_NE(script.find(game_test::Sjis("@q47_start")), std::string::npos);
    EXPECT_NE(script.find(game_test::Sjis("「ここ、子どものころによく来たよね」\r\n")), std::string::npos);
    // The face codes have no character: the sources escape them, the script holds the bytes.
    EXPECT_NE(script.find(game_test::Sjis("見て見て▼　") + "\x98\x80\x98\x81"), std::string::npos);

    // The script: ten pages of two speakers and narration (voices and background changes for
    // the history to replay; the hero named by the name tag), then the cast's pages and the face
    // codes, then the menu of three (one disabled) whose branches end it.
    const kest_test::ToolRun trace = kest_test::Kesttool(dir, "scenario trace '" + game + "' --label q47_start");
    ASSERT_EQ(trace.status, 0) << trace.err;
    std::vector<std::string> pages;
    for (const std::string& line : Lines(trace.out)) {
        if (line.rfind("page ", 0) == 0) pages.push_back(line);
    }
    ASSERT_EQ(pages.size(), 21u) << trace.out;
    EXPECT_NE(trace.out.find("command $set_title"), std::string::npos) << trace.out;
    EXPECT_EQ(pages[1], "page q47_start:3 [灯里] [「おはよう、＜湊＠名＞くん。今日はずいぶん早いんだね」]");
    // The face codes print as their marks, and the closing bracket after them in step.
    EXPECT_NE(trace.out.find("page q47_start:17 [トバネ] [「見て見て▼　（驚）（怒）（汗）（泣）（照）（笑）（俯）――」]\n"),
              std::string::npos)
        << trace.out;
    EXPECT_NE(trace.out.find("\nterm\n"), std::string::npos);
}

// A rerun over a folder that the generator wrote (the build's own demo folder, copied, so that
// the test generates the demo only once) keeps an edited value and the saves, and writes the same
// data bytes (glyph font, background, captioned buttons).
TEST(KesttoolDemo, RerunKeepsEditedSettingsAndSavesAndWritesTheSameData) {
    kest_test::TempDir dir;
    game_test::MakeToolDemoFolder(dir);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string game = (dir / "game").string();
    const std::string font = kest_test::ReadFile(dir / "game/data/pic/font/text.ft");
    const std::string bg = kest_test::ReadFile(dir / "game/data/pic/bg/bg001.png");
    const std::string buttons = kest_test::ReadFile(dir / "game/data/pic/parts/common/cmn_buttons.pgx");
    game_test::SetIniValue(dir / "game/config.cfg", "screen", "full32");
    kest_test::WriteFile(dir / "game/save/data0000.sav", "kept");
    const kest_test::ToolRun second = kest_test::Kesttool(dir, "demo '" + game + "'");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("config.cfg kept\n"), std::string::npos);
    EXPECT_NE(second.out.find("game.ini kept\n"), std::string::npos);
    EXPECT_NE(second.out.find("module/loader.dll kept\nmodule/secure.dll kept\n"), std::string::npos) << second.out;
    EXPECT_NE(kest_test::ReadFile(dir / "game/config.cfg").find("screen=full32\n"), std::string::npos);
    EXPECT_EQ(kest_test::ReadFile(dir / "game/save/data0000.sav"), "kept");
    EXPECT_EQ(kest_test::ReadFile(dir / "game/data/pic/font/text.ft"), font);
    EXPECT_EQ(kest_test::ReadFile(dir / "game/data/pic/bg/bg001.png"), bg);
    EXPECT_EQ(kest_test::ReadFile(dir / "game/data/pic/parts/common/cmn_buttons.pgx"), buttons) << "the captions drawn alike";
}

TEST(KesttoolDemo, MissingSettingsKeysAreAddedAndPresentOnesKept) {
    kest_test::TempDir dir;
    kest_test::WriteFile(dir / "game/config.cfg", "[archive]\nPIC=mine\n[other]\nx=1\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "demo '" + (dir / "game").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string cfg = kest_test::ReadFile(dir / "game/config.cfg");
    EXPECT_NE(cfg.find("[archive]\nPIC=mine\nscenario=data/scenario\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("[other]\nx=1\n[system]\nmodule=./module/\n"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.find("pic=data/pic"), std::string::npos) << cfg;
}

TEST(KesttoolDemo, ArchivesLayoutListsWithTheArchiveTool) {
    kest_test::TempDir dir;
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "demo '" + (dir / "game").string() + "' --layout archives");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" bytes, layout archives"), std::string::npos);
    EXPECT_NE(kest_test::ReadFile(dir / "game/config.cfg").find("pic=data/pic.arc\n"), std::string::npos);
    const struct {
        const char* archive;
        std::vector<const char*> members;
    } cases[] = {
        {"pic.arc", {"\tBG\n", "\tFONT/TEXT.FT\n", "\tFONT/NAME.FT\n"}},
        {"scenario.arc", {"\tQ47.BCS\n", "\t_CG.BCS\n", "\t_PROJECT.BCS\n"}},
        {"add.arc", {"\tALIAS\n", "\tBG/BG002.PNG\n"}},
    };
    for (const auto& c : cases) {
        const kest_test::ToolRun list = kest_test::Kesttool(dir, "archive list '" + (dir / "game/data" / c.archive).string() + "'");
        ASSERT_EQ(list.status, 0) << c.archive << list.err;
        for (const char* member : c.members) EXPECT_NE(list.out.find(member), std::string::npos) << c.archive << member;
    }
}

TEST(KesttoolDemo, WithoutTheIpaFontsItNamesThePackage) {
    kest_test::TempDir dir;
    // A font configuration that knows no font at all.
    kest_test::WriteFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "demo '" + (dir / "game").string() + "'", "FONTCONFIG_FILE='" + (dir / "fonts.conf").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kesttool: "), std::string::npos);
    EXPECT_NE(run.err.find("fonts-ipafont-gothic"), std::string::npos) << run.err;
}

}  // namespace
