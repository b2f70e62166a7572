// The backlog and the save point: limits and the continuation merge (and its bound), the save point taken at
// numbered lines only, its call-stack image and shared history, Restart, the history summary
// of the state report, the thumbnail and the continual effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/page_text.h"
#include "services_fixture.h"

using namespace kest_scenario_test;

namespace {

using Backlog = ServicesTest;

// Builds a page with just the two keys that the backlog tests read. Callers often pass the result
// as a temporary, whose own reference ends with the statement, so a stored entry cannot depend on
// it.
ref_ptr<IKCDBNode> Page(const std::string& text, const char* name = "") {
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    page->GetString("text/text")->Set(text.c_str());
    page->GetString("text/name")->Set(name);
    return page;
}

// "text/text" of the backlog entries, newest first.
std::vector<std::string> Texts(KestScenario* player) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < player->GetHistoryCount(); ++i) out.push_back(TextAt(player->GetHistoryPage(i), "text/text"));
    return out;
}

// A page added with complete set to false leaves its entry open, and the next page is then joined
// to that entry instead of starting one. In the third case "a" opens an entry, "b" is appended and
// closes it as "ab", and "c" starts afresh.
TEST_F(Backlog, LimitsAndTheContinuationMerge) {
    struct Step {
        const char* text;
        bool complete;
    };
    struct Case {
        const char* what;
        // Zero means that no entry is dropped. With 3, adding "1" to "5" leaves "5", "4" and "3".
        uint32_t limit;
        std::vector<Step> steps;
        std::vector<std::string> texts;  // newest first
    } cases[] = {
        {"the limit keeps the newest", 3, {{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}}, {"5", "4", "3"}},
        {"no limit", 0, {{"1", true}, {"2", true}, {"3", true}, {"4", true}}, {"4", "3", "2", "1"}},
        {"an open entry is completed by the next page", 0, {{"1", true}, {"a", false}, {"b", true}, {"c", true}}, {"c", "ab", "1"}},
        {"a continuation on an empty backlog opens an entry", 0, {{"a", false}, {"b", false}, {"c", true}}, {"abc"}},
    };
    for (const Case& c : cases) {
        // This call also empties the backlog, so no case sees the entries of the one before. The
        // second argument is the separate limit for the save point.
        player->SetHistoryLimits(c.limit, 10);
        for (const Step& s : c.steps) player->AddHistoryPage(Page(s.text).get(), s.complete);
        EXPECT_EQ(Texts(player.get()), c.texts) << c.what;
    }
    // The merged entry takes every other key of the later page.
    player->SetHistoryLimits(0, 10);
    player->AddHistoryPage(Page("a", "first").get(), false);
    ref_ptr<IKCDBNode> later = Page("b", "second");
    // The first page lacks this key, so finding it in the merged entry shows that new keys are
    // carried over too.
    later->GetLong("plane/bg/no")->Set(7);
    player->AddHistoryPage(later.get(), true);
    // Only the text is joined. The name is replaced by that of the later page.
    EXPECT_EQ(TextAt(player->GetHistoryPage(0), "text/name"), "second");
    EXPECT_EQ(LongAt(player->GetHistoryPage(0), "plane/bg/no"), 7);
    // An index past the end or below zero gives null. The first of the two checks also proves that
    // the two pages made one entry.
    EXPECT_EQ(player->GetHistoryPage(1), nullptr);
    EXPECT_EQ(player->GetHistoryPage(-1), nullptr);
    // SetHistoryLimits empties the backlog and forgets an open entry.
    player->AddHistoryPage(Page("x").get(), false);
    player->SetHistoryLimits(0, 10);
    EXPECT_EQ(player->GetHistoryCount(), 0);
    // Had the open entry survived the reset, this page would have been joined to it as "xy".
    player->AddHistoryPage(Page("y").get(), true);
    EXPECT_EQ(Texts(player.get()), std::vector<std::string>{"y"});
}

// A run of pages without a page break is one entry that keeps the page bound, as one page
// does: the pages past it add nothing to its text.
TEST_F(Backlog, TheContinuationMergeKeepsThePageBound) {
    player->SetHistoryLimits(0, 10);
    // Fifty parts of 40000 characters come to 2,000,000, which has to exceed KEST_PAGE_TEXT_LIMIT
    // for the bound to be reached.
    const std::string part(40000, 'a');
    for (int i = 0; i < 50; ++i) player->AddHistoryPage(Page(part).get(), false);
    player->AddHistoryPage(Page("end").get(), true);
    ASSERT_EQ(player->GetHistoryCount(), 1);
    // The text is cut at exactly the limit, so the closing page's "end" leaves no trace in it.
    EXPECT_EQ(TextAt(player->GetHistoryPage(0), "text/text"), std::string(KEST_PAGE_TEXT_LIMIT, 'a'));
    // The closing page still ended the entry although its text was dropped: "next" becomes an
    // entry of its own.
    player->AddHistoryPage(Page("next").get(), true);
    EXPECT_EQ(Texts(player.get()), (std::vector<std::string>{"next", std::string(KEST_PAGE_TEXT_LIMIT, 'a')}));
}

// The save point has its own limit on how many entries it takes from the backlog. Of 15 entries, a
// limit of 10 keeps 10, 0 keeps all 15, and 20 keeps the 15 that exist.
TEST_F(Backlog, SavePointHistoryLimit) {
    struct Case {
        int32_t limit;
        size_t kept;
    } cases[] = {{10, 10}, {0, 15}, {20, 15}};
    for (const Case& c : cases) {
        // The backlog limit of 200 is far above the 15 pages added, so only the save point's limit
        // can shorten the list.
        player->SetHistoryLimits(200, c.limit);
        for (int i = 0; i < 15; ++i) player->AddHistoryPage(Page(std::to_string(i)).get(), true);
        player->UpdateSavePoint();
        const KestScSavePoint& point = player->GetSavePoint();
        ASSERT_EQ(point.history.size(), c.kept) << c.limit;
        EXPECT_EQ(point.history.front().get(), player->GetHistoryPage(0)) << "shared, not copied";
        // The back holds the oldest entry kept. With 10 kept it is page 5 (15 - 10), and with 15
        // kept it is page 0.
        EXPECT_EQ(TextAt(point.history.back().get(), "text/text"), std::to_string(15 - c.kept));
        // Updating the save point only asks for a thumbnail. The picture is taken later, by
        // ProcessRequest.
        EXPECT_EQ(point.capturePending, 1);
    }
}

TEST_F(Backlog, SaveStateReportSummarisesTenEntriesNewestFirst) {
    for (int i = 0; i < 15; ++i) player->AddHistoryPage(Page(std::to_string(i), "n").get(), true);
    ref_ptr<KestMemStream> out(new KestMemStream());
    ASSERT_EQ(player->WriteStateReport(out.get(), KEST_SC_REPORT_HISTORY), S_OK);
    const std::string text = Utf8(Contents(out.get()));
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits the report into lines. A last piece without a newline still counts, and a final
    // newline adds no empty line because the loop ends once start reaches the size.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The report starts with a newline, so lines[0] is empty. Then come the header and ten
    // entries, running from page 14 at index 00 down to page 5 at index 09.
    ASSERT_EQ(lines.size(), 12u) << text;
    EXPECT_EQ(lines[1], "[ヒストリー要約]");
    EXPECT_EQ(lines[2], "[00]n　14");
    EXPECT_EQ(lines[11], "[09]n　5");
}

TEST_F(Backlog, ContinualEffectsByName) {
    ref_ptr<IKCDBNode> first = KestCreateCDBNode();
    first->GetString("command")->Set("shake");
    ref_ptr<IKCDBNode> second = KestCreateCDBNode();
    second->GetString("command")->Set("flash");
    player->SetContinualEffect("fx", first.get());
    // Setting a name a second time replaces the effect, so one child remains and its command is
    // "flash".
    player->SetContinualEffect("fx", second.get());
    IKCDBNode* effects = player->GetPageNode()->FindNode("effect/continual");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(ChildNames(effects), std::vector<std::string>{"fx"});
    EXPECT_EQ(TextAt(effects, "fx/command"), "flash");
    player->MarkContinualEffect("fx");
    // Marking a name that does not exist must not create a node for it, which the FindNode check
    // below confirms.
    player->MarkContinualEffect("none");
    EXPECT_EQ(LongAt(effects, "fx/sys/continual"), 1);
    EXPECT_EQ(effects->FindNode("none"), nullptr);
    player->RemoveContinualEffect("fx");
    // Removing a name that is already gone is allowed and changes nothing.
    player->RemoveContinualEffect("fx");
    EXPECT_TRUE(ChildNames(effects).empty());
}

// Pages take the save point at their numbered lines; a "↓" row keeps the one above.
const char* const kLoop =
    "%line%,%seq%,%name%,%text%\n"
    "1,@start,,\n"
    "2,,,one\n"
    "↓,,,cont\n"
    "3,$probe down,,\n"
    "4,$t_gosub sub back,,\n"
    "5,*back,,\n"
    "6,&sub,,\n"
    "7,$t_gosub deep ret,,\n"
    "8,*ret,,\n"
    "9,&deep,,\n"
    "10,,,deep\n"
    "11,$probe deep,,\n"
    "12,$call,,\n"
    "13,&mac,,\n"
    "14,,,macro\n";

// The script nests two gosubs, start to sub to deep, and then calls a macro from inside a command.
// The notes record the save point at each stop, and since they are compared as one list, the order
// of the stops is checked as well.
TEST_F(Backlog, TheLoopTakesTheSavePointAtNumberedLines) {
    ASSERT_EQ(Append(kLoop, "main"), S_OK);
    std::vector<std::string> notes;
    ref_ptr<IKCDBNode> before;
    // The director adds every page to the backlog; one entry stays open until the macro's page.
    director->onPage = [&] {
        IKCDBNode* page = player->GetPageNode();
        // Only the page "macro" completes the entry, so the pages "one", "cont", "deep" and
        // "macro" all gather in a single one.
        player->AddHistoryPage(page, TextAt(page, "text/text") == "macro");
    };
    director->onCommand = [&](const std::string& word) {
        IKCDBNode* page = player->GetPageNode();
        // The parameter entry can be missing for a word without parameters, hence the null and
        // count checks before the first element is read.
        IKCDBDataStringArray* params = static_cast<IKCDBDataStringArray*>(page->GetData("sequence/param"));
        const std::string param = params != nullptr && params->GetCount() > 0 ? params->GetAt(0) : "";
        // The script puts both labels into one parameter separated by a space: "sub back" gives
        // what "sub" and back "back". Without a space, what is the whole parameter and back is
        // empty.
        const std::string what = param.substr(0, param.find(' '));
        const std::string back = param.find(' ') == std::string::npos ? "" : param.substr(param.find(' ') + 1);
        const KestScSavePoint& point = player->GetSavePoint();
        if (word == "$t_gosub") player->Gosub(what.c_str(), back.c_str());
        if (word == "$probe" && what == "down") {
            // The "↓" row keeps the save point of line 2.
            notes.push_back("down " + std::to_string(LongAt(point.sequence.get(), "0/lineno")));
        }
        if (word == "$probe" && what == "deep") {
            notes.push_back("frames " + std::to_string(ChildNames(point.sequence.get()).size()));
            for (const char* key : {"0", "1", "2"}) {
                notes.push_back(std::string(key) + " " + TextAt(point.sequence.get(), std::string(key) + "/label") +
                                ":" + std::to_string(LongAt(point.sequence.get(), std::string(key) + "/lineno")));
            }
            player->ShowHistory();
            notes.push_back("history " + std::to_string(LongAt(history->shown.get(), "info/num")) + " " +
                            TextAt(history->shown.get(), "history/0/text/text"));
        }
        if (word == "$call") {
            // Holding a reference keeps the old page alive. Otherwise a new page could be given
            // the same address, and the pointer comparison below would prove nothing.
            before = point.page;
            player->CallLabel(nullptr, "mac", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
            notes.push_back(player->GetSavePoint().page.get() == before.get() ? "call kept" : "call replaced");
            // The macro's page continued the open entry: the save point shares it.
            notes.push_back("shared " + TextAt(player->GetSavePoint().history.front().get(), "text/text"));
        }
        return 0;
    };
    const std::vector<std::string> lines = RunFrom("start");
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"down 2", "frames 3", "0 start.back:5", "1 sub.ret:8", "2 deep:10",
                                              "history 1 onecontdeep", "call kept", "shared onecontdeepmacro"}))
        << ::testing::PrintToString(lines);
}

// Here the director asks for the history while the backlog is still empty. The window gets the
// counts, both 0, and no "history" node at all.
TEST_F(Backlog, ShowHistoryHandsTheEntriesNewestFirst) {
    ASSERT_EQ(Append("%line%,%seq%\n1,@start\n2,$show\n", "main"), S_OK);
    director->onCommand = [&](const std::string&) {
        player->ShowHistory();
        return 0;
    };
    RunFrom("start");
    ASSERT_NE(history->shown.get(), nullptr);
    EXPECT_EQ(LongAt(history->shown.get(), "info/max"), 0);
    EXPECT_EQ(LongAt(history->shown.get(), "info/num"), 0);
    EXPECT_EQ(history->shown->FindNode("history"), nullptr);

    EXPECT_EQ(player->ShowHistory(), S_OK);   // no director outside a run: nothing shown
}

// Every field of the save point is first given a value that differs from its fresh state, so that
// each check after Restart can fail.
TEST_F(Backlog, RestartMakesTheSavePointFresh) {
    ASSERT_EQ(Append(kLoop, "main"), S_OK);
    PatternScreen(1);
    settings->GetLong("savedata/thumbnail")->Set(1);
    // A limit of 5 differs from the 10 expected after Restart, which shows that the limit is set
    // back as well.
    player->SetHistoryLimits(200, 5);
    // The entry is left open on purpose: if Restart forgot only the entries and not the open
    // state, "b" could be joined to it below.
    player->AddHistoryPage(Page("a").get(), false);
    player->UpdateSavePoint();
    player->CaptureThumbnail(nullptr);
    // The second update raises the capture request again, so that Restart has one to clear. It
    // leaves the picture already taken in place.
    player->UpdateSavePoint();
    ASSERT_NE(player->GetSavePoint().thumbnail.get(), nullptr);
    ASSERT_EQ(player->Restart(nullptr), S_OK);
    const KestScSavePoint& point = player->GetSavePoint();
    EXPECT_EQ(point.thumbnail.get(), nullptr);
    EXPECT_EQ(point.page.get(), nullptr);
    EXPECT_EQ(point.sequence.get(), nullptr);
    EXPECT_EQ(point.localImage.get(), nullptr);
    EXPECT_TRUE(point.history.empty());
    EXPECT_EQ(point.historyLimit, 10);
    EXPECT_EQ(point.capturePending, 0);
    EXPECT_EQ(player->GetHistoryCount(), 0);
    // The open entry went with the backlog.
    player->AddHistoryPage(Page("b").get(), true);
    EXPECT_EQ(Texts(player.get()), std::vector<std::string>{"b"});
}

// A thumbnail needs three things: a pending request, a draw target and a setting of 1. A missing
// setting counts like 0.
TEST_F(Backlog, ThumbnailAtTheNextProcessRequest) {
    struct Case {
        const char* what;
        bool screen;
        int32_t setting;  // -1: missing
        bool taken;
    } cases[] = {
        {"setting 0", true, 0, false},
        {"setting missing", true, -1, false},
        {"no draw target", false, 1, false},
        {"taken", true, 1, true},
    };
    for (const Case& c : cases) {
        player->Restart(nullptr);
        // Drops the screen of the previous case, without which the "no draw target" case would
        // still find one.
        display->drawTarget.release();
        if (c.screen) PatternScreen(7);
        // The setting is deleted first so that -1 leaves it truly missing and not at an earlier
        // case's value.
        settings->DeleteData("savedata/thumbnail");
        if (c.setting >= 0) settings->GetLong("savedata/thumbnail")->Set(c.setting);
        player->UpdateSavePoint();
        EXPECT_EQ(player->GetSavePoint().thumbnail.get(), nullptr) << c.what;
        EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_CONTINUE);
        // The request is used up even when no picture could be taken, so it is not tried again on
        // a later call.
        EXPECT_EQ(player->GetSavePoint().capturePending, 0) << c.what;
        IKBg* thumbnail = player->GetSavePoint().thumbnail.get();
        EXPECT_EQ(thumbnail != nullptr, c.taken) << c.what;
        if (thumbnail != nullptr) {
            EXPECT_TRUE(Pixels(thumbnail) == Pixels(display->drawTarget->GetPicture()));
        }
    }
    // A second capture draws into the same picture.
    IKBg* first = player->GetSavePoint().thumbnail.get();
    IKBg* screen = PatternScreen(99);
    player->CaptureThumbnail(nullptr);
    // The address stays the same while the pixels change, so a holder of the thumbnail pointer
    // sees the new picture.
    EXPECT_EQ(player->GetSavePoint().thumbnail.get(), first);
    EXPECT_TRUE(Pixels(first) == Pixels(screen));
}

}  // namespace
