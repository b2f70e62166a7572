// The effect-line interpreter: each word's page writes and defaults, required and numeric
// parameters in both modes, the splitters, the macro arguments, the waits, and the bounds on
// script numbers.
#include <gtest/gtest.h>

#include "director/sc_effect.h"
#include "platform/random.h"
#include "platform/text.h"
#include "tests/director/effect_fixture.h"

namespace {

using namespace director_test;

// Runs single effect lines and whole pages through the director and reads the outcome from the
// page, the recorded player calls, the fake sound manager, the stand manager or the frame counter.
// Exec builds a line and hands it to ExecEffectLine, in check mode if asked; RunPage sends lines
// through the page as the player would. The text splitters and the macro argument reader are also
// called directly with edge cases. State stays on the page between lines, so tests delete nodes or
// clear the calls where an earlier result could pass for a new one.
class EffectLineTest : public EffectTest {
protected:
    HRESULT Exec(const std::string& word, const std::map<std::string, std::string>& params, bool check = false) {
        ref_ptr<IKCDBNode> line = Line(word, params);
        return director->ExecEffectLine(line.get(), player->page.get(), check);
    }
    // A missing entry reads as -99, which keeps it apart from a stored 0.
    int32_t PageLong(const char* path) {
        IKCDBDataLong* value = player->page->FindLong(path);
        return value != nullptr ? value->Get() : -99;
    }
    std::string PageText(const char* path) {
        IKCDBDataString* value = player->page->FindString(path);
        return value != nullptr ? value->Get() : "(none)";
    }
    // Keeps only the entries that start with "log ", cuts those four bytes and converts the rest
    // from Shift-JIS, so that the messages can be compared with the UTF-8 literals in this file.
    std::vector<std::string> Logs() {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.compare(0, 4, "log ") == 0) out.push_back(kp::SjisToUtf8Lossy(call.substr(4)));
        }
        return out;
    }
};

TEST_F(EffectLineTest, WordsWriteThePageWithTheirDefaults) {
    struct Case {
        const char* word;
        std::map<std::string, std::string> params;
        const char* path;
        int32_t expected;  // a long
    };
    // For s_fade, nonwait is 1 by default and "wa" turns it to 0, but "nw" wins when both are
    // given.
    const Case cases[] = {
        {"text_effect", {}, "page_setting/text_effect/time", 150},
        {"text_effect", {{"time", "40"}}, "page_setting/text_effect/time", 40},
        {"text_speed", {{"time", "25"}}, "page_setting/text_speed/time", 25},
        {"m_fade", {}, "page_setting/music_fade/fadeout_time", 700},
        {"m_fade", {{"voltime", "300"}}, "page_setting/music_fade/volchange_time", 300},
        {"voice_volume", {{"vol", "-300"}}, "page_setting/voice_setting/volume", -300},
        {"hide", {}, "page_setting/window/hide", 1},
        {"s_fade", {}, "page_setting/scene_fade/time", 700},
        {"s_fade", {}, "page_setting/scene_fade/nonwait", 1},
        {"s_fade", {{"wa", "true"}}, "page_setting/scene_fade/nonwait", 0},
        {"s_fade", {{"wa", "true"}, {"nw", "true"}}, "page_setting/scene_fade/nonwait", 1},
        {"s_fade", {}, "page_setting/scene_fade/reload", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.path);
        // Without this, a value written by an earlier case could satisfy a later one.
        player->page->DeleteNode("page_setting");
        EXPECT_EQ(Exec(c.word, c.params), 0);
        EXPECT_EQ(PageLong(c.path), c.expected);
    }
    // The page still holds what the loop's last case wrote, an s_fade without parameters, so this
    // is the default type.
    EXPECT_EQ(PageText("page_setting/scene_fade/type"), "cross");
    Exec("text_effect", {});
    EXPECT_EQ(PageText("page_setting/text_effect/name"), "fade");
}

TEST_F(EffectLineTest, MissingRequiredParameterFailsInBothModesAndDoesNothing) {
    for (bool check : {false, true}) {
        calls.clear();
        EXPECT_EQ(Exec("text_speed", {}, check), E_FAIL);
        EXPECT_EQ(Exec("se", {{"vol", "x"}}, check), E_FAIL);  // "file" first: the number is not examined
        EXPECT_EQ(Logs(), (std::vector<std::string>{"パラメータtimeが指定されていません", "パラメータfileが指定されていません"}));
        EXPECT_EQ(PageLong("page_setting/text_speed/time"), -99);
    }
    // Check mode does nothing else: no page write, no stored entry.
    EXPECT_EQ(Exec("text_speed", {{"time", "5"}}, true), 0);
    // The same line outside check mode would leave an entry under the id "q".
    EXPECT_EQ(Exec("se", {{"file", "a.wav"}, {"id", "q"}}, true), 0);
    EXPECT_EQ(PageLong("page_setting/text_speed/time"), -99);
    EXPECT_EQ(player->page->FindNode("effect/continual/q"), nullptr);
    EXPECT_EQ(Exec("sparkle", {}), 0);  // unknown words are ignored
}

TEST_F(EffectLineTest, NonNumericValueIsReportedAndTheLineGoesOn) {
    EXPECT_EQ(Exec("text_speed", {{"time", "fast"}}), 0);
    EXPECT_EQ(Logs(), std::vector<std::string>{"パラメータは、数値である必要があります(text_speed=fast)"});
    // The value that is no number is stored as 0, and not left out as a missing one is.
    EXPECT_EQ(PageLong("page_setting/text_speed/time"), 0);
    calls.clear();
    // "time" is reported before "x", although "x" comes first in the parameter map. Four times are
    // too many, and the unclosed quote in "x" brings two messages of its own.
    Exec("shake", {{"x", "\"1,2"}, {"time", "1,2,3,4"}}, true);
    EXPECT_EQ(Logs(), (std::vector<std::string>{"パラメータの書式が異常です。要素が多すぎます(shake=1,2,3,4)", "書式エラー",
                                                "パラメータの書式が異常です(shake=\"1,2)"}));
}

TEST_F(EffectLineTest, SFadePairsAreStoredAndABadTextChangesNothing) {
    EXPECT_EQ(Exec("s_fade", {{"type", "rule"}, {"param", "file=r1&soft=20&file=r2&/text/text=x&a\\b=y"}}), 0);
    // "file" is given twice and the later value stays.
    EXPECT_EQ(PageText("page_setting/scene_fade/param/file"), "r2");
    EXPECT_EQ(PageText("page_setting/scene_fade/param/soft"), "20");
    EXPECT_EQ(PageText("text/text"), "(none)");  // a name with a separator is not stored
    EXPECT_EQ(player->page->FindString("page_setting/scene_fade/param/a\\b"), nullptr);
    // Clears the result of the first line, so that the missing node below shows that a failed
    // parse stored nothing at all.
    player->page->DeleteNode("page_setting");
    calls.clear();
    EXPECT_EQ(Exec("s_fade", {{"param", "novalue"}}), E_FAIL);
    EXPECT_EQ(Logs(), std::vector<std::string>{"パラメータ解析エラー"});
    EXPECT_EQ(player->page->FindNode("page_setting"), nullptr);
    EXPECT_EQ(Exec("s_fade", {{"param", "novalue"}}, true), 0);  // not parsed in check mode
}

TEST_F(EffectLineTest, ParseParamPairsAndSplitListEdges) {
    struct PairCase {
        const char* text;
        HRESULT result;
        std::map<std::string, std::string> pairs;
    };
    // Blanks belong to names and values, a closing "&" is harmless, and both an empty name and an
    // empty value are accepted. A piece without "=" fails, but the pairs read before it stay in
    // the map, as "a=1&b" shows.
    const PairCase pairs[] = {
        {"", 0, {}},
        {"a=1", 0, {{"a", "1"}}},
        {"a=&b=2", 0, {{"a", ""}, {"b", "2"}}},
        {" a = 1 &", 0, {{" a ", " 1 "}}},
        {"a=1&b", E_FAIL, {{"a", "1"}}},
        {"=x", 0, {{"", "x"}}},
        {"\x83\x3d=1", 0, {{"\x83\x3d", "1"}}},  // a trail byte "=" is not a separator
    };
    for (const PairCase& c : pairs) {
        std::map<std::string, std::string> out;
        EXPECT_EQ(director->ParseParamPairs(c.text, out), c.result) << c.text;
        EXPECT_EQ(out, c.pairs) << c.text;
    }
    struct ListCase {
        const char* text;
        HRESULT result;
        std::vector<std::string> items;
    };
    // Blanks before an item are dropped and those after it kept. An empty text is one empty item,
    // and a closing comma adds another. After a closing quote, blanks before the comma yield an
    // extra empty item, so "q" and z come out as three.
    const ListCase lists[] = {
        {"", 0, {""}},
        {"1,2,3", 0, {"1", "2", "3"}},
        {"1,,3", 0, {"1", "", "3"}},
        {"  a ,b", 0, {"a ", "b"}},
        {"\"x,y\",z", 0, {"x,y", "z"}},
        {"\"q\"  ,z", 0, {"q", "", "z"}},
        {"\"open", E_FAIL, {}},
        {"1,", 0, {"1", ""}},
    };
    for (const ListCase& c : lists) {
        std::vector<std::string> out;
        EXPECT_EQ(director->SplitList(c.text, out), c.result) << c.text;
        // On failure only the result is checked; what the list then holds is left open.
        if (c.result == 0) {
            EXPECT_EQ(out, c.items) << c.text;
        }
    }
}

TEST(MacroArgs, ReadAsTheScanfFormatDoes) {
    struct Case {
        std::string text;
        std::vector<std::string> args;  // the nine
    };
    // The first eight arguments end at a comma and the ninth at a blank, so the ninth may hold
    // commas, as in "9,10". An empty field ends the reading: "a,,c" gives only "a". Each argument
    // holds at most 1023 bytes. After 1022 letters one byte is free, and a two-byte character is
    // dropped whole, not cut in half.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c", "", "", "", "", "", ""}},
        {"1,2,3,4,5,6,7,8,9,10", {"1", "2", "3", "4", "5", "6", "7", "8", "9,10"}},
        {"a,,c", {"a", "", "", "", "", "", "", "", ""}},
        {",a", {"", "", "", "", "", "", "", "", ""}},
        {"1,2,3,4,5,6,7,8,  nine ten", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}},
        {std::string(2000, 'x'), {std::string(1023, 'x'), "", "", "", "", "", "", "", ""}},
        {std::string(1022, 'x') + "\x82\xa0", {std::string(1022, 'x'), "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        std::string out[9];
        KestReadMacroArgs(c.text.c_str(), out);
        EXPECT_EQ(std::vector<std::string>(out, out + 9), c.args) << c.text.substr(0, 40);
    }
}

TEST_F(EffectLineTest, WaitsRunTheirFrames) {
    struct Case {
        std::map<std::string, std::string> params;
        std::deque<int32_t> skip;
        int32_t minFrames, maxFrames;
    };
    // At about 16 ms a frame, 160 ms takes 10 frames and 300 ms nearly 19; the upper bounds leave
    // room for one or two more. Mode 1 is enough to end a wait at level "text", while with "skip"
    // false even mode 4 does not end it.
    const Case cases[] = {
        {{{"time", "0"}}, {0}, 1, 1},
        {{{"time", "-5"}}, {0}, 1, 1},           // negative: like 0
        {{{"time", "160"}}, {0}, 10, 12},
        {{{"time", "1000"}}, {0, 0, 2}, 2, 3},   // a skip key ends it
        {{{"time", "1000"}, {"level", "text"}}, {0, 1}, 1, 2},
        {{{"time", "300"}, {"skip", "false"}}, {0, 4}, 18, 20},  // only skip to menu (5) ends it
        {{{"time", "1000"}, {"skip", "false"}}, {0, 0, 5}, 2, 3},
    };
    for (const Case& c : cases) {
        player->skipModes = c.skip;
        const int32_t before = app->frames;
        EXPECT_EQ(Exec("wait", c.params), 0);
        const int32_t frames = app->frames - before;
        // The message reads "time" with at(), which throws if a case leaves it out, so every case
        // has to give one.
        EXPECT_GE(frames, c.minFrames) << c.params.at("time");
        EXPECT_LE(frames, c.maxFrames) << c.params.at("time");
    }
    const int32_t before = app->frames;
    Exec("wait_st_move", {});
    EXPECT_EQ(app->frames, before);  // no stand moves: no frame
}

// "st_move" queues a move on the stand manager (kept until its path's time has passed, even
// without a stand of that name) and "st_fade" sets the manager's move mode.
TEST_F(EffectLineTest, StandLinesReachTheStandManager) {
    KestStandMng* stands = director->GetStandMng();
    ASSERT_NE(stands, nullptr);
    EXPECT_FALSE(stands->HasMoves());
    EXPECT_EQ(Exec("st_move", {{"char", "a"}, {"pos", "0,0|100,0"}, {"time", "500"}}), 0);
    // No frame has run since the line, so the 500 ms of the path have not passed and the move is
    // still queued.
    EXPECT_TRUE(stands->HasMoves());
    EXPECT_NE(stands->FindMove("a"), nullptr);
    struct Case {
        const char* type;
        int32_t mode;
    } cases[] = {{"scene", 1}, {"history", 2}, {"stmove", 0}};
    // The mode 0 comes last, after a 2, so it must have been written and cannot be a starting
    // value.
    for (const Case& c : cases) {
        EXPECT_EQ(Exec("st_fade", {{"type", c.type}}), 0);
        EXPECT_EQ(stands->GetMoveMode(), c.mode) << c.type;
    }
}

TEST_F(EffectLineTest, SeWithoutIdPlaysAtOnceUnlessSkipping) {
    EXPECT_EQ(Exec("se", {{"file", "a.wav"}, {"vol", "-500"}}), 0);
    // The name gets the folder "se/" in front, and the missing " loop" shows that the sound plays
    // once.
    ASSERT_EQ(se->played, std::vector<std::string>{"se/a.wav"});
    // The fake manager numbers its sounds from 1, so this is the first one played.
    EXPECT_EQ(se->volumes[1], -500);
    player->skipModes = {3};
    Exec("se", {{"file", "b.wav"}});
    // Under skip mode 3 the second sound is never asked for, and the count stays at 1.
    EXPECT_EQ(se->played.size(), 1u);
}

// A page's lines run in the order written, whatever their number (the database's own order of
// the names differs from five lines on, and "10" sorts before "2" by bytes): of n speeds the
// last written one stays, and the lines come in the order of their numbers, a name that is no
// number after them.
TEST_F(EffectLineTest, LinesRunInTheOrderWritten) {
    for (int n : {4, 5, 7, 12}) {
        SCOPED_TRACE(n);
        std::vector<ref_ptr<IKCDBNode>> lines;
        for (int k = 1; k <= n; ++k) lines.push_back(Line("text_speed", {{"time", std::to_string(k * 10)}}));
        // The extra line takes place 1 and moves the later speeds up by one, so a page has n + 1
        // lines.
        lines.insert(lines.begin() + 1, Line("hide", {}));
        RunPage(lines);
        // For n = 12 the names run from "0" to "12". Sorted by bytes, "9" would come last and
        // leave a speed of 90 instead of 120.
        EXPECT_EQ(PageLong("page_setting/text_speed/time"), n * 10);
        EXPECT_EQ(PageLong("page_setting/window/hide"), 1);

        ref_ptr<IKCDBNode> node = KestCreateCDBNode();
        node->CreateNode("x");
        // The names are created backwards and after "x", so neither the order of creation nor its
        // plain reverse gives the expected list.
        for (int k = n - 1; k >= 0; --k) node->CreateNode(std::to_string(k).c_str());
        std::string order;
        for (const ref_ptr<IKCDBNode>& line : KestWrittenEffectLines(node.get())) order += std::string(line->GetName()) + " ";
        std::string written;
        for (int k = 0; k < n; ++k) written += std::to_string(k) + " ";
        EXPECT_EQ(order, written + "x ");
    }
}

TEST_F(EffectLineTest, YugamiWritesItsDefaultsIntoTheEntry) {
    Exec("yugami", {{"id", "w"}, {"lx", "50"}});
    IKCDBNode* entry = player->page->FindNode("effect/continual/w");
    ASSERT_NE(entry, nullptr);
    // The given value is kept and the missing parameters are filled in beside it, all as text.
    EXPECT_STREQ(entry->GetString("param/lx")->Get(), "50");
    EXPECT_STREQ(entry->GetString("param/spd_rate")->Get(), "100");
    EXPECT_STREQ(entry->GetString("param/fadeout_time")->Get(), "0");
}

TEST_F(EffectLineTest, ExtremesRunWithoutHarm) {
    struct Case {
        const char* word;
        std::map<std::string, std::string> params;
    };
    const Case cases[] = {
        {"wait", {{"time", "-5"}}},
        {"text_speed", {{"time", "999999999999"}}},
        {"se", {{"file", "a.wav"}, {"vol", "5000"}}},
        {"yugami", {{"id", "y"}, {"lx", "-3"}, {"ly", "0"}}},
        {"shake", {{"x", "10,2,0"}, {"edge", "1"}, {"time", "50"}}},
        {"shake", {{"x", "99999,-99999999,99999999"}, {"time", "-1,-1,77"}}},
        {"macro", {{"label", "none"}, {"param", std::string(2000, 'z')}}},
        {"s_fade", {{"param", "/text/text=x"}}},
        {"m_fade", {{"fadein", "-99999999999999"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Exec(c.word, c.params), 0) << c.word;
    // Times are held between 0 and 3600000: the huge "text_speed" ends at the upper limit and the
    // negative "fadein" at 0.
    EXPECT_EQ(PageLong("page_setting/text_speed/time"), 3600000);
    EXPECT_EQ(PageLong("page_setting/music_fade/fadein_time"), 0);
    // The fake manager stores any volume it is given, so a 0 here means that the 5000 was held
    // back before it got there.
    EXPECT_EQ(se->volumes[1], 0);
    EXPECT_EQ(PageText("text/text"), "(none)");
    const std::string log = SystemLog();
    EXPECT_NE(log.find("effect line text_speed: held time=\"999999999999\" to 3600000"), std::string::npos) << log;
    EXPECT_NE(log.find("pair name \"/text/text\" not stored"), std::string::npos) << log;
    RunPage({});  // the stored "yugami" starts with its cells held to 8 pixels
    Frames(3);
}

// A macro whose label runs the same macro again stops at a fixed depth.
class MacroPlayer : public EffectPlayer {
public:
    // Counts the call, notes its first argument, then runs a "macro" line with the same label from
    // inside it, so each level calls the next until the director refuses. The inner lines carry no
    // "param"; only the outermost call has arguments from the test.
    HRESULT CallLabel(IKScDirector*, const char* label, const char* a1, const char*, const char*, const char*,
                      const char*, const char*, const char*, const char*, const char*) override {
        ++depth;
        args.push_back(a1);
        ref_ptr<IKCDBNode> line = KestCreateCDBNode();
        line->GetString("command")->Set("macro");
        line->CreateNode("param")->GetString("label")->Set(label);
        director->ExecEffectLine(line.get(), page.get(), false);
        return 0;
    }
    // A plain pointer that owns nothing; it has to be set before the first macro runs, since
    // CallLabel uses it unchecked.
    KestScDirector* director = nullptr;
    int32_t depth = 0;
    std::vector<std::string> args;
};

TEST_F(EffectLineTest, SelfCallingMacroStopsAndPagesAreRestored) {
    ref_ptr<MacroPlayer> macro(new MacroPlayer());
    macro->director = director.get();
    // The director must be initialised again with this player, or the macro would go to the one
    // from SetUp.
    player = macro;
    director->Init(player.get());
    // The two pages get different texts, so that pages left swapped or overwritten after the
    // nested calls would show.
    player->page->GetString("text/text")->Set("current");
    player->prev->GetString("text/text")->Set("previous");
    Exec("macro", {{"label", "loop"}, {"param", "p1,p2"}});
    // The seventeenth call is never made, and the line that would have made it simply returns,
    // which lets all 16 levels unwind.
    EXPECT_EQ(macro->depth, 16);
    EXPECT_EQ(macro->args.front(), "p1");
    EXPECT_EQ(PageText("text/text"), "current");
    EXPECT_STREQ(player->prev->GetString("text/text")->Get(), "previous");
}

}  // namespace
