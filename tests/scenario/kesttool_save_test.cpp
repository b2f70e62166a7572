// kesttool save info, dump and thumb on saves the player wrote, and scenario trace with
// --save-at and --load: a run resumed from a save prints what the uninterrupted run printed
// from the saved page on, with the same final flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "save_fixture.h"
#include "scenario/sc_save_holds.h"
#include "support/support.h"

using namespace kest_scenario_test;

namespace {

// Keeps the game in dir/game and the saves beside it in dir, so a test can rewrite a script and
// still load a save made before the change.
class KesttoolSave : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& utf8) { kest_test::WriteFile(dir / "game" / name, Script(utf8)); }
    // The flag f_a starts at 3, gets 1 in main and 10 in the sub, so it ends at 14. The pages come
    // in the order first, in sub, sub two, after, and then the one the menu leads to; $gosub names
    // "back" as the label where the story goes on after $return.
    void WriteGame() {
        Write("config.cfg", "[archive]\nscenario=scn\n");
        Write("scn/_project.csv", "%filename%\nmain\n");
        Write("scn/_variable.csv", "%name%,%type%,%default%\nf_a,,3\n$g,g,7\n");
        Write("scn/main.csv",
              "%line%,%seq%,%text%\n"
              "1,@start,\n"
              "2,,first\n"
              "3,\"$fadd f_a,1\"\n"
              "4,\"$gosub s,back\"\n"
              "5,*back,\n"
              "6,,after\n"
              "7,$menu_begin,\n↓,\"$menu_item 1,左,left\"\n↓,\"$menu_item 2,右,right\"\n↓,$menu_end,\n"
              "8,*left,\n9,,went left\n10,$exit,\n"
              "11,*right,\n12,,went right\n13,$exit,\n"
              "14,&s,\n15,,in sub\n16,\"$fadd f_a,10\"\n17,,sub two\n18,$return,\n");
    }
    // The options are appended directly to the game path, so they must begin with a space.
    kest_test::ToolRun Trace(const std::string& options) {
        return kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + options);
    }
    std::string At(const std::string& name) const { return (dir / name).string(); }
    kest_test::TempDir dir;
};

// One uninterrupted run is the reference. A second run with the same answers makes the save, a
// third resumes from it, and the rest of the test feeds damaged copies of that save, and at last a
// changed script, to the same load.
TEST_F(KesttoolSave, ALoadResumesWhereTheSaveWasMade) {
    WriteGame();
    const kest_test::ToolRun whole = Trace(" --answers 2");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const kest_test::ToolRun saving = Trace(" --answers 2 --save-at 3 " + At("a.sav"));
    ASSERT_EQ(saving.status, 0) << saving.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "a.sav"));

    // The third page is "sub two", inside the gosub; the load goes on from there.
    const kest_test::ToolRun loaded = Trace(" --answers 2 --load " + At("a.sav"));
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // Cuts the reference at the saved page; the resumed run is compared with this tail only, as
    // the earlier pages belong to the part before the save.
    const size_t from = whole.out.find("page s:17");
    ASSERT_NE(from, std::string::npos) << whole.out;
    const std::string tail = whole.out.substr(from);
    // Must stay an ASSERT ahead of the comparison: substr with npos as its start would throw
    // instead of failing with the output shown.
    ASSERT_NE(loaded.out.find("page s:17"), std::string::npos) << loaded.out;
    // The end line counts the pages of its own run only.
    const std::regex count("after [0-9]+ pages");
    EXPECT_EQ(std::regex_replace(loaded.out.substr(loaded.out.find("page s:17")), count, "after # pages"),
              std::regex_replace(tail, count, "after # pages"));
    // The menu comes after the $return, so finding it in the tail shows that the resumed run,
    // whose text equals the tail, also found its way out of the sub.
    EXPECT_NE(tail.find("menu [1:1:左] [2:1:右] -> 2"), std::string::npos) << tail;
    // 3 + 1 + 10: both additions happen before the saved page, so a load that fell back to the
    // default of 3 would print another value.
    EXPECT_NE(tail.find("flag local f_a 14"), std::string::npos) << tail;

    // The trace's saves are the game's: they carry its application name.
    const std::string good = kest_test::ReadFile(dir / "a.sav");
    // The explicit length 9 keeps the closing zero byte in the expected string: eight letters and
    // the terminator.
    EXPECT_EQ(good.substr(20, 9), std::string("Halvenne\0", 9));

    // Damaged, foreign and stale saves end the trace with status 1 and their cause.
    std::string bad = good;
    bad[300] ^= 1;
    std::string foreign = good;
    // Replaces the first letter of the application name at offset 20, which gives the "Xalvenne"
    // of the expected message. The name has to be reported as the cause here, not a checksum
    // mismatch.
    foreign[20] = 'X';
    kest_test::WriteFile(dir / "bad.sav", bad);
    kest_test::WriteFile(dir / "foreign.sav", foreign);
    // Two different cuts: five bytes off the end leave the header whole and the body too short,
    // while 100 bytes are not even a header.
    kest_test::WriteFile(dir / "cut.sav", good.substr(0, good.size() - 5));
    kest_test::WriteFile(dir / "short.sav", good.substr(0, 100));
    const struct {
        const char* name;
        const char* cause;
    } cases[] = {
        {"bad.sav", "checksum mismatch"},
        {"foreign.sav", "the save of another application (\"Xalvenne\", not \"Halvenne\")"},
        {"cut.sav", "body past the end"},
        {"short.sav", "shorter than a save's header"},
    };
    for (const auto& c : cases) {
        const kest_test::ToolRun run = Trace(" --load " + At(c.name));
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find("kesttool: the save did not load: " + At(c.name) + ": " + c.cause + "\n"), std::string::npos)
            << run.err;
    }
    // Each bit of the info size flipped: the trace does not load the save.
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    // Each round starts from the intact save and changes one bit, so 32 wrong sizes are tried,
    // larger and smaller ones. The 1u keeps the shift unsigned up to bit 31.
    for (uint32_t bit = 0; bit < 32; ++bit) {
        kest_test::WriteFile(dir / "bit.sav", WithField(good, KEST_SAVE_INFO_OFFSET, info ^ (1u << bit)));
        const kest_test::ToolRun run = Trace(" --load " + At("bit.sav"));
        EXPECT_EQ(run.status, 1) << "bit " << bit;
        // Only the beginning of the message is fixed; the cause after the file name is left open.
        EXPECT_NE(run.err.find("kesttool: the save did not load: " + At("bit.sav") + ": "), std::string::npos) << run.err;
    }
    // The save itself is untouched here. It was made inside the sub "s", and the new script has no
    // such label, so the load has to fail on the call stack.
    Write("scn/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,first\n");
    const kest_test::ToolRun stale = Trace(" --load " + At("a.sav"));
    EXPECT_EQ(stale.status, 1) << "the label of the save is gone";
    EXPECT_NE(stale.err.find("kesttool: the save did not load: " + At("a.sav") + ": call-stack frame 0 names the label"),
              std::string::npos)
        << stale.err;
}

// A director whose save information carries a marker.
class InfoDirector : public HookDirector {
public:
    // Adds its marker before handing over to the base class, whose result is returned. The info
    // dump is searched for the name "saved_info" later.
    HRESULT FillSaveInfo(IKCDBNode* info) override {
        info->GetLong("saved_info")->Set(1);
        return HookDirector::FillSaveInfo(info);
    }
};

// The player with the real cipher module, as kesttool reads saves with it.
class RealCipherSave : public ServicesTest {
protected:
    // The order matters: the game folder points to the build output only while the module is
    // loaded, then to the temporary folder, where the tests look for the saves. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    RealCipherSave() {
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        EXPECT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
        kp::SetGameDir(dir.str());
        director = new InfoDirector();
    }
};

TEST_F(RealCipherSave, KesttoolInfoDumpAndThumb) {
    ASSERT_EQ(Append("%line%,%seq%\n1,@start\n2,$save\n", "main"), S_OK);
    // Runs while the script is running, when it reaches $save, so the file is written from a live
    // player. The marker variable, the screen and the thumbnail settings are set up before the
    // save point and the capture. The lambda returns a value, so the check inside it must be an
    // EXPECT.
    director->onCommand = [&](const std::string&) {
        player->DefineVariable("body_marker", true, 1, true);
        PatternScreen(5);
        settings->GetLong("savedata/thumbnail")->Set(1);
        settings->GetLong("savedata/thumbnail_size_cx")->Set(128);
        player->UpdateSavePoint();
        player->CaptureThumbnail(nullptr);
        EXPECT_EQ(player->SaveToFile("f.sav", "history"), S_OK);
        return 0;
    };
    RunFrom("start");

    auto at = [&](const std::string& name) { return (dir / name).string(); };
    kest_test::ToolRun run = kest_test::Kesttool(dir, "save info " + at("f.sav"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("app kest-test\ntitle history\nchecksum ok\n"), std::string::npos) << run.out;
    // Only the width of 128 is set above; the height of 96 is three quarters of it.
    EXPECT_NE(run.out.find("\nthumbnail 128 x 96\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("saved_info"), std::string::npos) << "the info dump:\n" << run.out;

    run = kest_test::Kesttool(dir, "save dump " + at("f.sav"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("body_marker"), std::string::npos) << run.out;

    run = kest_test::Kesttool(dir, "save thumb " + at("f.sav") + " " + at("t.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    // A PNG file starts with one non-text byte followed by these three letters, hence the offset
    // 1.
    EXPECT_EQ(kest_test::ReadFile(dir / "t.png").substr(1, 3), "PNG");

    const std::string good = kest_test::ReadFile(dir / "f.sav");
    std::string magic = good;
    magic[0] = 'X';
    std::string sum = good;
    // The two flipped bytes must give different causes: this one "checksum mismatch", the one ten
    // bytes before the end "body checksum mismatch".
    sum[300] ^= 1;
    kest_test::WriteFile(dir / "magic.sav", magic);
    kest_test::WriteFile(dir / "sum.sav", sum);
    kest_test::WriteFile(dir / "cut.sav", good.substr(0, good.size() - 3));
    std::string changed = good;
    changed[good.size() - 10] ^= 1;  // in the body block
    kest_test::WriteFile(dir / "changed.sav", changed);
    struct Case {
        std::string command;
        std::string error;
    } cases[] = {
        {"info " + at("magic.sav"), at("magic.sav") + ": not a save file (bad magic)"},
        {"info " + at("sum.sav"), at("sum.sav") + ": checksum mismatch"},
        {"info " + at("cut.sav"), at("cut.sav") + ": body past the end"},
        {"dump " + at("cut.sav"), at("cut.sav") + ": body past the end"},
        {"info " + at("changed.sav"), at("changed.sav") + ": body checksum mismatch"},
        {"dump " + at("changed.sav"), at("changed.sav") + ": body checksum mismatch"},
        {"thumb " + at("changed.sav") + " " + at("x.png"), at("changed.sav") + ": body checksum mismatch"},
        {"thumb " + at("sum.sav") + " " + at("x.png"), at("sum.sav") + ": checksum mismatch"},
    };
    for (const Case& c : cases) {
        run = kest_test::Kesttool(dir, "save " + c.command);
        EXPECT_EQ(run.status, 1) << c.command;
        // Unlike the trace test, the whole of standard error is compared, so a second message
        // would fail too. Standard output must stay empty: a refused save gives no partial
        // listing.
        EXPECT_EQ(run.err, "kesttool: " + c.error + "\n") << c.command;
        EXPECT_EQ(run.out, "") << c.command;
    }

    // Each bit of the info size flipped: refused by every command, with the file named (never a
    // thumbnail read from other bytes, nor a save taken for one written before the check).
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    for (uint32_t bit = 0; bit < 32; ++bit) {
        kest_test::WriteFile(dir / "bit.sav", WithField(good, KEST_SAVE_INFO_OFFSET, info ^ (1u << bit)));
        for (const std::string command : {"info", "dump", "thumb"}) {
            // Only thumb takes an output path; info and dump get the save alone.
            run = kest_test::Kesttool(dir, "save " + command + " " + at("bit.sav") + (command == "thumb" ? " " + at("x.png") : ""));
            EXPECT_EQ(run.status, 1) << command << ", bit " << bit;
            // rfind with position 0 tests whether the text starts with the prefix, without
            // searching further.
            EXPECT_EQ(run.err.rfind("kesttool: " + at("bit.sav") + ": ", 0), 0u) << command << ", bit " << bit << ": " << run.err;
            EXPECT_EQ(run.out, "") << command << ", bit " << bit;
        }
    }
    // All the refused thumb commands above name this one output file, so a single check at the end
    // covers them.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

// A director whose save information keeps two holds, the second damaged.
class HoldsDirector : public HookDirector {
public:
    HRESULT FillSaveInfo(IKCDBNode* info) override {
        // Writes two valid holds, then replaces the place of the second, which has index 1, with
        // the string "100,0". The expected output therefore keeps akari and leaves out "the hold
        // 1".
        KestPutSaveHolds(info, {{"akari", -100, 0, 3600000}, {"minato", 100, 0, 500}});
        info->GetString("stand_hold/1/pos")->Set("100,0");
        return HookDirector::FillSaveInfo(info);
    }
};

// info and dump name the holds as the load takes them: each kept one, each left out with why,
// and a save without them as one written before saves kept them.
TEST_F(RealCipherSave, KesttoolNamesTheHoldsASaveKeeps) {
    // Both saves come from the same script: old.sav under the director from the fixture's
    // constructor, held.sav under the one that adds holds.
    ASSERT_EQ(Append("%line%,%seq%\n1,@start\n2,$save\n", "main"), S_OK);
    director->onCommand = [&](const std::string&) {
        player->UpdateSavePoint();
        EXPECT_EQ(player->SaveToFile("old.sav", nullptr), S_OK);
        return 0;
    };
    RunFrom("start");
    // The hook is a member of the director, so the new one needs its own before the script runs
    // again.
    director = new HoldsDirector();
    director->onCommand = [&](const std::string&) {
        player->UpdateSavePoint();
        EXPECT_EQ(player->SaveToFile("held.sav", nullptr), S_OK);
        return 0;
    };
    RunFrom("start");

    // "holds 1" counts the kept hold only; the damaged one gets a line with its reason.
    const std::string held = "holds 1\nhold \"akari\" at -100,0, 3600000 ms left\n"
                             "holds: the hold 1 is left out: its place is not two numbers\n";
    const std::string old = "holds not kept (a save written before saves kept them)\n";
    for (const std::string command : {"info", "dump"}) {
        kest_test::ToolRun run = kest_test::Kesttool(dir, "save " + command + " " + (dir / "held.sav").string());
        // A damaged hold is no failure of the command: the status stays 0, unlike for a damaged
        // file.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(held), std::string::npos) << command << ":\n" << run.out;
        run = kest_test::Kesttool(dir, "save " + command + " " + (dir / "old.sav").string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(old), std::string::npos) << command << ":\n" << run.out;
    }
}

}  // namespace
