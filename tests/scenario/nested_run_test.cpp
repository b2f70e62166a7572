// Nested runs: CallLabel with its arguments and RunMemory with "%memory%", inside a running
// page and outside any run, and the quit exception through Run and the nested runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

// Runs one script inside another and checks what the inner run can see, what it puts back, and
// which director is started or ended. A command hook samples the player's state while a run is
// active, and the lines recorded by the directors give the order of events. The first script
// reaches $call on row 2, where the hook may start label "mac" of the second script. That run
// covers rows 1 to 3 and ends at "&other", so "label other" is in none of the expected lists.
const char* const kScripts[] = {
    "%line%,%seq%,%text%\n1,@main,\n2,$call,\n3,,back\n",
    "%line%,%seq%,%text%\n1,&mac,\n2,$peek,\n3,,in macro\n4,&other,\n",
};

class NestedRun : public RunTest {
protected:
    void SetUp() override {
        // The base SetUp has to come first, because Append works on what it prepares. A failed
        // ASSERT here keeps the test body from running.
        RunTest::SetUp();
        ASSERT_EQ(Append(kScripts[0], "main"), S_OK);
        ASSERT_EQ(Append(kScripts[1], "m"), S_OK);
    }
    // What the nested label sees: "<depth>:<switch>:<frames>:<arg1>:<arg2>:<arg9>:<%memory%>".
    std::string Peek() {
        // The local node is fetched anew on each call, because the arguments show up in it just
        // while the called label runs. With "a" first and "i" ninth the result is "2:0:1:a::i:0";
        // back in the caller it is "1:1:1::::0".
        IKCDBNode* local = player->GetLocalNode();
        return std::to_string(player->GetRunDepth()) + ":" + std::to_string(player->GetSavePointSwitch()) + ":" +
               std::to_string(player->GetCallStack().size()) + ":" + TextAt(local, "define/arg1") + ":" +
               TextAt(local, "define/arg2") + ":" + TextAt(local, "define/arg9") + ":" +
               std::to_string(player->GetVariable("%memory%"));
    }
    // Covers all nine arguments where Peek samples three. An argument that is not set reads as an
    // empty string, so a cleared set equals nine empty strings.
    std::vector<std::string> Args() {
        std::vector<std::string> out;
        for (int i = 1; i <= 9; ++i) out.push_back(TextAt(player->GetLocalNode(), "define/arg" + std::to_string(i)));
        return out;
    }
};

TEST_F(NestedRun, CallLabelInsideARun) {
    std::vector<std::string> seen;
    director->onCommand = [&](const std::string& word) {
        if (word == "$peek") {
            seen.push_back(Peek());
            // The call below passes a null director, and the nested run then keeps the one that is
            // already running.
            EXPECT_EQ(player->GetDirector(), director.get());
        } else if (word == "$call") {
            // Filling the first and the ninth argument checks both ends of the mapping to
            // "define/arg1" through "define/arg9"; the null ones between must read as empty.
            EXPECT_EQ(player->CallLabel(nullptr, "mac", "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, "i"),
                      S_OK);
            // Everything is back: the caller's frame, depth, switch and director.
            seen.push_back(Peek() + ":" + FrameKey() + ":" + std::to_string(player->GetCurrentFrame()->row));
            EXPECT_EQ(player->GetDirector(), director.get());
            EXPECT_EQ(Args(), std::vector<std::string>(9, ""));
            // A label that does not exist skips the run and changes nothing.
            EXPECT_EQ(player->CallLabel(nullptr, "nope", "x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr),
                      S_OK);
            seen.push_back(FrameKey());
        }
        return 0;
    };
    // Two runs but a single "init" and "term": a nested run on the director already in use does
    // not start or end it again. The caller's page on row 3 comes after the whole nested run.
    EXPECT_EQ(RunFrom("main"), (std::vector<std::string>{"init", "label main", "command $call", "label mac",
                                                         "command $peek", "page mac:3 [] [in macro]",
                                                         "page main:3 [] [back]", "term"}));
    // The depth goes from 2 back to 1 and the save point switch from 0 back to 1. The call stack
    // has one frame in both samples, so the caller's frame is not counted during the nested run.
    EXPECT_EQ(seen, (std::vector<std::string>{"2:0:1:a::i:0", "1:1:1::::0:main:2", "main"}));
    EXPECT_NE(TakeLog(), std::vector<std::string>{});  // the unknown label was reported
}

TEST_F(NestedRun, OutsideARunTheDirectorIsStartedAndEnded) {
    std::vector<std::string> seen;
    director->onCommand = [&](const std::string&) {
        seen.push_back(Peek());
        return 0;
    };
    // Go selects the frame without running it: no line of "main" is recorded, yet "main" must be
    // the current frame again after the three runs.
    ASSERT_EQ(player->Go("main"), S_OK);
    EXPECT_EQ(player->CallLabel(director.get(), "mac", nullptr, "b", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
              S_OK);
    // The flag decides "%memory%" during the run: true gives 1, false gives 2, and a plain
    // CallLabel leaves 0. The "b" passed before must not reappear as the second argument.
    EXPECT_EQ(player->RunMemory(director.get(), "mac", true), S_OK);
    EXPECT_EQ(player->RunMemory(director.get(), "mac", false), S_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:0:1::b::0", "1:0:1::::1", "1:0:1::::2"}));
    const std::vector<std::string> one = {"init", "label mac", "command $peek", "page mac:3 [] [in macro]", "term"};
    std::vector<std::string> three;
    // With no run active, each call is an outermost run of its own, so "init" and "term" frame
    // every one of the three.
    for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(director->Lines(), three);
    EXPECT_EQ(player->GetVariable("%memory%"), 0);
    EXPECT_EQ(player->GetDirector(), nullptr);
    EXPECT_EQ(player->GetRunDepth(), 0);
    EXPECT_TRUE(player->GetSavePointSwitch());
    EXPECT_EQ(FrameKey(), "main");
}

TEST_F(NestedRun, TheQuitExceptionEndsTheDirectorOnceAndGoesOn) {
    // Quit during a page of the run itself, then during a page of a label called with another
    // director, then during a CallLabel outside any run.
    ref_ptr<HookDirector> other(new HookDirector());
    auto quit = [&] {
        // The request and the Step happen inside the page hook, so the exception has to unwind
        // through the active runs, which must restore their state on the way out.
        app->RequestQuit(0);
        app->Step();
    };
    struct Case {
        const char* name;
        bool callOther;  // $call runs "mac" with the other director
    } cases[] = {{"own page", false}, {"other director", true}};
    for (const Case& c : cases) {
        // A new application for each case, because the previous one has already been asked to
        // quit.
        app = new KestAppBase();
        KestRegisterCurrentApp(app.get());
        director->ClearLines();
        other->ClearLines();
        // In the second case the main director gets no page hook, so the quit can come just from
        // the page that the other director shows.
        director->onPage = c.callOther ? std::function<void()>() : std::function<void()>(quit);
        other->onPage = quit;
        director->onCommand = [&](const std::string& word) {
            if (word == "$call" && c.callOther) {
                player->CallLabel(other.get(), "mac", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
            }
            return 0;
        };
        // The previous case left its run halfway through, so the script is put back to its start.
        ASSERT_EQ(player->Restart("main"), S_OK);
        EXPECT_THROW(player->Run(director.get()), KestAppQuitException) << c.name;
        const std::vector<std::string>& lines = director->Lines();
        // In the second case the exception crosses two runs, but the director belongs to the outer
        // one alone and is ended there, once and as the last event.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "init"), 1) << c.name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "term"), 1) << c.name;
        EXPECT_EQ(lines.back(), "term") << c.name;
        // The other director is held but never started (a director was running): it was told no
        // player, so its page line is empty.
        const std::vector<std::string> otherLines =
            c.callOther ? std::vector<std::string>{"label mac", "command $peek", "page : [] []"}
                        : std::vector<std::string>{};
        EXPECT_EQ(other->Lines(), otherLines) << c.name;
        EXPECT_EQ(player->GetDirector(), nullptr) << c.name;
        EXPECT_EQ(player->GetRunDepth(), 0) << c.name;
    }

    app = new KestAppBase();
    KestRegisterCurrentApp(app.get());
    other->ClearLines();
    ASSERT_EQ(player->Restart("main"), S_OK);
    // The other director still has its quit hook from the loop. As no director is running now, it
    // is started and ended itself, and its page line carries the frame and text that were missing
    // above.
    EXPECT_THROW(player->CallLabel(other.get(), "mac", "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
                 KestAppQuitException);
    EXPECT_EQ(other->Lines(),
              (std::vector<std::string>{"init", "label mac", "command $peek", "page mac:3 [] [in macro]", "term"}));
    EXPECT_EQ(player->GetDirector(), nullptr);
    EXPECT_EQ(player->GetRunDepth(), 0);
    EXPECT_TRUE(player->GetSavePointSwitch());
    EXPECT_EQ(FrameKey(), "main");
    // Empty hooks make sure that a page shown after this point does not request another quit.
    director->onPage = nullptr;
    other->onPage = nullptr;
}

}  // namespace
