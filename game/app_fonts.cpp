// AppClass::SetupFonts: the game's six fonts, the pictures drawn for a few character codes,
// and every font set of the game's windows and screens. Nothing stops the set-up: a glyph
// file or picture that does not load leaves that font or code without its data and the
// registrations go on; the glyph files are named in the system log, the pictures by the
// picture manager.
#include <string>

#include "core/guids.h"
#include "core/report.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "data/stream_mng.h"
#include "game/app_class.h"
#include "game/font_sets.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "sprite/font.h"
#include "sprite/font_file.h"
#include "sprite/style_tags.h"

namespace {

// The pictures drawn instead of a glyph, in binding order.
struct GlyphPicture {
    AvgFont font;
    uint16_t code;
    const char* picture;
};
constexpr GlyphPicture kGlyphPictures[] = {
    {AVG_FONT_F12, 0x81A5, "parts/gaiji/heart12.pgx"},  // the character "▼"
    {AVG_FONT_F16, 0x81A5, "parts/gaiji/heart16.pgx"},
    {AVG_FONT_NAME, 0x81A5, "parts/gaiji/heart20.pgx"},
    {AVG_FONT_TEXT, 0x81A5, "parts/gaiji/heart24.pgx"},
    {AVG_FONT_F10, 0x819C, "parts/gaiji/dot.pgx"},  // "●", the ruby of emphasised text
    // Codes in the gap of the kanji table: the face marks of the scripts.
    {AVG_FONT_TEXT, 0x9880, "parts/gaiji/odoroki.pgx"},
    {AVG_FONT_TEXT, 0x9881, "parts/gaiji/ikari.pgx"},
    {AVG_FONT_TEXT, 0x9882, "parts/gaiji/ase.pgx"},
    {AVG_FONT_TEXT, 0x9883, "parts/gaiji/naki.pgx"},
    {AVG_FONT_TEXT, 0x9884, "parts/gaiji/tere.pgx"},
    {AVG_FONT_TEXT, 0x9885, "parts/gaiji/warai.pgx"},
    {AVG_FONT_TEXT, 0x9886, "parts/gaiji/utsumuki.pgx"},
    {AVG_FONT_TEXT, 0x9887, "parts/gaiji/dash.pgx"},
};

// Loads a glyph font file. The registrations go on whatever happens, but a file that does
// not load leaves every text of that font undrawn, so its name and the cause are reported.
void LoadGlyphFont(IKFont* font, const char* name) {
    if (font == nullptr) return;
    ref_ptr<IKStream> stream = KestOpenStream(name);
    if (stream.get() == nullptr) {
        KestReportFileFault(std::string("glyph font \"") + name + "\" not found: its texts are not drawn");
        return;
    }
    if (SUCCEEDED(font->LoadFromStream(stream.get()))) return;
    // Read again only to say why: the font keeps no reason of its own.
    KestFontFileImage image;
    stream->Seek(0);
    std::string detail;
    const char* why = KestReadFontFile(stream.get(), image, &detail);
    KestReportFileFault(std::string("glyph font \"") + name + "\" cannot be read (" + (why != nullptr ? why : "damaged") +
                        (detail.empty() ? "" : ": " + detail) + "): its texts are not drawn");
}

void BindPicture(IKFont* font, uint16_t code, const char* name) {
    if (font == nullptr) return;
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    if (picture.get() != nullptr) font->SetCharPicture(code, picture.get(), nullptr);
}

}  // namespace

const char* AvgTextGlyphPicture(uint16_t code) {
    for (const GlyphPicture& g : kGlyphPictures) {
        if (g.font == AVG_FONT_TEXT && g.code == code) return g.picture;
    }
    return nullptr;
}

void AppClass::SetupFonts() {
    // 1. The fonts: four system fonts, the name and text glyph files.
    ref_ptr<IKFont> fonts[AVG_FONT_COUNT];
    for (ref_ptr<IKFont>& font : fonts) KestCreateInstance<IKFont>(CLSID_KestFont, font);
    const int32_t heights[] = {10, 12, 16, 18};
    for (int32_t i = AVG_FONT_F10; i <= AVG_FONT_F18; ++i) {
        if (IKFont* font = fonts[i].get()) font->Create(heights[i], kp::Lit("ＭＳ ゴシック"), 4);
    }
    LoadGlyphFont(fonts[AVG_FONT_NAME].get(), "pic/font/name.ft");
    LoadGlyphFont(fonts[AVG_FONT_TEXT].get(), "pic/font/text.ft");

    // 2. The glyph pictures.
    for (const GlyphPicture& g : kGlyphPictures) BindPicture(fonts[g.font].get(), g.code, g.picture);

    // 3. The engine's default text font draws the heart of its size too.
    IKFontMaker* maker = KestIfSingleton<IKFontMaker>::Get(IID_KestFontMakerInstance);
    if (maker != nullptr) {
        IKFont* raw = nullptr;
        KestFontStyle style;
        if (SUCCEEDED(maker->GetFontSet(FONTSET_DefaultText, &raw, &style)) && raw != nullptr) {
            ref_ptr<IKFont> font;
            font.attach(raw);
            BindPicture(font.get(), 0x81A5, "parts/gaiji/heart16.pgx");
        }
    }

    // 4. The text window's ten styles: text, name, ruby.
    for (const KestTextWindowFontSets& style : FONTSET_TextWindowStyles) {
        const GUID ids[3] = {style.text, style.name, style.ruby};
        for (int32_t i = 0; i < 3; ++i) {
            KestRegisterFontSet(ids[i], fonts[AVG_TEXT_STYLE_FONTS[i]].get(), AVG_STYLE_S1);
        }
    }

    // 5. The single font sets.
    for (const AvgFontSetEntry& entry : AVG_SINGLE_FONT_SETS) {
        KestRegisterFontSet(entry.id, fonts[entry.font].get(), entry.tags);
    }
    // 6. The fonts go out of scope: the font maker holds what its font sets use.
}
