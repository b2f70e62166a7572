// The markup of KestTextSprite::AddText and the style tags of font sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/font_sets.h"
#include "sprite/style_tags.h"
#include "text_fixture.h"

using namespace text_test;

namespace {

// Codes puts a sprite's whole text on one line, so a table row can state the full outcome as a
// single string.
class TextMarkup : public TextFixture {
protected:
    // The codes of the characters, ruby ones in brackets, line breaks as "/".
    static std::string Codes(KestTextSprite& t) {
        std::string out;
        for (const auto& c : t.GetChars()) {
            if (!out.empty()) out += " ";
            char buf[16];
            std::snprintf(buf, sizeof(buf), (c.flags & KEST_TC_RUBY) ? "[%X]" : "%X", c.code);
            out += (c.flags & KEST_TC_LINEBREAK) ? "/" : buf;
        }
        return out;
    }
};

// Each row uses a new sprite and checks the result, the characters kept and the warning
// separately. A failing call keeps what stood before the bad tag (ab<c leaves 61 62), while a
// closed tag that can't be read only warns: a<bc>d returns S_OK and keeps 61 64. In the last row
// the text is a backslash and an n, which gives a plain n and no line break.
TEST_F(TextMarkup, EscapesTagsAndErrors) {
    struct Case {
        const char* text;
        HRESULT result;
        const char* codes;
        const char* warning;
    } cases[] = {
        {"a\\<b", S_OK, "61 3C 62", nullptr},
        {"a\\", E_FAIL, "", "タグの閉じ忘れです"},
        {"ab<c", E_FAIL, "61 62", "タグの閉じ忘れです"},
        // "＞" does not close a tag opened with "<".
        {"a<b=c＞", E_FAIL, "61", "タグの閉じ忘れです"},
        {"<漢=か>", S_OK, "8ABF [82A9]", nullptr},
        {"＜漢=か＞", S_OK, "8ABF [82A9]", nullptr},
        {"<漢＝か>", S_OK, "8ABF [82A9]", nullptr},
        {"＜漢＝か＞", S_OK, "8ABF [82A9]", nullptr},
        {"a<bc>d", S_OK, "61 64", "ルビ指定が異常です"},
        {"a\nb", S_OK, "61 / 62", nullptr},
        {"\\n", S_OK, "6E", nullptr},
    };
    for (const Case& c : cases) {
        ref_ptr<KestTextSprite> t = Sprite(480, 100);
        EXPECT_EQ(t->AddText(L(c.text).c_str()), c.result) << c.text;
        EXPECT_EQ(Codes(*t), c.codes) << c.text;
        // Comparing whole lists demands exactly one box with this text. Rows that expect none
        // follow rows that warn, so a box must not carry over from one row to the next.
        const std::vector<std::string> boxes = Boxes();
        if (c.warning) {
            EXPECT_EQ(boxes, std::vector<std::string>{L(c.warning)}) << c.text;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.text;
        }
    }
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    // The markup is read after formatting, so a bracket that arrives through an argument opens a
    // tag like any other.
    t->AddTextF("%s=%d", "<x", 5);
    EXPECT_EQ(Codes(*t), "");  // the tag "<x=5" is unclosed
    Boxes();
    // The sprite is the same as before, and its codes hold only 42%, so the failed call left
    // neither characters nor a half-open tag behind.
    t->AddTextF("%d%%", 42);
    EXPECT_EQ(Codes(*t), "34 32 25");
}

TEST_F(TextMarkup, ColourTags) {
    // Six digits give an opaque colour, eight carry the alpha last, and none at all means opaque
    // white. Seven or nine digits leave the attributes as they were, which on a new sprite is zero
    // for the flags and the four colours.
    struct Case {
        const char* tag;
        bool changes;
        uint8_t r, g, b, a;
    } cases[] = {
        {"<#FF0000>", true, 0xFF, 0, 0, 0xFF},
        {"<#FF000080>", true, 0xFF, 0, 0, 0x80},
        {"＜＃00FF00＞", true, 0, 0xFF, 0, 0xFF},
        {"<#>", true, 0xFF, 0xFF, 0xFF, 0xFF},
        {"<#FF00000>", false, 0, 0, 0, 0},
        {"<#FF0000000>", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ref_ptr<KestTextSprite> t = Sprite(480, 100);
        // True even for the rows with a wrong digit count: the tag counts as handled although it
        // changes nothing, so the result can't tell whether a colour was set.
        EXPECT_TRUE(t->HandleTag(L(c.tag).c_str()));
        const KestTextAttrib& a = t->GetCurrentAttrib();
        EXPECT_EQ(a.flags, c.changes ? 0x3u : 0u) << c.tag;
        for (const KestFontColor& col : {a.mainColor, a.mainColor2, a.rubyColor, a.rubyColor2}) {
            EXPECT_EQ(col.r, c.r) << c.tag;
            EXPECT_EQ(col.g, c.g) << c.tag;
            EXPECT_EQ(col.b, c.b) << c.tag;
            EXPECT_EQ(col.a, c.a) << c.tag;
        }
    }
}

// The style strings of the game's font sets and the edge cases of the tag reader.
TEST(StyleTags, ParseEdgeCases) {
    // One fault empties the whole list, including the tags read before it: <a>x<b> loses its
    // complete first tag. Blanks, tabs and line feeds between tags are skipped, yet a tab doesn't
    // end a tag's word, as the a\tb row shows. A repeated key keeps one entry with the last value.
    struct Case {
        const char* text;
        const char* expect;  // "word:k=v,k=v;..." or "" for an empty list
    } cases[] = {
        {AVG_STYLE_S3, "font:color=000000FF;edge:color=FFFFFFFF,size=2"},
        {"  <a x=1>\n\t<b>  ", "a:x=1;b:"},
        {"<a flag>", "a:flag=true"},
        {"<a k=\"v w>x\">", "a:k=v w>x"},
        {"<a k='v'>", "a:k=v"},
        {"<a k=\"q\\\"q\">", "a:k=q\"q"},
        {"<a k=b\\ c>", "a:k=b c"},
        {"<a k=1 k=2>", "a:k=2"},
        {"<a\tb k=1>", "a\tb:k=1"},
        {"<a =v>", "a:=v"},
        {"<a>x<b>", ""},
        {"x<a>", ""},
        {"<>", ""},
        {"< >", ""},
        {"<a k=1", ""},
        {"<a k=\"1>", ""},
        {"<a k=\\", ""},
        {"<a", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const KestTag& tag : KestParseStyleTags(c.text)) {
            if (!got.empty()) got += ";";
            got += tag.word + ":";
            bool first = true;
            for (const auto& [k, v] : tag.params) {
                got += (first ? "" : ",") + k + "=" + v;
                first = false;
            }
        }
        EXPECT_EQ(got, c.expect) << c.text;
    }
}

std::string Hex(const KestFontColor& c) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return buf;
}

// In these rows flag 0x1 comes with a font tag, 0x2 with a second fill colour, 0x10 with a shadow
// and 0x1000 with an edge. Without a second colour fill2 repeats the fill. The six digits FF0000
// become r 00, g FF, b 00, a 00 here, whereas the text markup reads them as opaque red. Values
// that aren't numbers fall back: zz to white, x to size 0.
TEST(StyleTags, GameStylesGiveTheirFields) {
    struct Case {
        const char* tags;
        uint32_t flags;
        const char* fill;
        const char* fill2;
        int32_t shadowX, shadowY;
        const char* shadow;
        int32_t edgeSize;
        const char* edge;
        int32_t blurX, blurY;
    } cases[] = {
        {AVG_STYLE_S1,
         0x1011, "FFFFFFFF", "FFFFFFFF", 1, 1, "00000000", 2, "000000BF", 0, 0},
        {AVG_STYLE_S2, 0x11000, "00000000", "00000000", 0, 0,
         "00000000", 2, "000000CF", 15, 4},
        {AVG_STYLE_S3, 0x1001, "000000FF", "000000FF", 0, 0, "00000000", 2,
         "FFFFFFFF", 0, 0},
        {AVG_STYLE_S4, 0x1001, "F2F8F9FF", "F2F8F9FF", 0, 0, "00000000", 1,
         "1D3663FF", 0, 0},
        {AVG_STYLE_S5,
         0x1013, "FFFFFFFF", "A5AAC5FF", 1, 1, "62769B7F", 1, "969BB77F", 0, 0},
        // Defaults: white fill, shadow black at 0x7F; six digits read as 0x00RRGGBB.
        {"<font><shadow dx=1 dy=1>", 0x11, "FFFFFFFF", "FFFFFFFF", 1, 1, "0000007F", 0, "00000000", 0, 0},
        {"<font color=FF0000>", 0x1, "00FF0000", "00FF0000", 0, 0, "00000000", 0, "00000000", 0, 0},
        // Quoted and bare alike; the second font tag decides; unknown words are ignored.
        {"<font color='11223344'><font color=\"55667788\"><glow x=1>", 0x1, "55667788", "55667788", 0, 0,
         "00000000", 0, "00000000", 0, 0},
        {"<font color=zz><edge size=x>", 0x1001, "FFFFFFFF", "FFFFFFFF", 0, 0, "00000000", 0, "0000007F", 0, 0},
    };
    for (const Case& c : cases) {
        const KestFontStyle s = KestStyleFromTags(KestParseStyleTags(c.tags));
        EXPECT_EQ(s.flags, c.flags) << c.tags;
        EXPECT_EQ(Hex(s.fill), c.fill) << c.tags;
        EXPECT_EQ(Hex(s.fill2), c.fill2) << c.tags;
        EXPECT_EQ(s.shadowX, c.shadowX) << c.tags;
        EXPECT_EQ(s.shadowY, c.shadowY) << c.tags;
        EXPECT_EQ(Hex(s.shadow), c.shadow) << c.tags;
        EXPECT_EQ(s.edgeSize, c.edgeSize) << c.tags;
        EXPECT_EQ(Hex(s.edge), c.edge) << c.tags;
        EXPECT_EQ(s.blurX, c.blurX) << c.tags;
        EXPECT_EQ(s.blurY, c.blurY) << c.tags;
    }
}

class StyleRegister : public TextFixture {};

TEST_F(StyleRegister, MalformedStringsRegisterNothing) {
    // The same id serves the failed tries and the valid one at the end, so a failed registration
    // must neither leave an entry nor block the id.
    constexpr GUID kSet = KestMakeGUID("{0BADF00D-0000-0000-0000-0000000000AA}");
    for (const char* bad : {"<font color=FFFFFFFF", "x<font>", "<font><>", ""}) {
        EXPECT_EQ(KestRegisterFontSet(kSet, mainFont.get(), bad), E_FAIL) << bad;
        IKFont* font = nullptr;
        KestFontStyle style;
        EXPECT_EQ(maker->GetFontSet(kSet, &font, &style), E_FAIL) << bad;
    }
    EXPECT_EQ(KestRegisterFontSet(kSet, mainFont.get(), "<font color=FFFFFFFF color2=A5AAC5FF>"), S_OK);
    IKFont* font = nullptr;
    KestFontStyle style;
    ASSERT_EQ(maker->GetFontSet(kSet, &font, &style), S_OK);
    EXPECT_EQ(font, static_cast<IKFont*>(mainFont.get()));
    // GetFontSet hands the font out with a reference that the caller gives back.
    font->Release();
    EXPECT_EQ(style.flags, 0x3u);
}

}  // namespace
