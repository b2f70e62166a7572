// KestFont: set-up, the three states (empty, system font, file font), bound pictures and
// the ".ft" reader and writer entry points. The glyph requests are in font_glyph.cpp.
#include "sprite/kest_font.h"

#include <cstring>

#include "data/file_stream.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "platform/text.h"
#include "render/bg.h"

namespace {

// The oversampling factors the font takes; any other is taken as 4.
int32_t BoundOversampling(int32_t s) { return s >= 1 && s <= 16 ? s : 4; }

}  // namespace

KestFont::KestFont() { Reset(); }

KestFont::~KestFont() { FreeAll(); }

void KestFont::FreeAll() {
    pictures_.clear();
    if (dc_) {
        kp::DeleteDC(dc_);  // lets go of the selected font
        dc_ = nullptr;
    }
    if (font_) {
        kp::DeleteObject(font_);
        font_ = nullptr;
    }
    bits_.clear();
    bits_.shrink_to_fit();
    fileData_.clear();
    fileData_.shrink_to_fit();
    table_.clear();
    table_.shrink_to_fit();
}

HRESULT KestFont::Reset() {
    FreeAll();
    cell_ = SIZE{0, 0};
    oversampling_ = 4;
    fromFile_ = false;
    textMetrics_ = kp::TEXTMETRIC{};
    ascent_ = 0;
    logFont_ = kp::LOGFONT{};
    logFont_.lfHeight = 1;
    logFont_.lfWidth = 1;
    logFont_.lfWeight = kp::FW_NORMAL;
    logFont_.lfCharSet = kp::SHIFTJIS_CHARSET;
    logFont_.lfOutPrecision = kp::OUT_DEFAULT_PRECIS;
    logFont_.lfClipPrecision = kp::CLIP_DEFAULT_PRECIS;
    logFont_.lfQuality = kp::PROOF_QUALITY;
    logFont_.lfPitchAndFamily = kp::FF_MODERN | kp::FIXED_PITCH;
    kp::CopyFaceName(logFont_.lfFaceName, kp::Lit("ＭＳ ゴシック"));
    return S_OK;
}

HRESULT KestFont::Create(int32_t height, const char* face, int32_t oversampling) {
    Reset();
    kp::LOGFONT desc = logFont_;
    if (face) kp::CopyFaceName(desc.lfFaceName, face);
    return CreateIndirect(height, &desc, oversampling);
}

HRESULT KestFont::CreateIndirect(int32_t height, const kp::LOGFONT* font, int32_t oversampling) {
    kp::LOGFONT desc = font ? *font : kp::LOGFONT{};
    Reset();
    oversampling_ = BoundOversampling(oversampling);
    if (font) {
        logFont_ = desc;
        logFont_.lfFaceName[kp::LF_FACESIZE - 1] = '\0';
    }
    // A height the glyph sizes cannot hold makes a font without a system font: every glyph
    // request then fails.
    if (height < 1 || height > kKestFontFileMaxSide) return S_OK;
    logFont_.lfHeight = height * oversampling_;
    logFont_.lfWidth = 0;
    font_ = kp::CreateFontIndirect(&logFont_);
    dc_ = kp::CreateCompatibleDC(nullptr);
    if (dc_ && font_) kp::SelectObject(dc_, font_);
    if (!kp::GetTextMetrics(dc_, &textMetrics_)) textMetrics_ = kp::TEXTMETRIC{};
    cell_.cy = height;
    cell_.cx = (textMetrics_.tmMaxCharWidth + oversampling_ - 1) / oversampling_;
    ascent_ = textMetrics_.tmAscent;
    // The 1-bit buffer grows to each glyph as it is asked for (GlyphFromSystem).
    bits_.clear();
    return S_OK;
}

HRESULT KestFont::LoadFromStream(IKStream* stream) {
    Reset();
    if (!stream) return E_FAIL;
    KestFontFileImage image;
    if (KestReadFontFile(stream, image) != nullptr) return E_FAIL;
    table_.assign(65536, KestFontFileIndex{});
    for (const KestFontFileIndex& entry : image.entries) {
        if (entry.code != 0) table_[entry.code] = entry;  // a later entry of a code wins
    }
    fileData_ = std::move(image.data);
    fromFile_ = true;
    return S_OK;
}

HRESULT KestFont::LoadFromFile(const char* path) {
    ref_ptr<IKStream> stream = path ? KestOpenStream(path) : ref_ptr<IKStream>();
    if (!stream) return E_FAIL;  // nothing read: the font stays as it was
    return LoadFromStream(stream.get());
}

const SIZE* KestFont::GetCellSize() { return &cell_; }

bool KestFont::CanRenderChar(uint16_t code) {
    if (fromFile_) return false;
    return textMetrics_.tmCharSet == kp::SHIFTJIS_CHARSET || code <= 0xFF;
}

bool KestFont::IsSystemFont() { return !fromFile_; }

const char* KestFont::GetFaceName() { return logFont_.lfFaceName; }

HRESULT KestFont::SetCharPicture(uint16_t code, IKBg* picture, const KestGlyphMetrics* metrics) {
    if (!picture) {
        pictures_.erase(code);
        return S_OK;
    }
    CharPicture bound;
    bound.picture = picture;
    if (metrics) {
        bound.metrics = *metrics;
    } else {
        int32_t w = 0;
        int32_t h = 0;
        picture->QuerySize(&w, &h);
        bound.metrics = KestGlyphMetrics{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(h - 2),
                                         1, static_cast<int16_t>(w - 2)};
    }
    pictures_[code] = std::move(bound);
    return S_OK;
}

HRESULT KestFont::SaveToFile(const char* path, int32_t mode) {
    if (mode != 0 || !path) return E_FAIL;
    KestFontFileBuild build;
    if (FAILED(KestBuildFontFile(this, KestFontCodePageCodes(), build))) return E_FAIL;
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!file->Open(path, "wb")) return E_FAIL;
    if (FAILED(KestWriteFontFile(build, file.get()))) {
        file->Discard();
        return E_FAIL;
    }
    return file->Commit() ? 1 : E_FAIL;
}
