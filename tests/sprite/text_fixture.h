// Shared by the text tests: an interface manager with a real font maker published under both
// instance identifiers, a counter the test moves, and fonts made of bound pictures with chosen
// metrics, so layouts are exact and independent of the system's glyph outlines.
//
// Main font (default text font set): double-byte characters advance 24, single bytes 12; all
// 24 high with ascent 20. Ruby font (default ruby font set): advance 8, height 10, ascent 8.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/interface_mng_impl.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "sprite/text_sprite.h"
#include "tools/common/manual_counter.h"

void KestSetInterfaceMng(IKInterfaceMng* mng);  // core/interface_mng.cpp

namespace text_test {

// CP932 bytes of a UTF-8 literal.
inline std::string L(const char* utf8) { return kp::Lit(utf8); }

// A counter whose time the test sets.
using ManualCounter = KestManualCounter;

struct FatalEnd {
    int32_t code;
};

constexpr GUID kUnknownSet = KestMakeGUID("{0BADF00D-0000-0000-0000-000000000001}");
constexpr GUID kBareSet = KestMakeGUID("{0BADF00D-0000-0000-0000-000000000002}");  // a font with no glyph

// An opaque white picture of w x h.
inline ref_ptr<IKBg> WhiteBg(int32_t w, int32_t h) {
    ref_ptr<IKBg> bg = KestCreateBg();
    bg->Create(w, h, true, false);
    bg->Fill(0xFFFFFFFF, nullptr);
    return bg;
}

// Binds one picture to every code of the single-byte range and of the lead bytes 0x81-0x9F
// (the full-width marks, kana and the first kanji levels; the face-mark codes included).
inline void BindAll(IKFont* font, int32_t wide, int32_t narrow, int32_t height, int32_t ascent) {
    ref_ptr<IKBg> w = WhiteBg(wide, height);
    ref_ptr<IKBg> n = WhiteBg(narrow, height);
    const KestGlyphMetrics wm{int16_t(wide), int16_t(height), int16_t(ascent), 0, int16_t(wide)};
    const KestGlyphMetrics nm{int16_t(narrow), int16_t(height), int16_t(ascent), 0, int16_t(narrow)};
    for (uint32_t c = 0x20; c < 0x100; ++c) {
        if (!kp::IsSjisLead(static_cast<unsigned char>(c))) font->SetCharPicture(uint16_t(c), n.get(), &nm);
    }
    for (uint32_t lead = 0x81; lead <= 0x9F; ++lead) {
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) font->SetCharPicture(uint16_t(lead << 8 | trail), w.get(), &wm);
    }
}

class TextFixture : public ::testing::Test {
protected:
    ref_ptr<ManualCounter> counter;
    ref_ptr<KestFontMaker> maker;
    ref_ptr<KestFont> mainFont;
    ref_ptr<KestFont> rubyFont;
    kp::FatalExitHook previousHook;

    void SetUp() override {
        KestReleaseInterfaceMng();
        auto* mng = new KestInterfaceMngClass();
        mng->AddRef();
        KestSetInterfaceMng(mng);
        ASSERT_EQ(mng->Initialize(), S_OK);
        KestBuildBlendTables();
        counter = ref_ptr<ManualCounter>(new ManualCounter());
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
        maker = ref_ptr<KestFontMaker>(new KestFontMaker());
        KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
        KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
        mainFont = ref_ptr<KestFont>(new KestFont());
        rubyFont = ref_ptr<KestFont>(new KestFont());
        BindAll(mainFont.get(), 24, 12, 24, 20);
        BindAll(rubyFont.get(), 8, 8, 10, 8);
        KestFontStyle plain;  // a white fill
        plain.flags = KEST_FONTSTYLE_FILL;
        plain.fill = KestFontColor{255, 255, 255, 255};
        maker->RegisterFontSet(FONTSET_DefaultText, mainFont.get(), &plain);
        maker->RegisterFontSet(FONTSET_DefaultRuby, rubyFont.get(), &plain);
        ref_ptr<KestFont> bare(new KestFont());
        maker->RegisterFontSet(kBareSet, bare.get(), &plain);
        kp::headless::ClearMessageBoxes();
        previousHook = kp::SetFatalExitHook([](int32_t code) { throw FatalEnd{code}; });
    }
    void TearDown() override {
        kp::SetFatalExitHook(previousHook);
        mainFont = nullptr;
        rubyFont = nullptr;
        maker = nullptr;
        counter = nullptr;
        KestReleaseInterfaceMng();
    }

    ref_ptr<KestTextSprite> Sprite(int32_t w, int32_t h) {
        ref_ptr<KestTextSprite> t(new KestTextSprite());
        t->SetSize(w, h);
        return t;
    }
    // The texts of the message boxes shown since the last call, in order.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : kp::headless::MessageBoxes()) out.push_back(b.text);
        kp::headless::ClearMessageBoxes();
        return out;
    }
    // The base characters' left edges, line by line ("0,24|0" etc.).
    static std::string Lefts(KestTextSprite& t) {
        std::string out;
        for (size_t l = 0; l < t.GetLines().size(); ++l) {
            const auto& line = t.GetLines()[l];
            if (l > 0) out += "|";
            bool first = true;
            for (size_t p = line.first; p <= line.last; ++p) {
                const auto& c = t.GetChars()[p];
                if (!c.IsBase()) continue;
                if (!first) out += ",";
                out += std::to_string(c.left);
                first = false;
            }
        }
        return out;
    }
};

}  // namespace text_test
