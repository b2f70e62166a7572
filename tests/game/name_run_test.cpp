// The name entry end to end, in both layouts: the real program meets the name query at the
// story's start, "enter" opens the name dialog over the game, a half-width name is refused with
// its box, a full-width one is accepted, the query shows the new name and "keep" ends it. The
// first page then names the player: a run from the global save that keeps at once shows the
// same text, one that goes back to the default name does not. The same answers through
// `kesttool scenario play --game --events` give their event lines.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Places with the demo's glyph fonts: the query's buttons (keep, enter, default; the prompt
// with an empty or a short name gives one size) and the dialog's family edit.
constexpr int32_t kKeepX = 472, kKeepY = 360;
constexpr int32_t kEnterX = 362, kEnterY = 320;
constexpr int32_t kDefaultX = 472, kDefaultY = 320;
constexpr int32_t kFamilyEditX = 330, kFamilyEditY = 271;
// The text window's rows; the time from the click on "keep" to the first page's finished text.
constexpr int32_t kTextTop = 446, kTextBottom = 584;
constexpr int32_t kPageAfterKeepMs = 4000;

std::string Click(int32_t ms, int32_t x, int32_t y) {
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(ms + 1) +
           " move " + std::to_string(x + 1) + " " + std::to_string(y) + "\n" + std::to_string(ms + 100) +
           " button left down\n" + std::to_string(ms + 150) + " button left up\n";
}

std::string Key(int32_t ms, const char* key) {
    return std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 20) + " key " + key + " up\n";
}

// From the query's showing: enter; "ab", Tab, "太郎", Enter (refused: a half-width letter);
// the family edit clicked, "山田", Tab, "太郎", Enter (accepted); keep on the query again at
// kKeepAt. @OUT@ is the capture folder.
constexpr int32_t kKeepAt = 3500;
std::string EnterScript() {
    std::string s = "0 capture @OUT@/query.png\n" + Click(0, kEnterX, kEnterY);
    s += "1600 capture @OUT@/dialog.png\n1700 text ab\n" + Key(1800, "tab") + "1900 text 太郎\n" + Key(2000, "return");
    s += Click(2200, kFamilyEditX, kFamilyEditY) + "2400 text 山田\n" + Key(2500, "tab") + "2600 text 太郎\n" +
         Key(2700, "return");
    s += std::to_string(kKeepAt) + " capture @OUT@/query2.png\n" + Click(kKeepAt, kKeepX, kKeepY);
    return s;
}

std::string Finish(const std::string& script, int32_t keepAt, const fs::path& out, const std::string& page) {
    std::string s = script + std::to_string(keepAt + 100 + kPageAfterKeepMs) + " capture @OUT@/" + page + "\n" +
                    std::to_string(keepAt + kPageAfterKeepMs + 500) + " answer ok\n" +
                    std::to_string(keepAt + kPageAfterKeepMs + 500) + " close\n";
    for (size_t at; (at = s.find("@OUT@")) != std::string::npos;) s.replace(at, 5, out.string());
    return s;
}

std::vector<uint32_t> Frame(const fs::path& file) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(file.string(), pixels, w, h)) << file;
    pixels.resize(800 * 600);
    return pixels;
}

// The width of the box around the pixels of the text window's rows where two frames differ
// (0: none). The wait cursor's animation alone stays within a few pixels.
int32_t TextAreaDiffWidth(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int32_t left = 800, right = -1;
    for (int32_t y = kTextTop; y < kTextBottom; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if ((a[y * 800 + x] & 0xFFFFFFu) == (b[y * 800 + x] & 0xFFFFFFu)) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
        }
    }
    return right < 0 ? 0 : right - left;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

TEST(NameRun, EnterRefuseAcceptKeepAndTheNextPageNamesThePlayer) {
    for (const char* layout : {"folders", "archives"}) {
        SCOPED_TRACE(layout);
        kest_test::TempDir dir;
        MakeLayoutFolder(dir, layout);
        const fs::path out = dir / "out";
        fs::create_directories(out);
        const std::string env = "KEST_SCRIPT='" + (dir / "script.txt").string() + "'";

        kest_test::WriteFile(dir / "script.txt", Finish(FromNameQuery(EnterScript()), kNameQueryMs + kKeepAt, out, "entered.png"));
        const GameRun run = RunGame(dir, env);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.err, "messagebox: 半角文字が含まれています: 名前は全角文字で入力してください\n"), 1u) << run.err;
        EXPECT_EQ(Count(run.err, "messagebox: "), 2u) << "the half-width box and the close question\n" << run.err;
        // The global save's dump: namemod/last_enter/first and last.
        ASSERT_EQ(kest_test::Kesttool(dir, "unseal '" + (GameDir(dir) / "save/data0000.sav").string() + "' '" +
                                               (dir / "g.cdbd").string() + "'").status, 0);
        const std::string dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'").out;
        const size_t names = dump.find("+/namemod\n");
        ASSERT_NE(names, std::string::npos) << dump;
        const std::string entry = dump.substr(names, dump.find("+/", dump.find("+/last_enter", names) + 2) - names);
        EXPECT_NE(entry.find("+/last_enter\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("- first=\"太郎\"\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("- last=\"山田\"\n"), std::string::npos) << entry;

        // The query over a black screen; the dialog in the middle over it; the query again, with
        // the longer prompt.
        const std::vector<uint32_t> query = Frame(out / "query.png");
        const std::vector<uint32_t> dialog = Frame(out / "dialog.png");
        const std::vector<uint32_t> query2 = Frame(out / "query2.png");
        EXPECT_NE(query[300 * 800 + 400] & 0xFFFFFFu, 0u) << "the query's window";
        EXPECT_EQ(query[100 * 800 + 400] & 0xFFFFFFu, 0u);
        EXPECT_EQ(dialog[300 * 800 + 400] & 0xFFFFFFu, 0xF0F0F0u) << "the dialog's face";
        EXPECT_NE(query2, query) << "the prompt names 山田　太郎";

        // The same page from the global save, keeping at once: the same text; the default name:
        // another text.
        kest_test::WriteFile(dir / "script.txt", Finish(FromNameQuery(Click(0, kKeepX, kKeepY)), kNameQueryMs, out, "kept.png"));
        EXPECT_EQ(RunGame(dir, env).status, 0);
        kest_test::WriteFile(dir / "script.txt", Finish(FromNameQuery(Click(0, kDefaultX, kDefaultY) + Click(1500, kKeepX, kKeepY)),
                                                        kNameQueryMs + 1500, out, "default.png"));
        EXPECT_EQ(RunGame(dir, env).status, 0);
        const std::vector<uint32_t> entered = Frame(out / "entered.png");
        EXPECT_NE(entered[500 * 800 + 400] & 0xFFFFFFu, 0u) << "the page shows";
        EXPECT_LE(TextAreaDiffWidth(entered, Frame(out / "kept.png")), 20) << "at most the wait cursor";
        EXPECT_GT(TextAreaDiffWidth(entered, Frame(out / "default.png")), 40) << "another name";
    }
}

TEST(NameRun, ScenarioPlayReportsTheAnswersAndTheDialog) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // The query shows from about 100 ms; a cancel by Escape in a second dialog.
    std::string body = EnterScript();
    body = body.substr(0, body.find(std::to_string(kKeepAt) + " capture"));
    body += Click(kKeepAt, kEnterX, kEnterY) + Key(kKeepAt + 1700, "escape") + Click(kKeepAt + 2500, kKeepX, kKeepY);
    kest_test::WriteFile(dir / "script.txt", Finish(ShiftScript(body, 200), 200 + kKeepAt + 2500, out, "page.png"));
    const kest_test::ToolRun run = kest_test::Kesttool(
        dir, "scenario play '" + GameDir(dir).string() + "' '" + out.string() + "' --game --events --script '" +
                 (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string events = kest_test::ReadFile(out / "events.txt");
    size_t at = 0;
    for (const char* line : {" name enter\n", " dialog refused\n", " dialog accepted\n", " name enter\n", " dialog cancelled\n",
                             " name keep\n"}) {
        const size_t found = events.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << events;
        at = found + 1;
    }
}

}  // namespace
