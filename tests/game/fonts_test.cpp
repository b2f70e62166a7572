// The game's fonts on the game set-up: every font set of the text-window styles and of the
// single table resolves to its font and style, the glyph pictures are drawn for their codes,
// and two styles that share S1 and their fonts render alike. The demo folder of these tests
// has no ".ft" files, so every registration here also completes without "name.ft".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/report.h"
#include "render/bg.h"
#include "sprite/style_tags.h"
#include "sprite/text_sprite.h"
#include "tests/game/window_fixture.h"
#include "tests/sprite/text_fixture.h"
#include "tools/common/demo_marks.h"
#include "tools/common/demo_textwin.h"

namespace {

using game_test::GameWindowTest;

// The pixels of the picture a font draws for a code (none without one).
std::vector<uint32_t> DrawnFor(IKFont* font, uint16_t code) {
    IKBg* raw = nullptr;
    KestGlyphMetrics metrics;
    if (font == nullptr || FAILED(font->GetGlyphPicture(code, &raw, &metrics)) || raw == nullptr) return {};
    ref_ptr<IKBg> picture;
    picture.attach(raw);
    int32_t w = 0, h = 0;
    picture->QuerySize(&w, &h);
    if (picture->GetRowTable() == nullptr) return {};
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < h; ++y) pixels.insert(pixels.end(), picture->GetRowTable()[y], picture->GetRowTable()[y] + w);
    return pixels;
}

// The demo's mark of that name, at its size.
std::vector<uint32_t> Expected(const char* name) {
    std::vector<uint32_t> pixels;
    for (const KestDemoGlyphPicture& g : kDemoGlyphPictures) {
        if (std::string(g.name) != name) continue;
        const KestDemoPicture mark = KestDemoMarkPicture(g.name, g.size);
        for (int32_t y = 0; y < g.size; ++y) {
            for (int32_t x = 0; x < g.size; ++x) pixels.push_back(mark.At(x, y));
        }
    }
    return pixels;
}

bool SameStyle(const KestFontStyle& a, const KestFontStyle& b) {
    return a.flags == b.flags && a.edgeSize == b.edgeSize && a.blurX == b.blurX && a.blurY == b.blurY &&
           a.fill.a == b.fill.a && a.fill.r == b.fill.r && a.edge.a == b.edge.a && a.shadowX == b.shadowX;
}

TEST_F(GameWindowTest, FontSetsResolveAndGlyphPicturesDraw) {
    // Every font set: its font (the same object for one font) and its style.
    std::map<AvgFont, IKFont*> fonts;
    int32_t n = 0;
    auto check = [&](const GUID& id, AvgFont font, const char* tags) {
        IKFont* raw = nullptr;
        KestFontStyle style;
        ++n;
        ASSERT_EQ(maker->GetFontSet(id, &raw, &style), S_OK) << "font set " << n;
        ref_ptr<IKFont> held;
        held.attach(raw);
        EXPECT_TRUE(SameStyle(style, KestStyleFromTags(KestParseStyleTags(tags)))) << "font set " << n;
        auto [at, added] = fonts.emplace(font, raw);
        EXPECT_EQ(at->second, raw) << "font " << font;
    };
    for (const KestTextWindowFontSets& s : FONTSET_TextWindowStyles) {
        check(s.text, AVG_FONT_TEXT, AVG_STYLE_S1);
        check(s.name, AVG_FONT_TEXT, AVG_STYLE_S1);
        check(s.ruby, AVG_FONT_F10, AVG_STYLE_S1);
    }
    for (const AvgFontSetEntry& e : AVG_SINGLE_FONT_SETS) check(e.id, e.font, e.tags);
    ASSERT_EQ(fonts.size(), static_cast<size_t>(AVG_FONT_COUNT));
    for (const auto& [a, fa] : fonts) {
        for (const auto& [b, fb] : fonts) EXPECT_TRUE(a == b || fa != fb) << a << " " << b;
        if (a <= AVG_FONT_F18) {
            EXPECT_TRUE(fa->IsSystemFont()) << a;
        }
    }

    // The glyph pictures, each of its font's size.
    const struct {
        IKFont* font;
        uint16_t code;
        const char* picture;
    } glyphs[] = {
        {fonts[AVG_FONT_TEXT], 0x81A5, "heart24.pgx"},  {fonts[AVG_FONT_F12], 0x81A5, "heart12.pgx"},
        {fonts[AVG_FONT_F16], 0x81A5, "heart16.pgx"},   {fonts[AVG_FONT_NAME], 0x81A5, "heart20.pgx"},
        {fonts[AVG_FONT_F10], 0x819C, "dot.pgx"},       {fonts[AVG_FONT_TEXT], 0x9880, "odoroki.pgx"},
        {fonts[AVG_FONT_TEXT], 0x9881, "ikari.pgx"},    {fonts[AVG_FONT_TEXT], 0x9882, "ase.pgx"},
        {fonts[AVG_FONT_TEXT], 0x9883, "naki.pgx"},     {fonts[AVG_FONT_TEXT], 0x9884, "tere.pgx"},
        {fonts[AVG_FONT_TEXT], 0x9885, "warai.pgx"},    {fonts[AVG_FONT_TEXT], 0x9886, "utsumuki.pgx"},
        {fonts[AVG_FONT_TEXT], 0x9887, "dash.pgx"},     {FontOf(FONTSET_DefaultText), 0x81A5, "heart16.pgx"},
    };
    for (const auto& g : glyphs) {
        const std::vector<uint32_t> want = Expected(g.picture);
        EXPECT_FALSE(want.empty()) << g.picture;
        EXPECT_EQ(DrawnFor(g.font, g.code), want) << g.picture;
    }

    // Styles 0 and 9 share S1 and their fonts: the same text renders the same pixels.
    text_test::BindAll(fonts[AVG_FONT_TEXT], 24, 12, 24, 20);
    text_test::BindAll(fonts[AVG_FONT_F10], 10, 5, 10, 8);
    const std::string text = kp::Lit("<漢字=かんじ>の見本▼");
    ref_ptr<IKBg> a = KestRenderTextBg(text.c_str(), 4, FONTSET_TextWindowStyles[0].text, FONTSET_TextWindowStyles[0].ruby);
    ref_ptr<IKBg> b = KestRenderTextBg(text.c_str(), 4, FONTSET_TextWindowStyles[9].text, FONTSET_TextWindowStyles[9].ruby);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    int32_t aw = 0, ah = 0, bw = 0, bh = 0;
    a->QuerySize(&aw, &ah);
    b->QuerySize(&bw, &bh);
    ASSERT_EQ(aw, bw);
    ASSERT_EQ(ah, bh);
    ASSERT_GT(aw, 100);
    bool same = true;
    for (int32_t y = 0; y < ah; ++y) {
        for (int32_t x = 0; x < aw; ++x) same = same && a->GetRowTable()[y][x] == b->GetRowTable()[y][x];
    }
    EXPECT_TRUE(same);
}

}  // namespace

namespace {

// A glyph font file that is missing or damaged leaves its texts undrawn: the set-up goes on and
// names the file and the cause in the system log.
TEST_F(GameWindowTest, GlyphFontsThatDoNotLoadAreNamedInTheLog) {
    kest_test::WriteFile(game_test::GameDir(dir) / "data/pic/font/text.ft", "cut");
    KestSystemLog().Close();
    std::filesystem::remove(game_test::GameDir(dir) / "log_system.txt");
    game->App()->SetupFonts();
    KestSystemLog().Close();
    EXPECT_EQ(kest_test::ReadFile(game_test::GameDir(dir) / "log_system.txt"),
              "glyph font \"pic/font/name.ft\" not found: its texts are not drawn\n"
              "glyph font \"pic/font/text.ft\" cannot be read (short header): its texts are not drawn\n");
    EXPECT_NE(FontOf(FONTSET_TextWindowStyles[0].text), nullptr) << "the font sets are registered all the same";
}

}  // namespace
