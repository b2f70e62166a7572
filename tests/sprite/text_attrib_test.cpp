// Text attributes, their sharing between appends, and the character containers.
#include <gtest/gtest.h>

#include "core/guids.h"
#include "sprite/font_maker.h"
#include "sprite/style_tags.h"
#include "text_fixture.h"

using namespace text_test;

namespace {

// Must differ from the fixture's kUnknownSet and kBareSet, which end in 1 and 2. The font maker
// knows it once the container test below registers it.
constexpr GUID kEdgeSet = KestMakeGUID("{0BADF00D-0000-0000-0000-000000000003}");

// Overrides nothing. The tests need a real, reference-counted effect object, so that an attribute
// can hold a non-null effect pointer.
class Effector : public KestUnknown<KestTextSpriteEffector> {};

class TextAttrib : public TextFixture {};

// A plain TEST without the fixture: the defaults and the comparison need no interface manager or
// font maker.
TEST(FontSetPair, DefaultsAndEquality) {
    KestFontSetPair a;
    EXPECT_TRUE(a.fontSet == KestGUID(FONTSET_DefaultText));
    EXPECT_TRUE(a.rubyFontSet == KestGUID(FONTSET_DefaultRuby));
    EXPECT_EQ(a.pitch, 0);
    EXPECT_EQ(a.lineSpacing, 10);
    EXPECT_EQ(a.faceName, kp::Lit("ＭＳ Ｐ明朝"));
    KestFontSetPair b;
    b.faceName = "other";  // face names take no part
    EXPECT_TRUE(a == b);
    // Both font sets and the pitch are passed at their default values, so the line spacing of 12
    // against 10 is what makes the pairs unequal.
    b.Set(FONTSET_DefaultText, FONTSET_DefaultRuby, 0, 12);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(b.rubyFaceName, kp::Lit("ＭＳ Ｐ明朝"));
}

// Each case changes a default attribute through its function and compares it with an untouched
// one. The effect pointer is handed in as a parameter because lambdas without captures are needed
// to convert to the plain function pointer in Case.
TEST(TextAttribEquality, WhatTakesPart) {
    ref_ptr<KestTextSpriteEffector> effect(new Effector());
    struct Case {
        const char* what;
        void (*change)(KestTextAttrib&, KestTextSpriteEffector*);
        bool equal;
    } cases[] = {
        {"nothing", [](KestTextAttrib&, KestTextSpriteEffector*) {}, true},
        {"flags", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.flags = 1; }, false},
        {"pitch", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.main.pitch = 4; }, false},
        {"spacing", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.main.lineSpacing = 4; }, false},
        {"font set", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.main.fontSet = kUnknownSet; }, false},
        {"ruby set", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.main.rubyFontSet = kUnknownSet; }, false},
        {"effect", [](KestTextAttrib& a, KestTextSpriteEffector* e) { a.effect = ref_ptr<KestTextSpriteEffector>(e); },
         false},
        {"delay", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.delay = 1; }, false},
        {"fade", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.fade = 1; }, false},
        {"face name", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.main.faceName = "x"; }, true},
        {"second layer", [](KestTextAttrib& a, KestTextSpriteEffector*) {
             // Two members change here, so the case covers both the presence of a layer and its
             // contents.
             a.hasLayer = true;
             a.layer.pitch = 9;
         }, true},
        {"colour without its bit", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.mainColor.r = 9; }, true},
        {"ruby colour without its bit", [](KestTextAttrib& a, KestTextSpriteEffector*) { a.rubyColor2.g = 9; },
         true},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so one change cannot leak into the next comparison.
        KestTextAttrib a, b;
        c.change(b, effect.get());
        EXPECT_EQ(a == b, c.equal) << c.what;
        KestTextAttrib copy(b);
        EXPECT_TRUE(copy == b) << c.what;
    }
    // Under their bits the colours take part.
    KestTextAttrib a, b;
    // Set on both sides, otherwise the flags themselves would already make the two unequal.
    a.flags = b.flags = KEST_TEXTATTR_MAIN_COLOR;
    b.rubyColor.r = 1;
    EXPECT_TRUE(a == b);
    // The second main colour comes under the same bit as the first.
    b.mainColor2.b = 1;
    EXPECT_FALSE(a == b);
    // Assigning replaces the main colour bit, so the mainColor2 difference from above no longer
    // counts and the rubyColor.r of 1 against 0 decides.
    a.flags = b.flags = KEST_TEXTATTR_RUBY_COLOR;
    EXPECT_FALSE(a == b);  // rubyColor differs
}

TEST_F(TextAttrib, AppendsShareAnAttributeUntilSomethingThatCountsChanges) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    KestFontSetPair first, second;
    first.Set(FONTSET_DefaultRuby, FONTSET_DefaultRuby, 0, 10);
    second.Set(FONTSET_DefaultText, FONTSET_DefaultText, 0, 10);
    KestFontSetPair spaced;
    spaced.Set(FONTSET_DefaultText, FONTSET_DefaultRuby, 0, 12);
    t->SetFont(spaced);  // differs from the default, so the first append makes a new object
    t->SetLayerFont(first);
    t->AppendText(L("あ").c_str(), nullptr);
    t->SetLayerFont(second);
    t->AppendText(L("い").c_str(), nullptr);
    const auto& ch = t->GetChars();
    // Compares the pointers, not the values: both records hold the same object, although the layer
    // font changed between the two appends.
    EXPECT_EQ(ch[0].attrib.get(), ch[1].attrib.get());
    EXPECT_TRUE(ch[1].attrib->layer.fontSet == KestGUID(FONTSET_DefaultRuby));  // the first call's layer
    t->SetCharDelay(5);
    t->AppendText(L("う").c_str(), nullptr);
    // The delay counts in the comparison, so this append gets its own object. Writing 5 into the
    // shared one would have changed the delay of the first two characters too.
    EXPECT_NE(ch[2].attrib.get(), ch[1].attrib.get());
    EXPECT_EQ(ch[0].attrib->delay, 0u);
}

TEST_F(TextAttrib, ColourTagCoversRuby) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    // Gives one base character and two ruby characters, and the loop checks them all. The tag has
    // six digits and no alpha, yet the colour must come out opaque.
    t->AddText(L("<#FF0000><漢=かん>").c_str());
    for (const auto& c : t->GetChars()) {
        EXPECT_EQ(c.attrib->flags, 0x3u);
        EXPECT_EQ(c.attrib->rubyColor.r, 0xFF);
        EXPECT_EQ(c.attrib->rubyColor.a, 0xFF);
        EXPECT_EQ(c.attrib->mainColor2.g, 0);
    }
}

TEST_F(TextAttrib, ContainerRealisesOnItsFirstFrame) {
    const KestFontStyle edgeStyle = KestStyleFromTags(KestParseStyleTags("<font><edge size=2>"));
    // The same pictures as the default text font, under another identifier and with an edge style,
    // so the edge is what moves the glyph's origin inside its picture.
    maker->RegisterFontSet(kEdgeSet, mainFont.get(), &edgeStyle);
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    KestFontSetPair edge, layer;
    edge.Set(kEdgeSet, FONTSET_DefaultRuby, 0, 10);
    layer.Set(FONTSET_DefaultText, FONTSET_DefaultRuby, 0, 10);
    t->SetFont(edge);
    t->SetLayerFont(layer);
    t->SetMargins(10, 6, 0, 0);
    t->AppendText(L("あ").c_str(), nullptr);
    // Lays the text out, which gives the character its place before the container's first frame.
    t->UpdateReveal();
    KestTextSpriteContainer* c = t->GetChars()[0].container.get();
    EXPECT_EQ(c->GetGlyphSprite(), nullptr);  // appending only measures
    c->OnFrame();
    ASSERT_NE(c->GetGlyphSprite(), nullptr);
    ASSERT_NE(c->GetLayerSprite(), nullptr);
    // The layer's order lies between the container's and the glyph's.
    EXPECT_EQ(c->GetGlyphSprite()->GetOrder(), c->GetOrder() + 2);
    EXPECT_EQ(c->GetLayerSprite()->GetOrder(), c->GetOrder() + 1);
    // Beside the container, in its group under the text sprite.
    EXPECT_EQ(c->GetGlyphSprite()->GetParent(), c->GetParent());
    ASSERT_NE(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent()->GetParent(), t.get());
    RECT rect{};
    // 0x82A0 is the CP932 code of "あ". Only the rectangle is wanted, so the other outputs are
    // null.
    maker->GetFont(0x82A0, kEdgeSet, nullptr, &rect, nullptr);
    EXPECT_GT(rect.left, 0);
    // The edge makes the picture start left of and above the character's origin. Taking that
    // offset as the centre lets the position stay at the plain margins, 10 and 6.
    EXPECT_EQ(c->GetGlyphSprite()->GetCenter()[0], float(rect.left));
    EXPECT_EQ(c->GetGlyphSprite()->GetCenter()[1], float(rect.top));
    EXPECT_EQ(c->GetGlyphSprite()->GetPosition()[0], 10.0f);
    EXPECT_EQ(c->GetGlyphSprite()->GetPosition()[1], 6.0f);
    EXPECT_EQ(c->GetLayerSprite()->GetPosition()[0], 10.0f);
    EXPECT_EQ(c->GetGlyphSprite()->GetAlpha(), 255);
    // Binding another record releases the sprites; the next frame makes them again.
    ref_ptr<KestSpriteBg> old(c->GetGlyphSprite());
    // This is the record that holds the container itself, so binding releases the sprites even
    // then. The cast is needed because GetChars gives const access; the reference in old keeps the
    // sprite alive for the parent check.
    c->SetGlyph(&const_cast<KestTextCharRecord&>(t->GetChars()[0]));
    EXPECT_EQ(c->GetGlyphSprite(), nullptr);
    EXPECT_FALSE(old->HasParent());
}

TEST_F(TextAttrib, EffectObjectStopsTheContainerMovingItsGlyphs) {
    ref_ptr<KestTextSpriteEffector> effect(new Effector());
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    t->SetMargins(10, 6, 0, 0);
    // A fade time of 0, so the effect object alone makes the difference.
    t->SetCharFade(effect.get(), 0);
    t->AppendText(L("あ").c_str(), nullptr);
    t->UpdateReveal();
    KestTextSpriteContainer* c = t->GetChars()[0].container.get();
    c->OnFrame();
    ASSERT_NE(c->GetGlyphSprite(), nullptr);
    // Without an effect the left margin would put the glyph at 10, as in the test above.
    EXPECT_EQ(c->GetGlyphSprite()->GetPosition()[0], 0.0f);
}

TEST_F(TextAttrib, ColourOverrideRendersUncachedWithFillBits) {
    ref_ptr<KestTextSprite> t = Sprite(480, 100);
    // The argument has red in its top byte and alpha in its lowest, while the picture's pixels
    // have alpha on top: 0xFF0000FF becomes 0xFFFF0000.
    t->SetColor(0xFF0000FF);  // R FF, G 00, B 00, A FF
    t->AppendText(L("あ").c_str(), nullptr);
    KestTextSpriteContainer* c = t->GetChars()[0].container.get();
    c->OnFrame();
    ASSERT_NE(c->GetGlyphBg(), nullptr);
    EXPECT_EQ(c->GetGlyphBg()->GetRowTable()[10][10], 0xFFFF0000u);
    // The same character without the override comes from the cache, white.
    ref_ptr<KestTextSprite> plain = Sprite(480, 100);
    // Appended after the red one on purpose: had the coloured picture entered the cache, this
    // sprite would show red as well.
    plain->AppendText(L("あ").c_str(), nullptr);
    plain->GetChars()[0].container->OnFrame();
    EXPECT_EQ(plain->GetChars()[0].container->GetGlyphBg()->GetRowTable()[10][10], 0xFFFFFFFFu);
}

}  // namespace
