// KestTextSprite: line breaking, placement, growth, the end position and the reveal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/path.h"
#include "text_fixture.h"

using namespace text_test;

namespace {

class TextLayout : public TextFixture {};

TEST_F(TextLayout, BreaksLinesByWidthAndKinsoku) {
    struct Case {
        const char* text;
        int32_t width;
        bool justify;
        const char* lefts;
    } cases[] = {
        {"あいうえお", 480, false, "0,24,48,72,96"},
        // A character that makes the width exactly W starts the next line.
        {"あいうえお", 120, false, "0,24,48,72|0"},
        // "。" may not begin a line: the break goes before the character ahead of it.
        {"あいうえ。お", 120, false, "0,24,48|0,24,48"},
        // An opening bracket never ends a line.
        {"あいう「え", 120, false, "0,24,48|0,24"},
        // Justification: extra 7 over 3 characters moves them by 0, 3 and 5; not the last line.
        {"あいうえお", 79, true, "0,27,53|0,24"},
        // ...nor a line ended by a line feed.
        {"あい\nうえおかき", 79, true, "0,24|0,27,53|0,24"},
        // Lines that could never break end: a run of no-break-before characters wider than
        // the line, a character as wide as the line.
        {"。。。。", 50, false, "0,24|0,24"},
        {"あい", 24, false, "0|0"},
    };
    for (const Case& c : cases) {
        ref_ptr<KestTextSprite> t = Sprite(c.width, 200);
        t->SetJustify(c.justify);
        t->AppendText(L(c.text).c_str(), nullptr);
        EXPECT_EQ(t->Layout(), S_OK);
        EXPECT_EQ(Lefts(*t), c.lefts) << c.text << " in " << c.width;
    }
}

TEST_F(TextLayout, KinsokuTables) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    EXPECT_EQ(L("＜"), "\x81\x83");
    struct Case {
        uint32_t code;
        uint32_t cls;
    } cases[] = {
        {0x815C, 0x1000},  // "―"
        {0x8142, 0x1000},  // "。"
        {0xA1, 0x1000},    // "｡"
        {0x29, 0x1000},    // ")"
        {0x8175, 0x2000},  // "「"
        {0x818F, 0x2000},  // "￥"
        {0xA2, 0x2000},    // "｢"
        {0x5C, 0x2000},    // the ASCII backslash
        {0x22, 0x2000},
        {0x82A0, 0},       // "あ"
    };
    for (const Case& c : cases) EXPECT_EQ(t->GetKinsokuClass(c.code), c.cls) << std::hex << c.code;
    // A character named in two strings keeps the class of the string named first.
    t->SetKinsoku(L("「").c_str(), L("「」").c_str(), L("」").c_str());
    EXPECT_EQ(t->GetKinsokuClass(0x8175), 0x1000u);
    EXPECT_EQ(t->GetKinsokuClass(0x8176), 0x2000u);
    t->SetKinsoku(nullptr, "", L("」").c_str());
    EXPECT_EQ(t->GetKinsokuClass(0x8176), 0x3000u);
    EXPECT_EQ(t->GetKinsokuClass(0x8175), 0u);
}

TEST_F(TextLayout, RubyFlagsPlacementAndStart) {
    ref_ptr<KestTextSprite> t = Sprite(480, 200);
    t->SetCharDelay(50);
    t->AppendText(L("あ").c_str(), nullptr);
    t->AppendText(L("漢字").c_str(), L("かんじ").c_str());
    t->AppendText(L("語").c_str(), L("ご").c_str());
    t->AppendText(L("天地人").c_str(), L("x").c_str());
    ASSERT_EQ(t->Layout(), S_OK);
    const auto& ch = t->GetChars();
    const uint32_t flags[] = {0, 0x2300, 0x1600, 0x30, 0x10, 0x50, 0x3700, 0x70, 0x2300, 0x3200, 0x1600, 0x70};
    ASSERT_EQ(ch.size(), std::size(flags));
    for (size_t i = 0; i < ch.size(); ++i) EXPECT_EQ(ch[i].flags, flags[i]) << i;
    // Base 漢字 at 24..72, ruby 24 wide: origin (72 + 24) / 2 - 12 = 36, baseline on the top.
    EXPECT_EQ(ch[3].left, 36);
    EXPECT_EQ(ch[4].left, 44);
    EXPECT_EQ(ch[5].left, 52);
    EXPECT_EQ(ch[3].top, -8);
    EXPECT_EQ(ch[3].bottom, 2);
    // Starts: あ 0, 漢 60, 字 120; the ruby halfway between its base's first and last: 90.
    EXPECT_EQ(ch[1].start, 60u);
    EXPECT_EQ(ch[2].start, 120u);
    EXPECT_EQ(ch[3].start, 90u);
    EXPECT_EQ(ch[5].start, 90u);
    // A ruby base wider than the line still ends, breaking before the overflowing character.
    ref_ptr<KestTextSprite> narrow = Sprite(50, 200);
    narrow->AppendText(L("漢字語").c_str(), L("かんじご").c_str());
    ASSERT_EQ(narrow->Layout(), S_OK);
    EXPECT_EQ(Lefts(*narrow), "0,24|0");
}

TEST_F(TextLayout, FixedPitchAndItsSwitchOffUnderAColour) {
    KestFontSetPair pitched;
    pitched.Set(FONTSET_DefaultText, FONTSET_DefaultRuby, 30, 10);
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    t->SetFont(pitched);
    t->AppendText(L("あa").c_str(), nullptr);
    t->SetColor(0xFF0000FF);
    t->AppendText(L("いb").c_str(), nullptr);
    ASSERT_EQ(t->Layout(), S_OK);
    const auto& ch = t->GetChars();
    // Advance 30 (centring (24 - 30) / 2 = -3), then 15 for the single byte (centring -1).
    EXPECT_EQ(ch[0].metrics.advance, 30);
    EXPECT_EQ(ch[0].centring, -3);
    EXPECT_EQ(ch[1].metrics.advance, 15);
    EXPECT_EQ(ch[1].centring, -1);
    EXPECT_EQ(Lefts(*t), "3,31,45,69");
}

TEST_F(TextLayout, GrowthOverflowAndEndPosition) {
    struct Case {
        const char* text;
        int32_t w, h;
        bool autoW, autoH;
        int32_t margin;
        int32_t endX, endY, sizeW, sizeH;
        bool overflow;
    } cases[] = {
        {"あい", 480, 100, false, false, 0, 48, 0, 480, 100, false},
        // Another character of the last one's width would not fit: next line (bottom + spacing).
        {"あい", 60, 100, false, false, 0, 0, 34, 60, 100, false},
        // Text ending in a line feed: (left margin, 0).
        {"あい\n", 480, 100, false, false, 5, 5, 0, 480, 100, false},
        // Auto width: lines break only at line feeds; the sprite widens to the longest line.
        {"あいう\nあ", 0, 100, true, false, 5, 29, 39, 82, 100, false},
        // Overflow: the second line ends at 34 + 24 = 58 below a height of 30.
        {"あいう\nあ", 100, 30, false, false, 0, 24, 34, 100, 30, true},
        // Auto height grows to it and still reports the overflow.
        {"あいう\nあ", 100, 30, false, true, 0, 24, 34, 100, 58, true},
    };
    for (const Case& c : cases) {
        ref_ptr<KestTextSprite> t = Sprite(c.w, c.h);
        t->SetMargins(c.margin, c.margin, c.margin, c.margin);
        t->SetAutoSize(c.autoW, c.autoH);
        t->AppendText(L(c.text).c_str(), nullptr);
        ASSERT_EQ(t->Layout(), S_OK) << c.text;
        EXPECT_EQ(t->GetEndPosition()[0], c.endX) << c.text;
        EXPECT_EQ(t->GetEndPosition()[1], c.endY) << c.text;
        EXPECT_EQ(t->GetSize()[0], c.sizeW) << c.text;
        EXPECT_EQ(t->GetSize()[1], c.sizeH) << c.text;
        EXPECT_EQ(t->IsOverflowing(), c.overflow) << c.text;
    }
}

TEST_F(TextLayout, MissingWidthWarnsOncePerLayout) {
    ref_ptr<KestTextSprite> t = Sprite(0, 100);
    t->AppendText(L("あ").c_str(), nullptr);
    EXPECT_EQ(t->Layout(), E_FAIL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{L("テキストスプライトの幅が設定されていません")});
    t->SetSize(10, 100);
    t->SetSize(0, 100);
    t->UpdateReveal();
    t->UpdateReveal();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(t->GetChars()[0].placed);
}

TEST_F(TextLayout, RevealDelayAndFade) {
    struct Case {
        uint32_t delay, fade;
        int32_t at;
        // visibility and alpha of the three characters
        bool visible[3];
        int alpha[3];
        bool complete;
    } cases[] = {
        {0, 0, 0, {true, true, true}, {255, 255, 255}, true},
        {50, 0, 0, {true, false, false}, {255, 0, 0}, false},
        {50, 0, 60, {true, true, false}, {255, 255, 0}, false},
        {50, 0, 120, {true, true, true}, {255, 255, 255}, true},
        // All together with delay 0: (t - start) x 255 / 250.
        {0, 250, 100, {true, true, true}, {102, 102, 102}, false},
        {0, 250, 250, {true, true, true}, {255, 255, 255}, true},
        // Delay 50 and fade 250: the second starts at 60.
        {50, 250, 160, {true, true, true}, {163, 102, 40}, false},
    };
    for (const Case& c : cases) {
        // The sprite's clock starts at 0, which the reveal reads as "not running": the reveal
        // starts a second later.
        counter->time = 0;
        ref_ptr<KestTextSprite> t = Sprite(480, 100);
        t->SetCharDelay(c.delay);
        t->SetCharFade(nullptr, c.fade);
        t->AppendText(L("あいう").c_str(), nullptr);
        counter->time = 1000;
        t->UpdateReveal();
        counter->time = 1000 + c.at;
        t->UpdateReveal();
        for (int i = 0; i < 3; ++i) {
            KestTextSpriteContainer* k = t->GetChars()[size_t(i)].container.get();
            EXPECT_EQ(k->IsVisible(), c.visible[i]) << c.delay << "/" << c.fade << "@" << c.at << " #" << i;
            if (c.visible[i]) {
                EXPECT_EQ(k->GetFadeAlpha(), c.alpha[i]) << c.delay << "/" << c.fade << "@" << c.at;
            }
        }
        EXPECT_EQ(t->IsRevealComplete(), c.complete) << c.delay << "/" << c.fade << "@" << c.at;
    }
}

// Frame after frame, every character follows its own start time: also a ruby over four base
// characters, which starts halfway between the first and the last base and so before the
// third and fourth base, though it comes after them in the list.
TEST_F(TextLayout, AStepwiseRevealFollowsEachCharactersStartTime) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    t->SetCharDelay(50);
    t->SetCharFade(nullptr, 100);
    t->AddText(L("あ<春夏秋冬=しき>いう").c_str());
    counter->time = 1000;
    t->UpdateReveal();
    std::vector<uint32_t> starts;
    for (const KestTextCharRecord& r : t->GetChars()) starts.push_back(r.start);
    ASSERT_EQ(starts.size(), 9u);
    EXPECT_LT(starts[5], starts[3]);  // the ruby before the third base
    for (uint32_t at = 0; at <= 700; at += 7) {
        counter->time = 1000 + at;
        t->UpdateReveal();
        for (size_t i = 0; i < starts.size(); ++i) {
            KestTextSpriteContainer* k = t->GetChars()[i].container.get();
            const bool visible = at >= starts[i];
            EXPECT_EQ(k->IsVisible(), visible) << "@" << at << " #" << i;
            const int alpha = at >= starts[i] + 100 ? 255 : int(((at - starts[i]) * 255u / 100u) & 0xFF);
            if (visible) EXPECT_EQ(k->GetFadeAlpha(), alpha) << "@" << at << " #" << i;
        }
    }
    EXPECT_TRUE(t->IsRevealComplete());
}

TEST_F(TextLayout, LayoutDuringARevealMovesTheRestEarlier) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    t->SetCharDelay(50);
    t->AppendText(L("あいう").c_str(), nullptr);
    counter->time = 1000;
    t->UpdateReveal();
    counter->time = 1060;
    t->UpdateReveal();  // あ and い shown
    t->AppendText(L("え").c_str(), nullptr);
    t->UpdateReveal();
    EXPECT_EQ(t->GetChars()[2].start, 0u);
    EXPECT_EQ(t->GetChars()[3].start, 60u);
    t->RevealAll();
    EXPECT_TRUE(t->IsRevealComplete());
}

TEST_F(TextLayout, ClearReturnsToTheDefaultStyle) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    t->SetCharDelay(20);
    t->StoreDefaultStyle();
    t->AddText(L("<#FF0000>あ").c_str());
    ref_ptr<KestTextSpriteContainer> old = t->GetChars()[0].container;
    EXPECT_TRUE(old->HasParent());
    t->Clear();
    EXPECT_FALSE(old->HasParent());
    EXPECT_TRUE(t->GetChars().empty());
    EXPECT_TRUE(t->GetCurrentAttrib() == t->GetDefaultAttrib());
    EXPECT_EQ(t->GetCurrentAttrib().flags, 0u);
    EXPECT_EQ(t->GetCurrentAttrib().delay, 20u);
    t->AppendText(L("い").c_str(), nullptr);
    EXPECT_EQ(t->GetChars()[0].attrib->flags, 0u);
}

// A text far longer than any page, outside a rooted tree (as the script check measures it):
// every character gets its container under the sprite, and a clear takes them all out.
TEST_F(TextLayout, ALongTextIsBuiltAndClearedWhole) {
    constexpr size_t kChars = 60000;
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    std::string text;
    for (size_t i = 0; i < kChars; ++i) text += "\x82\xA0";  // "あ"
    t->AppendText(text.c_str(), nullptr);
    ASSERT_EQ(t->GetChars().size(), kChars);
    std::vector<ref_ptr<KestTextSpriteContainer>> kept;
    for (const size_t i : {size_t{0}, kChars / 2, kChars - 1}) kept.push_back(t->GetChars()[i].container);
    for (const auto& c : kept) {
        ASSERT_NE(c->GetParent(), nullptr);
        EXPECT_EQ(c->GetParent()->GetParent(), t.get());
    }
    t->Layout();
    EXPECT_TRUE(t->IsOverflowing());
    t->Clear();
    EXPECT_TRUE(t->GetChars().empty());
    for (const auto& c : kept) EXPECT_FALSE(c->HasParent());
    t->AppendText(L("い").c_str(), nullptr);
    t->Layout();
    EXPECT_FALSE(t->IsOverflowing());
    EXPECT_EQ(Lefts(*t), "0");
}

TEST_F(TextLayout, RenderToBgRealisesAndReleases) {
    ref_ptr<KestTextSprite> t = Sprite(100, 40);
    t->SetMargins(4, 4, 0, 0);
    t->AppendText(L("あ").c_str(), nullptr);
    IKBg* raw = nullptr;
    ASSERT_EQ(t->RenderToBg(&raw), S_OK);
    ref_ptr<IKBg> bg;
    bg.attach(raw);
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(bg->GetRowTable()[10][10] >> 24, 0xFFu);
    EXPECT_EQ(bg->GetRowTable()[2][2], 0u);
    EXPECT_EQ(bg->GetRowTable()[10][60], 0u);
    EXPECT_EQ(t->GetChars()[0].container->GetGlyphSprite(), nullptr);
}

TEST_F(TextLayout, RenderTextBgGrowsToTheTextAndItsMargin) {
    ref_ptr<IKBg> bg = KestRenderTextBg(L("あい\nう").c_str(), 2, FONTSET_DefaultText, FONTSET_DefaultRuby);
    ASSERT_TRUE(bg.get() != nullptr);
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    EXPECT_EQ(w, 2 + 48 + 2);
    EXPECT_EQ(h, 2 + 24 + 10 + 24 + 2);
    EXPECT_EQ(bg->GetRowTable()[40][4] >> 24, 0xFFu);  // "う" on the second line
    EXPECT_EQ(bg->GetRowTable()[40][40], 0u);
}

TEST_F(TextLayout, MissingGlyphDrawsTheDefaultCharacterAndLogsOnce) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kest_text_missing_glyph";
    std::filesystem::create_directories(dir);
    kp::SetGameDir(dir.string().c_str());
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    const std::string missing = "\xE0\x40";  // no picture bound in the main font
    t->AppendText(missing.c_str(), nullptr);
    t->AppendText(missing.c_str(), nullptr);
    EXPECT_EQ(t->GetChars()[0].metrics.advance, 24);  // the font's "・"
    KestFontSetPair bare;
    bare.Set(kBareSet, kBareSet, 0, 10);
    t->SetFont(bare);
    t->AppendText("A", nullptr);
    EXPECT_EQ(t->GetChars()[2].metrics.advance, 0);
    t->GetChars()[2].container->Realize();
    EXPECT_NE(t->GetChars()[2].container->GetGlyphSprite(), nullptr);
    EXPECT_EQ(t->GetChars()[2].container->GetGlyphBg(), nullptr);
    KestSystemLog().Close();
    std::ifstream log(dir / "log_system.txt");
    std::stringstream text;
    text << log.rdbuf();
    const std::string s = text.str();
    size_t lines = 0;
    for (size_t p = s.find("0xE040"); p != std::string::npos; p = s.find("0xE040", p + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << s;
    EXPECT_NE(s.find("0x0041"), std::string::npos) << s;
    kp::SetGameDir("");
    std::filesystem::remove_all(dir);
}

TEST_F(TextLayout, UnknownFontSetIsFatal) {
    struct Case {
        bool colour;
        const char* ruby;
        const char* message;
    } cases[] = {
        {false, nullptr, "KestTextSprite::RealizeBg 定義されていないフォントセットです(0)"},
        {true, nullptr, "KestTextSprite::RealizeBg 定義されていないフォントセットです(1)"},
        {true, "る", "KestTextSprite::RealizeBg 定義されていないフォントセットです(2)"},
    };
    for (const Case& c : cases) {
        ref_ptr<KestTextSprite> t = Sprite(480, 100);
        KestFontSetPair pair;
        pair.Set(c.ruby ? FONTSET_DefaultText : kUnknownSet, kUnknownSet, 0, 10);
        t->SetFont(pair);
        if (c.colour) t->SetColor(0xFFFFFFFF);
        EXPECT_THROW(t->AppendText(L("あ").c_str(), c.ruby ? L(c.ruby).c_str() : nullptr), FatalEnd);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], L(c.message));
    }
}

}  // namespace
