// Glyph rendering: 1,000 kana and kanji of a 24-pixel "ＭＳ ゴシック" font set with the game's
// text style (white fill, clear shadow at (1, 1), black edge of 2), rendered cold (cache
// cleared each pass), served from the cache, and rendered from a ".ft" file of that font;
// beside them FreeType's own anti-aliased rendering of the same characters, and the fair peer
// of the cold glyphs: FreeType's 1-bit outlines at four times the size and a 4 x 4 reduction. Then the three
// gradient blends, in pixels per second. Last the text sprite's layout of a 400-character
// page with ruby groups and line feeds, 720 pixels wide, with its glyphs cached: laid out
// again, and cleared, appended and laid out.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "pixel/gradient.h"
#include "platform/font.h"
#include "platform/text.h"
#include "render/bg.h"
#include "sprite/font_file.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "sprite/text_sprite.h"

namespace {

constexpr GUID kSet = KestMakeGUID("{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}");

void Engine() {
    static bool started = false;
    if (!started) {
        setenv("KEST_PLATFORM", "headless", 0);
        static KestInterfaceMng mng;
        started = true;
    }
}

// Hiragana, katakana, then the first kanji of level one, 1,000 in all.
const std::vector<uint16_t>& Codes() {
    static std::vector<uint16_t> codes;
    if (codes.empty()) {
        for (uint16_t c : KestFontCodePageCodes()) {
            const bool kana = (c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396);
            if ((kana || c >= 0x889F) && kp::Cp932ToUnicode(c) != 0) codes.push_back(c);
            if (codes.size() == 1000) break;
        }
    }
    return codes;
}

KestFontStyle S1() {
    KestFontStyle s;
    s.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_FILL2 | KEST_FONTSTYLE_SHADOW | KEST_FONTSTYLE_SHADOW2 |
              KEST_FONTSTYLE_EDGE | KEST_FONTSTYLE_EDGE2;
    s.fill = s.fill2 = KestFontColor{255, 255, 255, 255};
    s.shadowX = s.shadowY = 1;
    s.edge = s.edge2 = KestFontColor{0, 0, 0, 0xBF};
    s.edgeSize = 2;
    return s;
}

ref_ptr<IKFont> SystemFont() {
    ref_ptr<KestFont> font(new KestFont());
    font->Create(24, kp::Lit("ＭＳ ゴシック"), 4);
    return ref_ptr<IKFont>(font);
}

ref_ptr<IKFont> FileFont() {
    ref_ptr<IKFont> system = SystemFont();
    KestFontFileBuild build;
    KestBuildFontFile(system.get(), Codes(), build);
    ref_ptr<KestMemStream> file(new KestMemStream());
    KestWriteFontFile(build, file.get());
    file->Seek(0);
    ref_ptr<KestFont> font(new KestFont());
    font->LoadFromStream(file.get());
    return ref_ptr<IKFont>(font);
}

ref_ptr<KestFontMaker> Maker(IKFont* font) {
    ref_ptr<KestFontMaker> maker(new KestFontMaker());
    const KestFontStyle style = S1();
    maker->RegisterFontSet(kSet, font, &style);
    return maker;
}

void RenderAll(KestFontMaker* maker) {
    for (uint16_t code : Codes()) {
        IKBg* picture = nullptr;
        if (SUCCEEDED(maker->GetFont(code, kSet, &picture, nullptr, nullptr))) picture->Release();
    }
}

void BM_GlyphCold1000At24(benchmark::State& state) {
    Engine();
    ref_ptr<IKFont> font = SystemFont();
    ref_ptr<KestFontMaker> maker = Maker(font.get());
    for (auto _ : state) {
        maker->ClearCache();
        maker->SetCacheLimit(1000);
        RenderAll(maker.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Codes().size()));
}
BENCHMARK(BM_GlyphCold1000At24)->Unit(benchmark::kMillisecond);

void BM_GlyphCached1000At24(benchmark::State& state) {
    Engine();
    ref_ptr<IKFont> font = SystemFont();
    ref_ptr<KestFontMaker> maker = Maker(font.get());
    maker->SetCacheLimit(2000);
    RenderAll(maker.get());
    for (auto _ : state) RenderAll(maker.get());
    state.SetItemsProcessed(state.iterations() * int64_t(Codes().size()));
}
BENCHMARK(BM_GlyphCached1000At24)->Unit(benchmark::kMicrosecond);

void BM_GlyphFromFile1000At24(benchmark::State& state) {
    Engine();
    ref_ptr<IKFont> font = FileFont();
    ref_ptr<KestFontMaker> maker = Maker(font.get());
    for (auto _ : state) {
        maker->ClearCache();
        maker->SetCacheLimit(1000);
        RenderAll(maker.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Codes().size()));
}
BENCHMARK(BM_GlyphFromFile1000At24)->Unit(benchmark::kMillisecond);

// FreeType's own anti-aliased glyphs of the same characters at the same em (24-pixel cell of
// IPAGothic: 2048 / (1802 + 401) of 24).
std::string IpaGothicFile() {
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

void BM_FreeTypeRender1000At24(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, IpaGothicFile().c_str(), 0, &face) != 0) {
        state.SkipWithError("IPAGothic not found");
        return;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(24.0 * 2048 / 2203 * 64 + 0.5), 72, 72);
    std::vector<uint32_t> chars;
    for (uint16_t code : Codes()) chars.push_back(kp::Cp932ToUnicode(code));
    for (auto _ : state) {
        for (uint32_t ch : chars) {
            FT_Load_Char(face, ch, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(chars.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRender1000At24)->Unit(benchmark::kMillisecond);

// The fair peer of the cold glyphs: the work the font maker asks of FreeType (the same
// characters at four times the size, 96-pixel cell, as hinted 1-bit outlines), then a plain
// 4 x 4 reduction of each bitmap to 8-bit coverage (16 per set sub-pixel, held to 255).
void BM_FreeTypeMono1000At96Reduce4(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, IpaGothicFile().c_str(), 0, &face) != 0) {
        state.SkipWithError("IPAGothic not found");
        return;
    }
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(96.0 * 2048 / 2203 * 64 + 0.5), 72, 72);
    std::vector<uint32_t> chars;
    for (uint16_t code : Codes()) chars.push_back(kp::Cp932ToUnicode(code));
    std::vector<uint8_t> coverage;
    static constexpr uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    for (auto _ : state) {
        for (uint32_t ch : chars) {
            if (FT_Load_Char(face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
                continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            const uint32_t w = (bm.width + 3) / 4, h = (bm.rows + 3) / 4;
            coverage.assign(size_t(w) * h, 0);
            for (uint32_t y = 0; y < bm.rows; ++y) {
                const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
                uint8_t* out = coverage.data() + size_t(y / 4) * w;
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t nibble = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                    out[x] = static_cast<uint8_t>(std::min(out[x] + 16 * kBits[nibble], 255));
                }
            }
            benchmark::DoNotOptimize(coverage.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(chars.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeMono1000At96Reduce4)->Unit(benchmark::kMillisecond);

// --- Gradient blends over a 256 x 256 block of random pixels ----------------------------------

constexpr int32_t kSide = 256;

struct GradientData {
    std::vector<uint32_t> dst, src;
    std::vector<uint8_t> mask;
    GradientData() {
        std::mt19937 rng(1);
        dst.resize(size_t(kSide) * kSide);
        src.resize(dst.size());
        mask.resize(dst.size());
        for (size_t i = 0; i < dst.size(); ++i) {
            dst[i] = rng();
            src[i] = rng();
            mask[i] = static_cast<uint8_t>(rng());
        }
    }
};

void BM_GradientA8(benchmark::State& state) {
    GradientData d;
    for (auto _ : state) {
        KestBlendGradientA8(d.dst.data(), kSide * 4, d.mask.data(), kSide, kSide, 0xFFFFFFFF, 0x80000000);
        benchmark::DoNotOptimize(d.dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GradientA8);

void BM_GradientA32(benchmark::State& state) {
    GradientData d;
    for (auto _ : state) {
        KestBlendGradientA32(d.dst.data(), kSide * 4, d.src.data(), kSide, kSide, 0xFFFFFFFF, 0x80000000);
        benchmark::DoNotOptimize(d.dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GradientA32);

void BM_GradientFill(benchmark::State& state) {
    GradientData d;
    for (auto _ : state) {
        KestBlendGradientFill(d.dst.data(), kSide * 4, kSide, kSide, 0xC0FFFFFF, 0x40000000);
        benchmark::DoNotOptimize(d.dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GradientFill);

}  // namespace

namespace {

// A text sprite with the default font sets on the 24-pixel system font (ruby on 10 pixels).
ref_ptr<KestTextSprite> LayoutSprite() {
    Engine();
    static ref_ptr<KestFontMaker> maker;
    if (!maker) {
        maker = ref_ptr<KestFontMaker>(new KestFontMaker());
        KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
        KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
        ref_ptr<KestFont> ruby(new KestFont());
        ruby->Create(10, kp::Lit("ＭＳ ゴシック"), 4);
        const KestFontStyle style = S1();
        maker->RegisterFontSet(FONTSET_DefaultText, SystemFont().get(), &style);
        maker->RegisterFontSet(FONTSET_DefaultRuby, ruby.get(), &style);
    }
    ref_ptr<KestTextSprite> t(new KestTextSprite());
    t->SetSize(720, 400);
    return t;
}

// Draws every glyph of the sprite once, so the font maker's cache holds them (measuring then
// reads the cache).
void CacheGlyphs(KestTextSprite& t) {
    for (const KestTextCharRecord& c : t.GetChars()) {
        if (c.container.get() != nullptr) c.container->Realize();
    }
}

// About 400 characters: sentences with ruby groups, a line feed after every third.
const std::string& Page() {
    static std::string page;
    if (page.empty()) {
        const std::string sentence =
            "<今日=きょう>は<朝=あさ>から<雨=あめ>が<降=ふ>っていた。"
            "「<傘=かさ>を<持=も>って<行=い>こう」と<彼女=かのじょ>は<言=い>った。";
        std::string utf8;
        for (int i = 0; i < 9; ++i) utf8 += sentence + (i % 3 == 2 ? "\n" : "");
        kp::Utf8ToSjis(utf8, page);
    }
    return page;
}

void BM_TextLayout400(benchmark::State& state) {
    ref_ptr<KestTextSprite> t = LayoutSprite();
    t->AddText(Page().c_str());
    CacheGlyphs(*t);
    t->Layout();
    for (auto _ : state) benchmark::DoNotOptimize(t->Layout());
    state.counters["characters"] = static_cast<double>(t->GetChars().size());
}
BENCHMARK(BM_TextLayout400)->Unit(benchmark::kMicrosecond);

void BM_TextAppendLayout400(benchmark::State& state) {
    ref_ptr<KestTextSprite> t = LayoutSprite();
    t->AddText(Page().c_str());
    CacheGlyphs(*t);
    for (auto _ : state) {
        t->Clear();
        t->AddText(Page().c_str());
        benchmark::DoNotOptimize(t->Layout());
    }
}
BENCHMARK(BM_TextAppendLayout400)->Unit(benchmark::kMicrosecond);

}  // namespace
