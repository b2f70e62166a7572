// The game's command words: the dispatch table, the viewpoint and chapter keys, and the
// route decision with its sub-sequence jump, on the real player whose jumps are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../scenario/scenario_fixture.h"
#include "core/report.h"
#include "data/csv_read.h"
#include "game/avg_director.h"

using namespace kest_scenario_test;

namespace {

// The real player; Go and Gosub are recorded instead of run (no script is loaded).
class JumpRecordingPlayer : public KestScenario {
public:
    // Returns S_OK without looking the label up, so a command under test sees a jump that worked
    // even though the label exists nowhere. The entry is one string, such as "go back", which the
    // tests compare whole.
    HRESULT Go(const char* label) override {
        jumps.push_back(std::string("go ") + label);
        return S_OK;
    }
    // Both labels go into the entry in call order, as in "gosub p1 back", so swapping the target
    // and the return label would fail the comparison.
    HRESULT Gosub(const char* label, const char* returnLabel) override {
        jumps.push_back(std::string("gosub ") + label + " " + returnLabel);
        return S_OK;
    }
    // The page from the current row: a stand and an event picture of the row's cells, plus the
    // text and effect line the row's text would give.
    HRESULT BuildPage(IKCDBNode*, IKCDBNode* target) override {
        // The stand and event picture must survive into the played page, while the text and effect
        // line must be taken out again by the director. Stand 1 is deliberately not written: if it
        // shows up in the played page, it was left over from the old one.
        target->GetString("plane/stand/0/name")->Set("st01.pgx");
        target->GetString("plane/cg/name")->Set("ev01.pgx");
        target->GetString("text/0")->Set("row text");
        target->GetString("effect/line/0")->Set("shake");
        return S_OK;
    }
    // Grows with each jump in call order; a test that runs several cases clears it before each
    // one.
    std::vector<std::string> jumps;
};

// The game's director whose page play keeps a copy of the page it was asked to play.
class PageRecordingDirector : public AvgDirector {
public:
    PageRecordingDirector() : AvgDirector(false) {}
    KEST_SC_SEQ_RESULT PlayPage() override {
        // A new node is filled at the moment of the call, so the checks see the page as it was
        // when play was asked for, whatever happens to the player's page afterwards.
        played = KestCreateCDBNode();
        played->CopyFrom(GetPlayer()->GetPageNode());
        return KEST_SC_SEQ_CONTINUE;
    }
    // Stays null until PlayPage runs, which lets a test tell "not played" from "played with wrong
    // content".
    ref_ptr<IKCDBNode> played;
};

// The order carries meaning: the route number is the position of the winning name plus one, so
// "%pt_lusane" at index 1 gives route 2. The point columns of the route test follow the same
// order.
const char* const kPointNames[5] = {"%pt_dravin", "%pt_lusane", "%pt_mirado", "%pt_pelice", "%pt_tovane"};

class GameCommands : public ::testing::Test {
protected:
    // The game folder is set before the player is created, and the variables are defined only
    // after Initialize has succeeded. The message boxes are cleared last, so boxes raised during
    // set-up cannot count against a test.
    GameCommands() {
        kp::SetGameDir(dir.str());
        KestRegisterScenarioFactory();
        player = ref_ptr<JumpRecordingPlayer>(new JumpRecordingPlayer());
        settings = KestCreateCDBNode();
        EXPECT_EQ(player->Initialize(settings.get(), false), S_OK);
        for (const char* name : kPointNames) player->DefineVariable(name, true, 0, true);
        player->DefineVariable("%route", true, 0, true);
        director = ref_ptr<PageRecordingDirector>(new PageRecordingDirector());
        director->Init(player.get());
        kp::headless::ClearMessageBoxes();
    }
    // The director goes first because it was initialised with a raw pointer to the player. The
    // body runs before the members are destroyed, so the game folder is reset while the temporary
    // folder still exists.
    ~GameCommands() override {
        director.release();
        player.release();
        kp::SetGameDir("");
    }

    // Builds a new command node for each call, with the word and its parameters at the indexes
    // they have in the list, and hands it straight to the director. No parameter can linger from
    // an earlier call.
    KEST_SC_SEQ_RESULT Exec(const std::string& word, const std::vector<std::string>& params = {}) {
        ref_ptr<IKCDBNode> command = KestCreateCDBNode();
        command->GetString("sequence/command")->Set(word.c_str());
        IKCDBDataStringArray* array = command->GetStringArray("sequence/param");
        for (size_t i = 0; i < params.size(); ++i) array->SetAt(params[i].c_str(), static_cast<int32_t>(i));
        return director->ExecCommand(command.get());
    }

    // A missing value gives -12345, which no test expects, so it cannot pass for a stored 0.
    int32_t Long(IKCDBNode* node, const char* path) {
        IKCDBDataLong* value = node->FindLong(path);
        return value != nullptr ? value->Get() : -12345;
    }

    // Declared first and therefore destroyed last, after the objects that may still use files in
    // it.
    kest_test::TempDir dir;
    KestInterfaceMng mng;
    ref_ptr<JumpRecordingPlayer> player;
    ref_ptr<IKCDBNode> settings;
    ref_ptr<PageRecordingDirector> director;
};

TEST_F(GameCommands, WordsAreMatchedExactlyAndUnknownOnesChangeNothing) {
    EXPECT_EQ(Exec("$set_title", {"Chapter 1"}), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(TextAt(player->GetLocalNode(), "/system/chaptor/title"), "Chapter 1");
    // Near misses of the known word: a capital letter, a trailing space and a missing dollar sign.
    // Each is given "other" as its parameter, so a wrong match would show as a changed title.
    for (const char* word : {"$Set_title", "$set_title ", "$unknown", "", "set_title"}) {
        EXPECT_EQ(Exec(word, {"other"}), KEST_SC_SEQ_CONTINUE) << word;
        EXPECT_EQ(TextAt(player->GetLocalNode(), "/system/chaptor/title"), "Chapter 1") << word;
    }
    EXPECT_TRUE(kp::headless::MessageBoxes().empty());
    // A word with a scene of its own runs it (here without a stage) and goes on.
    for (const char* word : {"$ef_sentou"}) {
        EXPECT_EQ(Exec(word), KEST_SC_SEQ_CONTINUE) << word;
    }
    EXPECT_EQ(Exec("$z3_logic_main"), KEST_SC_SEQ_CONTINUE);
}

TEST_F(GameCommands, ViewpointBeginAndEnd) {
    EXPECT_EQ(Exec("$otherview_begin", {"3"}), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/frametype"), 1);
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/person"), 3);
    // The parameter 4 must be ignored: the person becomes 0, not 4.
    Exec("$otherview_end", {"4"});
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/frametype"), 0);
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/person"), 0) << "the end resets the person";
    Exec("$otherview_begin", {"x"});  // not a number: 0
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/frametype"), 1);
    EXPECT_EQ(Long(settings.get(), "avg/viewpoint/person"), 0);
}

TEST_F(GameCommands, StandZoomPlaysTheRowsStageAgain) {
    const struct {
        const char* word;
        std::string time;
        int32_t hide;
        int32_t mode, ms;
        bool logged;
    } cases[] = {
        {"$st_L_begin", "500", 1, 10, 500, false},
        {"$st_L_end", "500", 0, 0, 500, false},
        {"$st_L_end", "0", 7, 0, 0, false},
        {"$st_L_begin", "-1", 0, 10, 0, true},
        {"$st_L_end", "4000000", 1, 0, 3600000, true},
    };
    for (const auto& c : cases) {
        // The page is filled again for every case, because the command rebuilds this same node and
        // the previous case has already stripped it.
        IKCDBNode* page = player->GetPageNode();
        page->GetString("info/title")->Set("old");
        page->GetString("sequence/command")->Set(c.word);
        page->GetString("text/0")->Set("old text");
        page->GetString("plane/bg/name")->Set("bg01.pgx");
        page->GetString("plane/overlap/name")->Set("ov.pgx");
        page->GetString("plane/stand/1/name")->Set("st02.pgx");
        // No case expects mode 5, so a zoom mode that was not overwritten is noticed.
        page->GetLong("plane/zoom/mode")->Set(5);
        page->GetLong("page_setting/window/hide")->Set(c.hide);
        page->GetLong("page_setting/text_speed/time")->Set(9);
        ref_ptr<IKCDBNode> before = KestCreateCDBNode();
        before->CopyFrom(page);
        // The log is closed before its file is removed, so that this case's lines start in a new
        // file and an earlier case's line cannot match.
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        // Dropping the last copy makes the null check below prove that this very command played a
        // page.
        director->played.release();
        EXPECT_EQ(Exec(c.word, {c.time}), KEST_SC_SEQ_CONTINUE);
        ASSERT_NE(director->played.get(), nullptr) << c.word << " " << c.time;
        IKCDBNode* played = director->played.get();
        // The previous page is the page as it was.
        EXPECT_EQ(TextAt(player->GetPrevPageNode(), "info/title"), "old");
        EXPECT_EQ(TextAt(player->GetPrevPageNode(), "plane/overlap/name"), "ov.pgx");
        EXPECT_EQ(LongAt(player->GetPrevPageNode(), "page_setting/text_speed/time"), 9);
        // Only the background, the zoom and the row's own cells remain.
        for (const char* gone : {"info", "sequence", "text", "effect/line", "plane/overlap", "plane/stand/1"}) {
            EXPECT_EQ(played->GetData(gone) == nullptr && played->FindNode(gone) == nullptr, true) << gone;
        }
        EXPECT_EQ(LongAt(played, "page_setting/text_speed/time"), -999);
        EXPECT_EQ(TextAt(played, "plane/bg/name"), "bg01.pgx");
        EXPECT_EQ(TextAt(played, "plane/stand/0/name"), "st01.pgx");
        EXPECT_EQ(TextAt(played, "plane/cg/name"), "ev01.pgx");
        // Any non-zero hide value comes out as 1: the case with 7 expects 1.
        EXPECT_EQ(LongAt(played, "page_setting/window/hide"), c.hide != 0 ? 1 : 0);
        EXPECT_EQ(LongAt(played, "page_setting/scene_fade/nonwait"), 1);
        EXPECT_EQ(TextAt(played, "page_setting/scene_fade/type"), "cross");
        // The fade and the zoom share one time, held to 0..3600000 ms: "-1" gives 0 and "4000000"
        // gives 3600000.
        EXPECT_EQ(LongAt(played, "page_setting/scene_fade/time"), c.ms);
        EXPECT_EQ(LongAt(played, "plane/zoom/mode"), c.mode);
        EXPECT_EQ(LongAt(played, "plane/zoom/time"), c.ms);
        // Closed again so that what was logged is in the file before it is read.
        KestSystemLog().Close();
        const std::string log = kest_test::ReadFile(dir / "log_system.txt");
        // The line names the time as given and as used, for example "stand zoom time 4000000 ms
        // held to 3600000 ms". It must be absent when the time was in range.
        const std::string line = "stand zoom time " + std::to_string(KestCsvParseInt(c.time.c_str())) + " ms held to " +
                                 std::to_string(c.ms) + " ms";
        EXPECT_EQ(log.find(line) != std::string::npos, c.logged) << log;
        EXPECT_EQ(log.find("held to") == log.rfind("held to"), true) << "one line: " << log;
    }
}

TEST_F(GameCommands, RouteFromThePoints) {
    const struct {
        int32_t points[5];  // title character, then the four heroines
        const char* mode;
        int32_t route;
    } cases[] = {
        {{5, 5, 5, 0, 0}, "max", 1},    // a tie with the title character
        {{4, 5, 5, 0, 0}, "max", 2},    // heroines tied: the earlier one
        {{4, 0, 5, 0, 5}, "max", 3},
        {{6, 5, 5, 5, 5}, "max", 1},
        {{0, 0, 0, 0, 9}, "route", 5},  // "route" decides as "max"
        {{-3, -5, -4, -9, -7}, "max", 1},
        {{0, 0, 0, 0, 9}, "Max", 0},    // other modes give 0
        {{0, 0, 0, 0, 9}, "", 0},
    };
    for (const auto& c : cases) {
        for (int32_t i = 0; i < 5; ++i) player->SetVariable(kPointNames[i], c.points[i]);
        // 99 is no valid result, so an expected 0 proves that the command wrote the variable. With
        // points 4, 5, 5, 0, 0 the first 5 is at index 1, giving route 2.
        player->SetVariable("%route", 99);
        EXPECT_EQ(Exec("$lg_DetermineRoute", {c.mode}), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(player->GetVariable("%route"), c.route) << c.mode << " " << c.points[0];
    }
}

TEST_F(GameCommands, GosubByRoute) {
    // Five route labels, then the return label at index 5. Route 2 takes index 1, "p1"; routes
    // outside 1..5 have no label and go to "back".
    const std::vector<std::string> row{"p0", "p1", "", "p3", "", "back"};
    const struct {
        int32_t route;
        std::vector<std::string> params;
        std::vector<std::string> jumps;
    } cases[] = {
        {2, row, {"gosub p1 back"}},
        {1, row, {"gosub p0 back"}},
        {3, row, {"go back"}},  // an empty label: straight to the return label
        {5, row, {"go back"}},
        {0, row, {"go back"}},
        {7, row, {"go back"}},
        {-1, row, {"go back"}},
        {2, {"p0", "p1", "p2", "p3", "p4"}, {}},  // no return label: nothing
        {2, {"p0", "p1", "p2", "p3", "p4", ""}, {}},
    };
    for (const auto& c : cases) {
        player->jumps.clear();
        player->SetVariable("%route", c.route);
        EXPECT_EQ(Exec("$on_route_gosub", c.params), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(player->jumps, c.jumps) << c.route;
    }
}

TEST_F(GameCommands, AnUndefinedRouteVariableIsReportedByThePlayer) {
    ref_ptr<JumpRecordingPlayer> bare(new JumpRecordingPlayer());
    ref_ptr<IKCDBNode> bareSettings = KestCreateCDBNode();
    ASSERT_EQ(bare->Initialize(bareSettings.get(), false), S_OK);
    // Cleared after Initialize, so the boxes searched below come from the route decision alone.
    kp::headless::ClearMessageBoxes();
    // The decision still returns true although this player has none of the variables defined.
    EXPECT_TRUE(AvgDirector::DetermineRoute(bare.get(), "max"));
    bool reported = false;
    // The point variables are undefined here too, so the test looks for the box about "%route"
    // among all of them and does not expect a fixed number.
    for (const auto& box : kp::headless::MessageBoxes()) {
        if (Utf8(box.text).find("定義されていない変数が参照されました(%route)") != std::string::npos) reported = true;
    }
    EXPECT_TRUE(reported);
}

}  // namespace
