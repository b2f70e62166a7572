// The bounds of a run that shows no page: a loop of command rows keeps the frames going, is
// reported once and goes on (or ends the run when the player is told to stop there); a page
// starts the count again; a sub label that calls itself fills the call stack up to its limit,
// which is reported and ends the run; ten errors without a page or a menu between them end the
// run. A page's text is cut to its bound as the page is built, and so are the other cells that
// become pictures: the names, the choice and jump table entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/page_text.h"
#include "core/report.h"
#include "run_fixture.h"
#include "support/support.h"

using namespace kest_scenario_test;

namespace {

// A loop of three rows (small label, comparison, go) under the big label "start".
const char* const kSpin =
    "%line%,%seq%,%text%\n"
    "1,@start,\n"
    "2,*spin,\n"
    "3,\"$cmp 1,==,1\",\n"
    "4,$go spin,\n";

// Counts its frames and asks to quit at the given one, as a closed window does; runs
// `onFrame` in every frame.
class QuittingApp : public KestAppBase {
public:
    HRESULT Step() override {
        if (++frames == quitAt) RequestQuit(0);
        if (onFrame) onFrame(frames);
        return KestAppBase::Step();
    }
    int32_t frames = 0;
    int32_t quitAt = 0;
    std::function<void(int32_t frame)> onFrame;
};

// A request handler that ends the sequence, as the game's quit does once confirmed.
class EndingRequest {
public:
    KEST_SC_SEQ_RESULT Handle(const char* name, const char*, IKScPlayer*) {
        taken.push_back(name);
        return KEST_SC_SEQ_END;
    }
    std::vector<std::string> taken;
};

class LoopBounds : public RunTest {
protected:
    LoopBounds() {
        quitting = new QuittingApp();
        KestRegisterCurrentApp(quitting.get());
    }
    ref_ptr<QuittingApp> quitting;
};

TEST_F(LoopBounds, ALoopOfCommandsRunsFramesAndIsReportedOnce) {
    ASSERT_EQ(Append(kSpin, "loop"), S_OK);
    ASSERT_EQ(player->SetSpinLimits(100, 1000, false), S_OK);
    // The run's own frames before the loop are 2; 60 more frames are 6,000 rows of the loop.
    quitting->quitAt = 62;
    ASSERT_EQ(player->Restart("start"), S_OK);
    EXPECT_THROW(player->Run(director.get()), KestAppQuitException);
    EXPECT_EQ(quitting->frames, 62);
    // The 1,000th row is the go of the loop's 333rd round: its file, row and line come first.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[loop(4):4] a loop of commands without a page"});
    EXPECT_EQ(player->GetSpinReport(), "loop(4): a loop of commands without a page");
    EXPECT_EQ(player->GetDirector(), nullptr);
}

TEST_F(LoopBounds, ARequestPostedDuringTheLoopIsTakenAtItsNextFrame) {
    ASSERT_EQ(Append(kSpin, "loop"), S_OK);
    ASSERT_EQ(player->SetSpinLimits(100, 1000000, false), S_OK);
    EndingRequest handler;
    player->RegisterRequest("quit", KestCreateCallback_mr3<EndingRequest>(&handler, &EndingRequest::Handle).get());
    // Posted inside the loop's third frame (the 300th row), as the developer channel posts it.
    quitting->onFrame = [&](int32_t frame) {
        if (frame == 5) player->PostRequest("quit", nullptr);
    };
    ASSERT_EQ(player->Restart("start"), S_OK);
    ASSERT_EQ(player->Run(director.get()), S_OK);
    EXPECT_EQ(handler.taken, std::vector<std::string>{"quit"});
    EXPECT_EQ(quitting->frames, 2 + 3 + 1);
    EXPECT_TRUE(player->IsCallStackEmpty());
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(LoopBounds, StoppingAtTheReportEndsTheRun) {
    ASSERT_EQ(Append(kSpin, "loop"), S_OK);
    ASSERT_EQ(player->SetSpinLimits(100, 1000, true), S_OK);
    ASSERT_EQ(player->Restart("start"), S_OK);
    settings->GetString("exit/code")->Set("kept");
    ASSERT_EQ(player->Run(director.get()), S_OK);
    EXPECT_EQ(director->Lines().back(), "term");
    EXPECT_TRUE(player->IsCallStackEmpty());
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "kept");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[loop(4):4] a loop of commands without a page"});
    EXPECT_EQ(quitting->frames, 2 + 10 + 1);  // the run's own two, one per 100 rows, the end's
}

TEST_F(LoopBounds, APageStartsTheCountAgain) {
    // Three rows run between two pages: the go, the small label and the comparison.
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@start,\n2,*spin,\n3,\"$cmp 1,==,1\",\n4,,p\n5,$go spin,\n", "paged"),
              S_OK);
    struct Case {
        int32_t reportRows;
        std::vector<std::string> log;
    } cases[] = {
        {4, {}},
        {3, {"[paged(3):3] a loop of commands without a page"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(player->SetSpinLimits(1, c.reportRows, true), S_OK);
        director->SetPageLimit(20);
        RunFrom("start");
        EXPECT_EQ(TakeLog(), c.log) << c.reportRows;
        EXPECT_TRUE(player->IsCallStackEmpty());
    }
    EXPECT_EQ(player->SetSpinLimits(0, 10, false), E_INVALIDARG);
    EXPECT_EQ(player->SetSpinLimits(10, 0, false), E_INVALIDARG);
}

// A row charged with more rows (a screen a tool answered by itself) counts as them toward the
// bound, with the row after it: a loop through it is reported in as many rounds as the charges
// make up; a page between drops the charge with the count; a charge below 1 counts nothing.
TEST_F(LoopBounds, ARowChargedWithMoreRowsCountsAsThem) {
    struct Case {
        const char* name;
        const char* rows;  // after "1,@start,"
        int32_t charge;
        std::vector<std::string> log;
        int32_t screens;   // the charged rows that ran
    } cases[] = {
        // The start label's row, then three rows a round and 97 charged: the go of the tenth
        // round passes the 1,000th row.
        {"a loop through the screen", "2,*spin,\n3,$screen,\n4,$go spin,\n", 97,
         {"[charged(4):4] a loop of commands without a page"}, 10},
        // The 21st page is past the director's limit.
        {"a page after the screen", "2,*spin,\n3,$screen,\n4,,p\n5,$go spin,\n", 997, {}, 21},
        // The go of the 333rd round is the 1,000th row.
        {"a charge of nothing", "2,*spin,\n3,$screen,\n4,$go spin,\n", 0,
         {"[charged(4):4] a loop of commands without a page"}, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->RemoveFile("charged");  // the case before's
        ASSERT_EQ(Append(std::string("%line%,%seq%,%text%\n1,@start,\n") + c.rows, "charged"), S_OK);
        ASSERT_EQ(player->SetSpinLimits(1000, 1000, true), S_OK);
        int32_t screens = 0;
        director->onCommand = [&](const std::string& word) {
            if (word == "$screen") {
                ++screens;
                player->ChargeRowsWithoutPage(c.charge);
            }
            return 0;
        };
        director->SetPageLimit(20);
        RunFrom("start");
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(screens, c.screens);
        EXPECT_TRUE(player->IsCallStackEmpty());
    }
}

TEST_F(LoopBounds, ASubLabelCallingItselfFillsTheCallStackAndEndsTheRun) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n"
                     "1,@start,\n"
                     "2,\"$gosub rec,after\",\n"
                     "3,*after,\n"
                     "4,,never\n"
                     "5,&rec,\n"
                     "6,\"$gosub rec,again\",\n"
                     "7,*again,\n"
                     "8,,deep\n",
                     "main"),
              S_OK);
    settings->GetString("exit/code")->Set("kept");
    const std::vector<std::string> lines = RunFrom("start");
    // The first frame and 9,999 of the sub label: the next call is refused.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "label rec"), 9999);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("page", 0) == 0; }),
              0);
    EXPECT_EQ(lines.back(), "term");
    EXPECT_TRUE(player->IsCallStackEmpty());
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "kept");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[main(6):6] gosub: the call stack is full (10000 frames) (rec)"});
}

TEST_F(LoopBounds, TenErrorsWithoutAPageOrAMenuBetweenEndTheRun) {
    const struct Case {
        const char* between;  // rows of the loop after its failing go
        size_t errors;        // 0: more than ten
        const char* last;     // the log's last line after the file's position
        const char* report;
    } cases[] = {
        {"", 10, "10 errors without a page: the play ends", "10 errors without a page"},
        // Rounds with a page until the page limit ends the run.
        {"4,,p\n", 12, "go:指定ラベルが見つからない:(nowhere);", ""},
        // A menu answered every round; the loop guard (200 rows) ends that run.
        {"4,$menu_begin\n↓,\"$menu_item 1,one,spin\"\n↓,$menu_end\n", 0, "a loop of commands without a page",
         "a loop of commands without a page"},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        const std::string file = "errs" + std::to_string(n);
        const std::string label = "s" + std::to_string(n++);
        ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@" + label + ",\n2,*spin,\n3,$go nowhere,\n" + c.between + "9,$go spin,\n",
                         file.c_str()),
                  S_OK);
        ASSERT_EQ(player->SetSpinLimits(1, 200, true), S_OK);
        director->SetPageLimit(11);
        RunFrom(label.c_str());
        const std::vector<std::string> log = TakeLog();
        const std::string miss = "[" + file + "(3):3] go:指定ラベルが見つからない:(nowhere);";
        const size_t errors = static_cast<size_t>(std::count(log.begin(), log.end(), miss));
        if (c.errors != 0) {
            EXPECT_EQ(errors, c.errors);
        } else {
            EXPECT_GT(errors, 10u);
        }
        ASSERT_FALSE(log.empty());
        const std::string& last = log.back();
        EXPECT_EQ(last.substr(last.find("] ") + 2), c.last);
        // The report of a stop names the row of its last line ("<file>(<row>)").
        if (c.report[0] != '\0') {
            EXPECT_EQ(player->GetSpinReport(), last.substr(1, last.find(':') - 1) + ": " + c.report);
        }
        EXPECT_TRUE(player->IsCallStackEmpty());
    }
}

// A nested run (a page's macro, run depth 2) that meets its bound ends alone: its report says
// so, the play goes on with the page after the calling one, and no stop of the play is kept.
// The same rows run by the play itself end the play.
TEST_F(LoopBounds, ABoundInAMacrosRunEndsThatRunOnly) {
    const struct Case {
        const char* macro;  // the rows of the sub label "mac" after its label row
        bool nested;        // called by the first page's macro, else run as the play
        const char* last;   // the log's last line after the file's position
        const char* report;
        int32_t spinRows = 200;  // the loop guard (rows without a page)
    } cases[] = {
        {"9,*spin,\n10,$go nowhere,\n11,$go spin,\n", true, "10 errors without a page: the macro's run ends", ""},
        {"9,*spin,\n10,\"$cmp 1,==,1\",\n11,$go spin,\n", true, "a loop of commands without a page", ""},
        {"9,\"$gosub mac2,again\",\n10,*again,\n", true, "gosub: the call stack is full (10000 frames) (mac2)", "",
         KestScenario::kSpinReportRows},
        {"9,*spin,\n10,$go nowhere,\n11,$go spin,\n", false, "10 errors without a page: the play ends",
         "10 errors without a page"},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        const std::string file = "mac" + std::to_string(n);
        const std::string top = "top" + std::to_string(n);
        const std::string mac = "mac" + std::to_string(n++);
        ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@" + top + ",\n2,,first\n3,,after\n8,&" + mac + ",\n" + c.macro,
                         file.c_str()),
                  S_OK);
        ASSERT_EQ(player->SetSpinLimits(1, c.spinRows, true), S_OK);
        bool called = false;
        director->onPage = [&] {
            if (called || !c.nested) return;
            called = true;
            player->CallLabel(nullptr, mac.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
        };
        const std::vector<std::string> lines = RunFrom(c.nested ? top.c_str() : mac.c_str());
        const std::vector<std::string> log = TakeLog();
        ASSERT_FALSE(log.empty());
        const std::string& last = log.back();
        EXPECT_EQ(last.substr(last.find("] ") + 2), c.last);
        EXPECT_EQ(player->GetSpinReport().empty(), c.report[0] == '\0') << player->GetSpinReport();
        EXPECT_EQ(player->GetDepthReport(), "");
        if (c.report[0] != '\0') {
            EXPECT_EQ(player->GetSpinReport(), file + "(6): " + c.report);
        }
        // The play went on past the macro: the page after the calling one was played.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "page " + top + ":3 [] [after]"), c.nested ? 1 : 0);
        director->onPage = nullptr;
    }
}

// The page text is expanded (trimmed first), then cut: blanks around a text of the bound's
// length cost no character and no report; define marks stop expanding at the bound, and the
// page gets the one report.
TEST_F(LoopBounds, APageTextIsExpandedAndTrimmedBeforeItIsCut) {
    // The bound's length in code page 932: "x", 32,766 double-byte characters, "x", "yy".
    std::string head = "x";
    for (int i = 0; i < 32766; ++i) head += "あ";
    head += "xy";
    const std::string full = head + "y";
    ASSERT_EQ(Sjis(full).size(), KEST_PAGE_TEXT_LIMIT);
    std::string marks;
    for (int i = 0; i < 8000; ++i) marks += "<!big>";
    player->GetTableNode()->GetString("define/big")->Set(std::string(60000, 'b').c_str());
    const struct Case {
        const char* what;
        std::string cell;
        std::string page;  // the page's text (UTF-8)
        bool cut;
    } cases[] = {
        {"blanks before", "\"   " + full + "\"", full, false},
        {"blanks after", "\"" + full + " \t \"", full, false},
        {"blanks on both sides", "\" " + full + "  \"", full, false},
        {"define marks past the bound", marks, std::string(KEST_PAGE_TEXT_LIMIT, 'b'), true},
        {"a mark that ends past the bound", "\"  " + head + "<!big>\"", head + "b", true},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "text" + std::to_string(n);
        const std::string label = "t" + std::to_string(n++);
        ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@" + label + ",\n2,," + c.cell + "\n", file.c_str()), S_OK);
        const std::vector<std::string> lines = RunFrom(label.c_str());
        const auto page = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("page", 0) == 0; });
        ASSERT_NE(page, lines.end());
        EXPECT_TRUE(*page == "page " + label + ":2 [] [" + c.page + "]") << page->size();
        const std::vector<std::string> cutLog{"[" + file + "(2):2] テキストが長すぎるため65536バイトで切りました"};
        EXPECT_EQ(TakeLog(), c.cut ? cutLog : std::vector<std::string>{});
    }
}

TEST_F(LoopBounds, AnOverlongPageTextIsCutAsThePageIsBuilt) {
    std::string text = "x";
    while (text.size() < (1u << 20)) text += "あ";
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@start,\n2,," + text + "\n", "long"), S_OK);
    const std::vector<std::string> lines = RunFrom("start");
    // What the director is handed is already cut, at a whole character.
    std::string cut = Sjis(text);
    ASSERT_TRUE(KestCutPageText(cut));
    ASSERT_EQ(cut.size(), KEST_PAGE_TEXT_LIMIT - 1);
    const auto page = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("page", 0) == 0; });
    ASSERT_NE(page, lines.end());
    EXPECT_EQ(*page, "page start:2 [] [" + Utf8(cut) + "]");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[long(2):2] テキストが長すぎるため65536バイトで切りました"});
}

// The cells of a page or a menu that become pictures (names, choice and jump table entries)
// keep their bound (a name KEST_LABEL_TEXT_LIMIT bytes, an entry as many bytes shown): past it
// the cell is cut at a whole character, and one report names the row, in the script's log and
// in the system log; define marks stop expanding at the bound. A cell of exactly the bound
// stays whole and is not reported.
TEST_F(LoopBounds, TheCellsThatBecomePicturesAreCutAtTheirBound) {
    auto repeat = [](const std::string& piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    const size_t half = KEST_LABEL_TEXT_LIMIT / 2;
    const std::string whole = repeat("名", half);          // the bound exactly
    const std::string odd = "x" + repeat("名", half);      // the last character would be split
    const std::string cutOdd = "x" + repeat("名", half - 1);
    const std::string huge = repeat("名", 100000);
    std::string marks;
    for (int i = 0; i < 8000; ++i) marks += "<!big>";
    player->GetTableNode()->GetString("define/big")->Set(std::string(60000, 'b').c_str());
    const std::string named = "名前が長すぎるため256バイトで切りました";
    const std::string entry = "選択肢が長すぎるため表示256バイト（マーク込み1024バイト）で切りました";
    const std::string targets = "5,*x,\n6,,X\n7,$exit,\n";
    const struct Case {
        const char* what;
        std::string rows;       // after "%line%,%seq%,%truename%,%name%,%text%" and "1,@<label>,"
        std::string line;       // the director's line of the page or menu (UTF-8)
        std::string trueName;   // the page's true name
        std::string report;     // "<row>:<line>] <message>" of the one report, or empty
        bool debug = false;
    } cases[] = {
        {"a name of the bound", "2,,," + whole + ",t\n", "page {l}:2 [" + whole + "] [t]", "", ""},
        {"a name past the bound", "2,,," + odd + ",t\n", "page {l}:2 [" + cutOdd + "] [t]", "", "(2):2] " + named},
        {"a name of 100,000 characters", "2,,," + huge + ",t\n", "page {l}:2 [" + whole + "] [t]", "", "(2):2] " + named},
        {"a name of define marks", "2,,," + marks + ",t\n", "page {l}:2 [" + std::string(KEST_LABEL_TEXT_LIMIT, 'b') + "] [t]",
         "", "(2):2] " + named},
        {"a true name past the bound, one report with the name", "2,," + huge + "," + huge + ",t\n",
         "page {l}:2 [" + whole + "] [t]", whole, "(2):2] " + named},
        {"a choice past the bound, one report for the menu", "2,$menu_begin,,,\n↓,\"$menu_item 1," + whole + ",x\",,,\n"
         "↓,\"$menu_item 2," + odd + ",x\",,,\n↓,\"$menu_item 3," + huge + ",x\",,,\n↓,$menu_end,,,\n" + targets,
         "menu [1:1:" + whole + "] [2:1:" + cutOdd + "] [3:1:" + whole + "] -> 1", "", "(4):2] " + entry},
        {"a jump table entry past the bound", "2,$jump_begin,,,\n↓,\"$jump_item 1," + huge + ",x\",,,\n↓,$jump_end,,,\n" + targets,
         "menu [99999:1:フラグの状態に従う(0)] [1:1:" + whole + "] -> 99999", "", "(3):2] " + entry, true},
    };
    // The system log opens anew in this test's game folder (an earlier test of the process may
    // have opened it in its own).
    KestSystemLog().Close();
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "cells" + std::to_string(n);
        const std::string label = "c" + std::to_string(n++);
        player->DefineVariable("%debug%", true, c.debug ? 1 : 0, true);
        std::string trueName = "<none>";
        director->onPage = [&] {
            IKCDBDataString* value = player->GetPageNode()->FindString("text/true_name");
            trueName = value != nullptr ? Utf8(value->Get()) : "<none>";
        };
        ASSERT_EQ(Append("%line%,%seq%,%truename%,%name%,%text%\n1,@" + label + ",,,\n" + c.rows, file.c_str()), S_OK);
        const std::vector<std::string> lines = RunFrom(label.c_str());
        std::string line = c.line;
        if (line.find("{l}") != std::string::npos) line.replace(line.find("{l}"), 3, label);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << lines.size();
        if (line.rfind("page", 0) == 0) {
            EXPECT_EQ(trueName, c.trueName);
        }
        const std::vector<std::string> expected =
            c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{"[" + file + c.report};
        EXPECT_EQ(TakeLog(), expected);
        // The system log names the file and row: "<file>(<row>): <message>".
        const std::string system = kest_test::ReadFile(dir / "log_system.txt");
        const std::string where = file + "(";
        if (c.report.empty()) {
            EXPECT_EQ(system.find(Sjis(where)), std::string::npos);
        } else {
            const std::string logged = file + c.report.substr(0, c.report.find(':')) + ": " + c.report.substr(c.report.find("] ") + 2);
            EXPECT_NE(system.find(Sjis(logged)), std::string::npos) << Utf8(system);
        }
        director->onPage = nullptr;
    }
}

}  // namespace
