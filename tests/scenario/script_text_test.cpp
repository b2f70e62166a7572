// The small grammars of script cells: the command cell, the comma list and the effect line,
// with the reports they send to the player's log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/tag.h"
#include "scenario/sc_command_cell.h"
#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

// A player that is never initialised, its messages going to a memory stream only.
struct LogCapture {
    LogCapture() { player->SetLogStream(log.get(), false); }
    // Returns what was logged since the last call and empties the stream, so each case sees its
    // own reports and not those of the case before.
    std::string Taken() {
        std::string text = Utf8(Contents(log.get()));
        log->Clear();
        return text;
    }
    ref_ptr<KestScenario> player{new KestScenario()};
    ref_ptr<KestMemStream> log{new KestMemStream()};
};

// Quotes protect commas and spaces, a backslash takes the next character literally, and blanks
// after a comma are skipped. A closing quote ends its parameter at once, so a comma right behind
// it ends a further, empty one.
TEST(KestScParseCommandCell, WordsParametersAndFormatFaults) {
    struct Case {
        const char* cell;  // UTF-8
        HRESULT result;
        const char* word;
        // On a format fault the word and the parameters finished before it remain: "$go x,\"y"
        // keeps "x" and drops the unclosed "y".
        std::vector<std::string> params;
    } cases[] = {
        {"$go", S_OK, "$go", {}},
        {"$go label", S_OK, "$go", {"label"}},
        {"$go a ,   b", S_OK, "$go", {"a ", "b"}},  // space before the comma stays
        {"$go a,", S_OK, "$go", {"a"}},            // a trailing comma adds nothing
        {"$go a,,b", S_OK, "$go", {"a", "", "b"}},
        {"$go \"x, y\" z", S_OK, "$go", {"x, y", "z"}},
        {"$go \"a\",b", S_OK, "$go", {"a", "", "b"}},  // the comma after a quote ends an empty one
        {"$go a\\,b", S_OK, "$go", {"a,b"}},
        {"$go \"a\\\"b\"", S_OK, "$go", {"a\"b"}},
        {"$go\ta b", S_OK, "$go\ta", {"b"}},        // a tab does not end the word
        {"$msg ソ表,ア", S_OK, "$msg", {"ソ表", "ア"}},  // trail bytes 0x5C are no escapes
        {"$go \"a", KEST_SC_E_FORMAT, "$go", {}},
        {"$go x,\"y", KEST_SC_E_FORMAT, "$go", {"x"}},
        {"$go a\"b", KEST_SC_E_FORMAT, "$go", {}},
        {"$go a,b\\", KEST_SC_E_FORMAT, "$go", {"a"}},
        {"$go \"a\\", KEST_SC_E_FORMAT, "$go", {}},
    };
    LogCapture capture;
    for (const Case& c : cases) {
        KestScCommandCell cell;
        // Filled beforehand to show that parsing replaces the old parameters and does not append
        // to them.
        cell.params = {"stale"};
        const std::string text = Sjis(c.cell);
        EXPECT_EQ(KestScParseCommandCell(capture.player.get(), text.c_str(), cell), c.result) << c.cell;
        EXPECT_EQ(Utf8(cell.word), c.word) << c.cell;
        std::vector<std::string> params;
        for (const std::string& p : cell.params) params.push_back(Utf8(p));
        EXPECT_EQ(params, c.params) << c.cell;
        // The report quotes the whole cell, not the place of the fault; a well-formed cell must
        // log nothing.
        const std::string expected = c.result == S_OK ? "" : std::string("書式エラー [") + c.cell + "]\r\n";
        EXPECT_EQ(capture.Taken(), expected) << c.cell;
    }
}

TEST(KestScParseCommandCell, NoLengthLimit) {
    const std::string word = "$" + std::string(1500, 'w');
    const std::string param(3000, 'p');
    KestScCommandCell cell;
    // The same 3000 characters are passed once bare and once in quotes, so both ways of reading a
    // parameter are tried with long input.
    EXPECT_EQ(KestScParseCommandCell(nullptr, (word + " " + param + ",\"" + param + "\"").c_str(), cell), S_OK);
    EXPECT_EQ(cell.word, word);
    EXPECT_EQ(cell.params, (std::vector<std::string>{param, param}));
}

TEST(KestScParseCommandCell, ACellWithoutDollarIsRefusedSilently) {
    LogCapture capture;
    // The dollar has to be the very first character: a leading blank is enough for a refusal.
    for (const char* text : {"go a", "", " $go"}) {
        // A refused cell leaves the caller's word and parameters untouched, unlike a format fault,
        // which has already replaced them.
        KestScCommandCell cell{"$kept", {"p"}, {}};
        EXPECT_EQ(KestScParseCommandCell(capture.player.get(), text, cell), E_FAIL) << text;
        EXPECT_EQ(cell.word, "$kept");
        EXPECT_EQ(cell.params.size(), 1u);
    }
    EXPECT_EQ(capture.Taken(), "");
    KestScCommandCell cell;
    EXPECT_EQ(KestScParseCommandCell(nullptr, "$go \"a", cell), KEST_SC_E_FORMAT);  // no player: no report
}

// Each separating comma starts a new part, so the empty text gives one empty part and "a," gives
// two, where the command cell drops the trailing one. Quotes and blanks are ordinary characters.
// In the last case the lead byte 0x83 takes the first 0x2C with it and the second one splits.
TEST(KestSplitCommas, PartsBetweenCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {" a , \"b,c\"", {" a ", " \"b", "c\""}},
        {"\x83\x2C\x2C", {"\x83\x2C", ""}},  // a trail byte 0x2C is no comma
    };
    for (const Case& c : cases) EXPECT_EQ(KestSplitCommas(c.text), c.parts) << c.text;
}

// A key without a value becomes "true", and a repeated key keeps the later value. A blank ends the
// tag's word but a tab does not, so "< w\tx a=b>" has the word "w\tx".
TEST(KestScScanEffectTags, TagsAndParameters) {
    using Params = std::map<std::string, std::string>;
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Params>> tags;
    } cases[] = {
        {"", {}},
        {" \r\n\t", {}},
        {"<wav file=se/a.wav loop>", {{"wav", {{"file", "se/a.wav"}, {"loop", "true"}}}}},
        {"<bg no = 3 >\r\n<fade>", {{"bg", {{"no", "3"}}}, {"fade", {}}}},
        {"<t a=\"x > y\" b='p q' c=v\\ w>", {{"t", {{"a", "x > y"}, {"b", "p q"}, {"c", "v w"}}}}},
        {"<t k=1 k=2>", {{"t", {{"k", "2"}}}}},
        {"<t =v>", {{"t", {{"", "v"}}}}},
        {"< w\tx a=b>", {{"w\tx", {{"a", "b"}}}}},
        {"<t a=\"\\\"\">", {{"t", {{"a", "\""}}}}},
    };
    for (const Case& c : cases) {
        std::vector<KestTag> tags;
        EXPECT_EQ(KestScScanEffectTags(nullptr, c.text, tags), S_OK) << c.text;
        // An assertion that ends the test, because the loop below indexes the expected tags by the
        // scanned count and would run past their end on a mismatch.
        ASSERT_EQ(tags.size(), c.tags.size()) << c.text;
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(tags[i].word, c.tags[i].first) << c.text;
            EXPECT_EQ(tags[i].params, c.tags[i].second) << c.text;
        }
    }
}

// The number tells where the scan stood: 0 is text outside a tag, 1 a tag without a word, 2 an
// unended word, 4 and 12 a key and the blank after it. An unended value gives 6 in double quotes,
// 8 in single quotes and 10 bare, each one higher when the text ends on a backslash.
TEST(KestScScanEffectTags, FaultNumbers) {
    struct Case {
        const char* text;
        int number;
        size_t finished;  // tags kept before the fault
    } cases[] = {
        {"x<a>", 0, 0},       {"<a> b", 0, 1},     {"< >", 1, 0},        {"<abc", 2, 0},
        {"<a key", 4, 0},     {"<a key ", 12, 0},  {"<a k=\"v", 6, 0},   {"<a k=\"v\\", 7, 0},
        {"<a k='v", 8, 0},    {"<a k='\\", 9, 0},  {"<a k=v", 10, 0},    {"<a k=v\\", 11, 0},
        {"<a><b k=", 10, 1},
    };
    LogCapture capture;
    for (const Case& c : cases) {
        std::vector<KestTag> tags;
        EXPECT_EQ(KestScScanEffectTags(capture.player.get(), c.text, tags), KEST_SC_E_FORMAT) << c.text;
        // Tags closed before the fault stay in the result and the broken one is left out: "<a><b
        // k=" keeps "a" and reports 10.
        EXPECT_EQ(tags.size(), c.finished) << c.text;
        EXPECT_EQ(capture.Taken(), "コマンド書式エラー(" + std::to_string(c.number) + ")\r\n") << c.text;
    }
}

}  // namespace
