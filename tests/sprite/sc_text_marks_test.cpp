// Scenario text marks: face marks, and the expansion of ruby, name and emphasis marks into the
// exact AppendText calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/page_text.h"
#include "data/cdb.h"
#include "sprite/sc_text_marks.h"
#include "text_fixture.h"

using namespace text_test;

namespace {

const std::string kSurprise = "\x98\x80";
const std::string kDash = "\x98\x87";

// The calls, as "text" or "text|ruby", with the texts in CP932.
std::vector<std::string> Expand(const std::string& text, IKCDBNode* local, HRESULT* result = nullptr) {
    std::vector<std::string> calls;
    const HRESULT hr = KestScExpandMarks(
        [&](const char* t, const char* ruby) { calls.push_back(std::string(t) + (ruby ? "|" + std::string(ruby) : "")); },
        text.c_str(), local);
    if (result) *result = hr;
    return calls;
}

std::vector<std::string> Lits(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(L(s));
    return out;
}

ref_ptr<IKCDBNode> Names(int32_t enable, const char* defFirst, const char* defLast, const char* first,
                         const char* last) {
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    node->GetLong("namemod/enable")->Set(enable);
    node->GetString("namemod/default/first")->Set(L(defFirst).c_str());
    node->GetString("namemod/default/last")->Set(L(defLast).c_str());
    node->GetString("namemod/current/first")->Set(L(first).c_str());
    node->GetString("namemod/current/last")->Set(L(last).c_str());
    return node;
}

TEST(ScTextMarks, FaceMarks) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {L("（驚）"), "\x98\x80"}, {L("（怒）"), "\x98\x81"}, {L("（汗）"), "\x98\x82"},
        {L("（泣）"), "\x98\x83"}, {L("（照）"), "\x98\x84"}, {L("（笑）"), "\x98\x85"},
        {L("（俯）"), "\x98\x86"}, {L("――"), "\x98\x87"},
        {L("（猫）"), L("（猫）")}, {L("a（驚"), L("a（驚")}, {L("―a"), L("―a")},
        {L("あ（驚）い―――"), L("あ") + kSurprise + L("い") + kDash + L("―")},
    };
    for (Case& c : cases) {
        std::string buf = c.in;
        KestScConvertFaceMarks(buf.data());
        EXPECT_EQ(std::string(buf.c_str()), c.out) << c.in;
    }
}

TEST(ScTextMarks, ExpansionWithoutNames) {
    struct Case {
        const char* text;
        std::vector<std::string> calls;
        HRESULT result;
    } cases[] = {
        {"今日は晴れ", Lits({"今日は晴", "れ"}), S_OK},
        {"あ漢字＜かんじ＞", Lits({"あ", "漢字|かんじ"}), S_OK},
        {"あ＜基＝もと＞", Lits({"あ", "基|もと"}), S_OK},
        {"＜か＞", Lits({"|か"}), S_OK},
        {"＜太郎＠姓名＞！", Lits({"太郎", "！"}), S_OK},
        {"あ≪強い≫", Lits({"あ", "強|●", "い|●"}), S_OK},
        {"あ\\nい", Lits({"あ\n", "い"}), S_OK},
        {"\\＜a", Lits({"＜", "a"}), S_OK},
        {"漢あ＜か", Lits({"漢"}), E_FAIL},
        {"あ≪い", Lits({"あ"}), E_FAIL},
        {"あ\\", Lits({}), E_FAIL},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        EXPECT_EQ(Expand(L(c.text), nullptr, &hr), c.calls) << c.text;
        EXPECT_EQ(hr, c.result) << c.text;
    }
    // A face mark is a kanji code, so it joins the run that a ruby mark covers.
    EXPECT_EQ(Expand(L("漢（驚）＜かん＞"), nullptr),
              std::vector<std::string>{L("漢") + kSurprise + "|" + L("かん")});
}

class ScTextMarksNames : public TextFixture {};  // the local nodes need the interface manager

TEST_F(ScTextMarksNames, NamesFollowTheSwitch) {
    ref_ptr<IKCDBNode> on = Names(1, "太郎", "山田", "次郎", "川上");
    ref_ptr<IKCDBNode> disabled = Names(0, "太郎", "山田", "次郎", "川上");
    ref_ptr<IKCDBNode> same = Names(1, "太郎", "山田", "太郎", "山田");
    ref_ptr<IKCDBNode> longer = Names(1, "太郎", "山田", "太郎丸", "山田");
    ref_ptr<IKCDBNode> noDefault = Names(1, "", "山田", "次郎", "山田");
    struct Case {
        IKCDBNode* local;
        const char* text;
        std::vector<std::string> calls;
    } cases[] = {
        {on.get(), "＜太郎＠姓名＞！", Lits({"川上", "次郎", "！"})},
        {disabled.get(), "＜太郎＠姓名＞！", Lits({"太郎", "！"})},
        {same.get(), "＜太郎＠姓・名＞", Lits({"太郎"})},
        {nullptr, "＜太郎＠名＞", Lits({"太郎"})},
        {on.get(), "太郎は", Lits({"次郎", "は"})},
        {on.get(), "山田太郎", Lits({"川上次郎"})},
        {on.get(), "たろうは", Lits({"たろう", "は"})},
        {disabled.get(), "太郎は", Lits({"太郎", "は"})},
        // Text a replacement put in is not searched again.
        {longer.get(), "太郎様", Lits({"太郎丸様"})},
        // An empty default name replaces nothing.
        {noDefault.get(), "日本", Lits({"日本"})},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(L(c.text), c.local), c.calls) << c.text;
}

// What the marks make stops at the page bound (texts and ruby together), at a whole character,
// the ruby of a cut piece left out: a page of name or emphasis marks costs its bound in glyphs,
// not several times it. A text that makes exactly the bound is whole.
TEST_F(ScTextMarksNames, WhatTheMarksMakeStopsAtThePageBound) {
    ref_ptr<IKCDBNode> on = Names(1, "太郎", "山田", "次郎", "川上x");  // the family name 5 bytes
    const size_t mark = L("＜a＠姓姓姓姓＞").size();                       // makes 20 bytes
    const auto total = [](const std::vector<std::string>& calls) {
        size_t bytes = 0;
        for (const std::string& c : calls) bytes += c.size() - (c.find('|') != std::string::npos ? 1 : 0);
        return bytes;
    };
    std::string names, emphasis = L("≪"), exact;
    while (names.size() + mark <= KEST_PAGE_TEXT_LIMIT) names += L("＜a＠姓姓姓姓＞");
    for (int i = 0; i < 20000; ++i) emphasis += L("強");
    emphasis += L("≫");
    for (size_t i = 0; i < KEST_PAGE_TEXT_LIMIT / 20; ++i) exact += L("＜a＠姓姓姓姓＞");
    for (size_t i = 0; i < KEST_PAGE_TEXT_LIMIT % 20; ++i) exact += "b";

    const std::vector<std::string> fromNames = Expand(names, on.get());
    // 13,107 names fill 65,535 bytes; the last byte would split "川": nothing more is appended.
    EXPECT_EQ(total(fromNames), KEST_PAGE_TEXT_LIMIT - 1);
    EXPECT_EQ(fromNames.back(), L("川上x"));
    const std::vector<std::string> fromEmphasis = Expand(emphasis, nullptr);
    EXPECT_EQ(total(fromEmphasis), KEST_PAGE_TEXT_LIMIT);
    EXPECT_EQ(fromEmphasis.back(), L("強|●"));
    const std::vector<std::string> fromExact = Expand(exact, on.get());
    EXPECT_EQ(total(fromExact), KEST_PAGE_TEXT_LIMIT);
    EXPECT_EQ(fromExact.back(), "b");
    // A piece with ruby that does not fit goes without it.
    std::string ruby;
    for (size_t i = 0; i + 2 < KEST_PAGE_TEXT_LIMIT; i += 2) ruby += "\x82\xA0";  // "あ" up to two bytes short
    ruby += L("＜漢字＝かんじ＞");
    const std::vector<std::string> fromRuby = Expand(ruby, nullptr);
    EXPECT_EQ(fromRuby.back(), L("漢"));
}

class ScTextMarksSprite : public TextFixture {};

TEST_F(ScTextMarksSprite, ExpandsIntoATextSprite) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    EXPECT_EQ(KestScExpandNameMarks(t.get(), L("a＜漢＝かん＞").c_str(), nullptr), S_OK);
    const auto& ch = t->GetChars();
    ASSERT_EQ(ch.size(), 4u);
    EXPECT_EQ(ch[0].code, 0x61u);
    EXPECT_EQ(ch[1].flags, 0x3700u);
    EXPECT_EQ(ch[2].flags, 0x30u);
    EXPECT_EQ(ch[3].flags, 0x50u);
}

}  // namespace
