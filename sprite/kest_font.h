// KestFont: the engine's glyph source (IKFont of sprite/font.h). For every code it serves, in
// this order, a picture bound to the code, the glyph of a loaded ".ft" file, or the system
// font's outline rendered `oversampling` times larger as a 1-bit bitmap and reduced to 8-bit
// coverage. It also writes ".ft" files (sprite/font_file.h holds the format).
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/object.h"
#include "platform/font.h"
#include "sprite/font.h"
#include "sprite/font_file.h"
#include "sprite/font_reduce.h"

class IKBg;
class IKBuffer;

class KestFont : public KestUnknown<IKFont> {
public:
    KestFont();
    ~KestFont() override;
    KestFont(const KestFont&) = delete;
    KestFont& operator=(const KestFont&) = delete;

    HRESULT Create(int32_t height, const char* face, int32_t oversampling) override;
    HRESULT CreateIndirect(int32_t height, const kp::LOGFONT* font, int32_t oversampling) override;
    HRESULT LoadFromStream(IKStream* stream) override;
    HRESULT LoadFromFile(const char* path) override;
    HRESULT Reset() override;
    const SIZE* GetCellSize() override;
    bool CanRenderChar(uint16_t code) override;
    bool IsSystemFont() override;
    const char* GetFaceName() override;
    HRESULT SetCharPicture(uint16_t code, IKBg* picture, const KestGlyphMetrics* metrics) override;
    HRESULT SaveToFile(const char* path, int32_t mode) override;
    HRESULT GetGlyphPicture(uint16_t code, IKBg** picture, KestGlyphMetrics* metrics) override;
    HRESULT GetGlyphMask(uint16_t code, IKBuffer** mask, KestGlyphMetrics* metrics) override;

    // The system font in use (tests and tools); null for a file font or an empty one.
    HFONT GetSystemFont() const { return font_; }
    int32_t GetOversampling() const { return oversampling_; }

private:
    struct CharPicture {
        KestGlyphMetrics metrics;
        ref_ptr<IKBg> picture;
    };

    void FreeAll();
    HRESULT GetGlyph(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics);
    HRESULT GlyphFromPicture(const CharPicture& bound, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics);
    HRESULT GlyphFromFile(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics);
    HRESULT GlyphFromSystem(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics);
    int32_t Round(int32_t x) const { return KestOversampleRound(x, oversampling_); }

    bool fromFile_ = false;
    SIZE cell_{0, 0};
    std::map<uint16_t, CharPicture> pictures_;
    // The system side.
    kp::LOGFONT logFont_{};
    HFONT font_ = nullptr;
    HDC dc_ = nullptr;
    kp::TEXTMETRIC textMetrics_{};
    int32_t ascent_ = 0;
    std::vector<uint8_t> bits_;  // the 1-bit glyph buffer; grows to what a glyph needs
    std::vector<uint8_t> coverage_;  // the reduced glyph, kept from glyph to glyph likewise
    // The file side: the data block and the index by code (empty unless loaded from a file).
    std::vector<uint8_t> fileData_;
    std::vector<KestFontFileIndex> table_;
    int32_t oversampling_ = 4;
};

// Glyph masks and pictures as the engine hands them out: a new buffer of the coverage bytes,
// and a new picture with alpha whose pixels are (coverage << 24) | 0xFFFFFF (null coverage:
// all zero). Empty when either cannot be made.
ref_ptr<IKBuffer> KestMakeGlyphMask(const uint8_t* coverage, int32_t width, int32_t height);
ref_ptr<IKBg> KestMakeGlyphPicture(const uint8_t* coverage, int32_t width, int32_t height);
