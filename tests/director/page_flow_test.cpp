// Page flow: the page flag's split and its table of words, the read-only skip rule, auto
// play, the wait times held to their bounds, the capped skip level, and the auto-play wait
// computed from a text.
#include <gtest/gtest.h>

#include "director/page_flow.h"
#include "platform/text.h"
#include "tests/director/sound_director_fixture.h"

namespace {

using namespace director_test;
using Fields = std::vector<std::string>;

TEST(PageFlagSplit, FieldsAndTheirBounds) {
    const std::string x127(127, 'x');
    const std::string kanji = "\x88\xA2";
    const struct {
        std::string flag;
        Fields fields;
    } cases[] = {
        {"page", {"page"}},
        {"w,1500", {"w", "1500"}},
        {"page,,2000", {"page"}},  // an empty field ends the split
        {"pause,", {"pause"}},
        {"p, x y,z", {"p", " x y", "z"}},  // blanks belong to the comma fields
        {"1,2,3,4,5,6,7,8,9,10,  11 12,13", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        {x127 + "yz,b", {x127, "b"}},  // the rest of a long field is skipped
        {std::string(126, 'x') + kanji + ",b", {std::string(126, 'x'), "b"}},  // no half character
        {"a," + kanji + ",c", {"a", kanji, "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(KestSplitPageFlag(c.flag), c.fields) << c.flag;
}

class FlowDirector : public TestDirector {
public:
    std::string Flow() const {
        return std::string(skipAllowed_ ? "skip" : "noskip") + " " + std::to_string(skipLevelLimit_) + " " +
               (autoWait_ ? "auto" : "-") + " " + std::to_string(waitTime_) + " " + (pageBreak_ ? "break" : "-") +
               " " + (acceptInput_ ? "input" : "-");
    }
};

class PageFlowTest : public SoundDirectorTest {
protected:
    void SetUp() override {
        SoundDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        flow = new FlowDirector();
        director = ref_ptr<TestDirector>(flow);
        director->Init(player.get());
    }
    FlowDirector* flow = nullptr;
};

TEST_F(PageFlowTest, PageFlagTable) {
    const struct {
        const char* flag;  // null: no page flag
        bool unreadReadonly;
        bool autoOn;
        const char* expected;  // skip, limit, auto wait, wait time, page break, input
    } cases[] = {
        {nullptr, false, false, "skip 6 - 0 break input"},
        {nullptr, true, false, "skip 2 - 0 break input"},
        {nullptr, false, true, "skip 6 auto 0 break input"},
        {"page", false, false, "skip 6 - 0 break input"},
        {"PAGE,Auto", false, false, "skip 6 auto 0 break input"},
        {"page,2000", false, true, "skip 6 - 2000 break input"},
        {"page,,2000", false, false, "skip 6 - 0 break input"},
        {"s", false, false, "skip 1 - 0 break input"},
        {"Stop,1500", false, false, "skip 1 - 1500 break input"},
        {"stop", true, false, "skip 1 - 0 break input"},
        {"p", false, false, "skip 6 - 0 - input"},
        {"pause,false,auto", false, false, "noskip 1 auto 0 - input"},
        {"PAUSE,FALSE,AUTO", false, false, "noskip 1 auto 0 - input"},
        {"p,true,800", false, false, "skip 6 - 800 - input"},
        {"pause,false", true, true, "noskip 1 auto 0 - input"},
        {"w", false, false, "noskip 0 - 700 break -"},
        {"w,1500", false, false, "noskip 0 - 1500 break -"},
        {"WAIT,auto", false, false, "noskip 0 auto 0 break -"},
        {"w,0", false, false, "noskip 0 - 1 break -"},  // could never end: ends after its text
        {"w,abc", false, true, "noskip 0 - 1 break -"},
        {"a", false, false, "noskip 0 auto 0 break -"},
        {"auto,TRUE", false, false, "skip 6 auto 0 break -"},
        {"auto,yes", true, false, "noskip 0 auto 0 break -"},
        {"other,5", true, true, "skip 2 auto 0 break input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag != nullptr ? c.flag : "(none)");
        player->page = KestCreateCDBNode();
        player->global = KestCreateCDBNode();
        player->settings = KestCreateCDBNode();
        if (c.flag != nullptr) player->page->GetString("page_setting/page_skip/pageflag")->Set(c.flag);
        if (c.unreadReadonly) player->global->GetString("config/avg/message_skip")->Set("readonly");
        player->page->GetLong("page_setting/page_skip/readflag")->Set(0);
        player->settings->GetLong("avg/auto_play/state")->Set(c.autoOn ? 1 : 0);
        director->ReadPageFlow(player->page.get());
        EXPECT_EQ(flow->Flow(), c.expected);
    }
    // Read pages and a flag that is not a string keep the start values.
    player->global->GetString("config/avg/message_skip")->Set("readonly");
    player->page->GetLong("page_setting/page_skip/readflag")->Set(1);
    player->page->GetLong("page_setting/page_skip/pageflag")->Set(7);
    player->settings->GetLong("avg/auto_play/state")->Set(0);
    director->ReadPageFlow(player->page.get());
    EXPECT_EQ(flow->Flow(), "skip 6 - 0 break input");
}

TEST_F(PageFlowTest, WaitTimesAreHeldWithOneLogLineEach) {
    const struct {
        const char* flag;
        int32_t wait;
        const char* line;
    } cases[] = {
        {"w,-5", 1, "KestScDirector: page wait time -5 ms held to 0 ms"},
        {"w,3600001", 3600000, "KestScDirector: page wait time 3600001 ms held to 3600000 ms"},
        {"page,99999999999", 3600000, "KestScDirector: page wait time 2147483647 ms held to 3600000 ms"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        player->page->GetString("page_setting/page_skip/pageflag")->Set(c.flag);
        director->ReadPageFlow(player->page.get());
        EXPECT_NE(flow->Flow().find(" " + std::to_string(c.wait) + " "), std::string::npos) << c.flag;
        lines.push_back(c.line);
    }
    EXPECT_EQ(LogLines(), lines);
}

TEST_F(PageFlowTest, SkipLevelIsCappedByThePage) {
    const struct {
        const char* flag;
        int32_t mode;
        int32_t level;
    } cases[] = {{"page", 6, 6}, {"page", 5, 5}, {"stop", 3, 1}, {"w", 5, 0}, {"a", 3, 0}, {"pause", 2, 2}};
    for (const auto& c : cases) {
        player->page->GetString("page_setting/page_skip/pageflag")->Set(c.flag);
        director->ReadPageFlow(player->page.get());
        player->skipModes = {c.mode};
        EXPECT_EQ(director->GetSkipLevel(), c.level) << c.flag << " " << c.mode;
    }
}

TEST_F(PageFlowTest, AutoWaitFromTheText) {
    const struct {
        int32_t speed;
        std::string text;
        int32_t ms;
    } cases[] = {
        {0, "", 1700},
        {2, "", 2300},
        {0, "abc", 1970},
        {7, "abc", 3200 + 3 * 140},  // speed held to 5
        {-9, "abc", 200 + 3 * 40},   // held to -5
        {0, "<b>", 1970},            // markup counts like text
        {0, "\xB1", 1790},           // a half-width kana is one byte
        {0, kp::Lit("＠"), 1750},    // 0x8197
        {0, kp::Lit("１"), 1740},    // 0x8250: full-width digits and letters
        {0, kp::Lit("あ"), 1770},    // kana
        {0, "\x93\x9D", 1770},       // the last code below 0x939E
        {0, "\x93\x9E", 1840},       // from 0x939E on
        {0, kp::Lit("陸"), 1840},
        {0, "\x88", 1790},           // a lone lead byte at the end is a character of its own
    };
    for (const auto& c : cases) {
        player->global->GetLong("config/avg/autoplay_speed")->Set(c.speed);
        EXPECT_EQ(director->CalcAutoWait(c.text.c_str()), c.ms) << c.speed << " " << c.text;
    }
}

}  // namespace
