// The keys of the story as README's key table and "Skip and auto-play" describe them, in the real
// program headless: each key on a page whose text stands or held from the page before, on read
// and unread pages with and without a page break, under both settings of the message skip
// ("config/avg/message_skip": readonly, the default, and all); whether the page turned.
//
// The test's chapter (a new game goes straight into it) is a row of probes. Each probe is a
// label of three pages, each on a background of its own colour: a page that ends by itself
// (its pageflag "w": no key turns it), the probed page, and a stopping page (pageflag "s": no
// skip passes it). A key held "into" the probe goes down on the first page and is held over the
// probed page; a key pressed "on" it goes down once the probed page stands. A capture then
// shows the probed page's colour (it stands) or the stopping page's (it turned). A probe on a
// read page has its label marked read in the global save data before the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "game_fixture.h"
#include "platform/present.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The three backgrounds: the page before the probe, the probed page, the stopping page.
constexpr uint32_t kBeforeColour = 0xFF206040, kProbedColour = 0xFF3050A0, kStopColour = 0xFFA04030;
constexpr int32_t kBeforeBg = 901, kProbedBg = 902, kStopBg = 903;

enum class When { kInto, kOn };

struct Probe {
    const char* key;  // an input-script key name, or "right" for the right button
    When when;
    bool pageBreak;   // false: the page's flag is "p" (no page break)
    bool read;
    bool turns;       // what README says
};

std::string Name(const Probe& p) {
    return std::string(p.key) + (p.when == When::kInto ? " held into " : " pressed on ") + (p.read ? "a read " : "an unread ") +
           (p.pageBreak ? "page" : "page without a page break");
}

// The chapter: one label of three pages per probe, then an end page.
std::string Chapter(const std::vector<Probe>& probes) {
    std::string table = "%line%,%seq%,%bg%,%pageflag%,%text%\n1,@zz_start,,,\n";
    int32_t line = 10;
    for (size_t i = 0; i < probes.size(); ++i) {
        const std::string n = std::to_string(line);
        table += n + ",*p" + std::to_string(i) + ",,,\n";
        table += std::to_string(line + 1) + ",," + std::to_string(kBeforeBg) + ",\"w,1200\",待って\n";
        table += std::to_string(line + 2) + ",," + std::to_string(kProbedBg) + "," + (probes[i].pageBreak ? "" : "p") + ",試す\n";
        table += std::to_string(line + 3) + ",," + std::to_string(kStopBg) + ",s,止まる\n";
        line += 10;
    }
    return table + std::to_string(line) + ",,,,おわり\n";
}

std::string Rgb(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", colour & 0xFFFFFFu);
    return text;
}

std::string WaitFor(uint32_t colour, bool clicking) {
    return "+100 wait 60000 pixel 10 10 " + Rgb(colour) + (clicking ? " clicking 400 300\n" : "\n");
}

std::string Press(const std::string& key, const char* how) {
    return key == "right" ? " button right " + std::string(how) + "\n" : " key " + key + " " + how + "\n";
}

// The input: the title's new game, then each probe from its first page on; the run closes at
// the end page.
std::string Script(const std::vector<Probe>& probes, const fs::path& shots) {
    std::string script = TitleNewGameLines();
    script += "6000 wait 60000 pixel 10 10 " + Rgb(kBeforeColour) + "\n";
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        const std::string shot = "capture " + (shots / ("probe" + std::to_string(i) + ".png")).string() + "\n";
        if (i > 0) script += WaitFor(kBeforeColour, true);
        if (p.when == When::kInto) {
            // Down while the first page plays out; the probed page comes about 1.3 s later.
            script += "+200" + Press(p.key, "down") + "+3300 " + shot + "+50" + Press(p.key, "up");
        } else {
            // Once the probed page's text stands.
            script += "+2500" + Press(p.key, "down") + "+50" + Press(p.key, "up") + "+1200 " + shot;
            // The right button's system menu, closed again.
            if (std::string(p.key) == "right") script += "+100 key escape down\n+50 key escape up\n";
        }
        script += WaitFor(kStopColour, true);
    }
    return script + "+1000 answer ok\n+0 close\n";
}

// Edits the global save data of the game folder in place (unsealed, changed, sealed again).
void EditGlobalData(const kest_test::TempDir& dir, const std::function<void(IKCDBNode*)>& edit) {
    const std::string global = (GameDir(dir) / "save/data0000.sav").string();
    const std::string image = (dir / "global.cdbd").string();
    const kest_test::ToolRun unseal = kest_test::Kesttool(dir, "unseal '" + global + "' '" + image + "'");
    ASSERT_EQ(unseal.status, 0) << unseal.err;
    {
        KestInterfaceMng mng;
        const std::string bytes = kest_test::ReadFile(image);
        ref_ptr<IKBuffer> in = KestCreateBuffer();
        in->Alloc(static_cast<uint32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), in->GetData());
        ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
        ASSERT_NE(tree->LoadFromBuffer(in.get()), 0u);
        edit(tree.get());
        IKBuffer* raw = nullptr;
        const uint32_t n = tree->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> out;
        out.attach(raw);
        ASSERT_NE(n, 0u);
        kest_test::WriteFile(image, std::string(reinterpret_cast<const char*>(out->GetData()), n));
    }
    const kest_test::ToolRun seal = kest_test::Kesttool(dir, "seal '" + image + "' '" + global + "'");
    ASSERT_EQ(seal.status, 0) << seal.err;
}

// The game folder: the chapter, its three backgrounds, and global save data with the setting
// and the read marks (written by a first run that only reaches the title).
void MakeFolder(const kest_test::TempDir& dir, const std::vector<Probe>& probes, const std::string& setting) {
    MakeGameFolder(dir);
    const fs::path data = GameDir(dir) / "data";
    ASSERT_TRUE(AddTestChapter(dir, Chapter(probes)));
    ASSERT_TRUE(kest_test::WriteTable(data / "scenario/q47.csv", "%line%,%seq%,%text%\n1,@q47_start,\n2,$go zz_start,\n"));
    std::string bgTable = kest_test::ReadFile(data / "scenario/_bg.csv");
    for (const auto& [no, colour] : {std::pair{kBeforeBg, kBeforeColour}, {kProbedBg, kProbedColour}, {kStopBg, kStopColour}}) {
        const std::vector<uint32_t> pixels(800 * 600, colour);
        const std::string file = "bg/zz" + std::to_string(no) + ".png";
        ASSERT_TRUE(kp::WritePng((data / "pic" / file).string(), pixels.data(), 800, 600));
        bgTable += std::to_string(no) + "," + file + ",\r\n";
    }
    kest_test::WriteFile(data / "scenario/_bg.csv", bgTable);
    ASSERT_EQ(RunGame(dir, ClosingAt(dir, 2000)).status, 0);
    EditGlobalData(dir, [&](IKCDBNode* global) {
        global->GetString("config/avg/message_skip")->Set(setting.c_str());
        // Pages change at once, so that a page's colour shows whole on its first frame.
        global->GetString("config/screen/screen_effect")->Set("none");
        for (size_t i = 0; i < probes.size(); ++i) {
            if (probes[i].read) global->GetLong(("labels/zz_start.p" + std::to_string(i)).c_str())->Set(99999);
        }
    });
}

void ExpectTurns(const std::vector<Probe>& probes, const std::string& setting) {
    kest_test::TempDir dir;
    MakeFolder(dir, probes, setting);
    if (::testing::Test::HasFatalFailure()) return;
    const fs::path shots = dir / "shots";
    fs::create_directories(shots);
    kest_test::WriteFile(dir / "script.txt", Script(probes, shots));
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("timed out"), std::string::npos) << run.err;
    for (size_t i = 0; i < probes.size(); ++i) {
        const uint32_t shown = ReadCapture(shots / ("probe" + std::to_string(i) + ".png")).At(10, 10);
        const uint32_t expected = (probes[i].turns ? kStopColour : kProbedColour) & 0xFFFFFFu;
        EXPECT_EQ(Rgb(shown), Rgb(expected)) << setting << ": " << Name(probes[i]) << (probes[i].turns ? " turns it" : " leaves it");
    }
}

// Under "readonly" (既読メッセージのみ): Shift turns only a page without a page break; Ctrl (and
// numeric-keypad 0), Tab and F12 skip read pages and stop at an unread one, where they turn only
// a page without a page break; a press of Ctrl, Tab, Enter on a page that stands turns it once,
// F12 and the right button (the system menu) do not.
TEST(SkipKeysRun, EachKeyTurnsThePagesReadmeSaysUnderReadonly) {
    const std::vector<Probe> probes = {
        {"shift", When::kInto, true, false, false}, {"shift", When::kInto, false, false, true},
        {"shift", When::kInto, true, true, false},  {"ctrl", When::kInto, true, false, false},
        {"ctrl", When::kInto, false, false, true},  {"ctrl", When::kInto, true, true, true},
        {"96", When::kInto, true, false, false},    {"96", When::kInto, true, true, true},
        {"tab", When::kInto, true, false, false},   {"tab", When::kInto, false, false, true},
        {"tab", When::kInto, true, true, true},     {"f12", When::kInto, true, false, false},
        {"f12", When::kInto, true, true, true},     {"ctrl", When::kOn, true, false, true},
        {"tab", When::kOn, true, false, true},      {"f12", When::kOn, true, false, false},
        {"right", When::kOn, true, false, false},   {"return", When::kOn, true, false, true},
    };
    ExpectTurns(probes, "readonly");
}

// Under "all" (すべて) every skip turns unread pages too; Shift still only those without a page
// break.
TEST(SkipKeysRun, EachKeyTurnsThePagesReadmeSaysUnderAll) {
    const std::vector<Probe> probes = {
        {"shift", When::kInto, true, false, false}, {"ctrl", When::kInto, true, false, true},
        {"96", When::kInto, true, false, true},     {"tab", When::kInto, true, false, true},
        {"f12", When::kInto, true, false, true},
    };
    ExpectTurns(probes, "all");
}

}  // namespace
