// KestFont's glyph requests: a bound picture, a glyph of the loaded file, or the system font's
// oversampled outline reduced to coverage.
#include <cstring>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/lzss_buffer.h"
#include "render/bg.h"
#include "sprite/font_reduce.h"
#include "sprite/kest_font.h"

namespace {

// The largest mask or picture a glyph may have, in pixels.
constexpr int64_t kMaxGlyphPixels = int64_t{kKestFontFileMaxSide} * 16 * kKestFontFileMaxSide;

// The product is taken in 64 bits. The limit is 16,777,216 pixels, so 4096 x 4096 passes and 4096
// x 4097 does not; an accepted size also fits the 32-bit byte counts used below.
bool GlyphSizeAllowed(int64_t w, int64_t h) { return w >= 1 && h >= 1 && w * h <= kMaxGlyphPixels; }

// Each element holds its fraction first and its whole part second, as in the Win32 FIXED type, so
// {0, 1} is 1.0 and the outline is not transformed.
constexpr kp::MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

}  // namespace

// Makes the requested mask and picture of the coverage; nothing is handed out unless both
// could be made.
static HRESULT HandOut(const uint8_t* coverage, int32_t w, int32_t h, IKBuffer** mask, IKBg** picture) {
    ref_ptr<IKBuffer> maskOut;
    ref_ptr<IKBg> pictureOut;
    if (mask && !(maskOut = KestMakeGlyphMask(coverage, w, h))) return E_FAIL;
    if (picture && !(pictureOut = KestMakeGlyphPicture(coverage, w, h))) return E_FAIL;
    if (mask) maskOut.copy_to(mask);
    if (picture) pictureOut.copy_to(picture);
    return S_OK;
}

// Rows are packed without padding, so pixel x, y is byte y * width + x. Null coverage gives a
// blank mask. The size is compared again after Alloc because exactly width x height bytes are
// filled.
ref_ptr<IKBuffer> KestMakeGlyphMask(const uint8_t* coverage, int32_t width, int32_t height) {
    if (!GlyphSizeAllowed(width, height)) return nullptr;
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (!buffer) return nullptr;
    const uint32_t n = static_cast<uint32_t>(int64_t{width} * height);
    if (FAILED(buffer->Alloc(n)) || buffer->GetSize() != n) return nullptr;
    if (coverage) {
        std::memcpy(buffer->GetData(), coverage, n);
    } else {
        std::memset(buffer->GetData(), 0, n);
    }
    return buffer;
}

ref_ptr<IKBg> KestMakeGlyphPicture(const uint8_t* coverage, int32_t width, int32_t height) {
    if (!GlyphSizeAllowed(width, height)) return nullptr;
    ref_ptr<IKBg> bg = KestCreateBg();
    if (!bg || FAILED(bg->Create(width, height, true, false))) return nullptr;
    if (coverage) {
        uint32_t* const* rows = bg->GetRowTable();
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* c = coverage + int64_t{y} * width;
            // Coverage becomes the top byte over white: 0x80 gives 0x80FFFFFF. GlyphFromPicture
            // takes a mask back out of the same byte.
            for (int32_t x = 0; x < width; ++x) rows[y][x] = (uint32_t{c[x]} << 24) | 0xFFFFFFu;
        }
    }
    return bg;
}

HRESULT KestFont::GetGlyphPicture(uint16_t code, IKBg** picture, KestGlyphMetrics* metrics) {
    return GetGlyph(code, nullptr, picture, metrics);
}

HRESULT KestFont::GetGlyphMask(uint16_t code, IKBuffer** mask, KestGlyphMetrics* metrics) {
    return GetGlyph(code, mask, nullptr, metrics);
}

// A bound picture wins over both other sources. A font loaded from a file does not fall back to
// the system font for a code it lacks; the request fails. Null outputs are not wanted and are
// skipped, so a call with neither mask nor picture can ask for metrics alone.
HRESULT KestFont::GetGlyph(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics) {
    auto bound = pictures_.find(code);
    if (bound != pictures_.end()) return GlyphFromPicture(bound->second, mask, picture, metrics);
    if (fromFile_) return GlyphFromFile(code, mask, picture, metrics);
    return GlyphFromSystem(code, mask, picture, metrics);
}

// The mask takes its size from the picture itself, while the metrics are returned as they were
// bound.
HRESULT KestFont::GlyphFromPicture(const CharPicture& bound, IKBuffer** mask, IKBg** picture,
                                   KestGlyphMetrics* metrics) {
    if (mask) {
        int32_t w = 0;
        int32_t h = 0;
        bound.picture->QuerySize(&w, &h);
        if (!GlyphSizeAllowed(w, h)) return E_FAIL;
        std::vector<uint8_t> alpha(static_cast<size_t>(int64_t{w} * h));
        uint32_t* const* rows = bound.picture->GetRowTable();
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) alpha[size_t(y) * w + x] = static_cast<uint8_t>(rows[y][x] >> 24);
        }
        ref_ptr<IKBuffer> maskOut = KestMakeGlyphMask(alpha.data(), w, h);
        if (!maskOut) return E_FAIL;
        maskOut.copy_to(mask);
    }
    // Hands out the bound picture, not a copy, so drawing into it would change what later requests
    // for this code get.
    if (picture) bound.picture.copy_to(picture);
    if (metrics) *metrics = bound.metrics;
    return S_OK;
}

HRESULT KestFont::GlyphFromFile(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics) {
    // The table is indexed directly by character code; an entry whose own code is 0 stands for a
    // glyph the file does not have.
    const KestFontFileIndex& entry = table_[code];
    if (entry.code == 0) return E_FAIL;
    const int32_t w = entry.metrics.advance;
    const int32_t h = entry.metrics.height;
    const uint32_t plain = static_cast<uint32_t>(w * h);  // both 1..1024, checked at load
    // No range test is needed here because KestReadFontFile has already checked offset plus size
    // against the data block.
    const uint8_t* stored = fileData_.data() + entry.offset;
    // Has to outlive the branch below, since coverage may point into it until HandOut has copied
    // the bytes.
    ref_ptr<IKBuffer> unpacked;
    const uint8_t* coverage = stored;
    if (entry.flags & kKestFontFilePacked) {
        // A packed mask must expand to the whole advance x height.
        if (FAILED(KestLZSSDecodeToBuffer(unpacked, stored, entry.size, plain)) || !unpacked ||
            unpacked->GetSize() != plain)
            return E_FAIL;
        coverage = unpacked->GetData();
    }
    // With no mask or picture wanted this does nothing and succeeds. A packed glyph has been
    // unpacked by then all the same, so a metrics request also fails on a mask that does not
    // expand properly.
    if (FAILED(HandOut(coverage, w, h, mask, picture))) return E_FAIL;
    if (metrics) *metrics = entry.metrics;
    return S_OK;
}

// The system is asked twice: first without a buffer for size and metrics, then for the bitmap
// itself. Outline measures belong to the enlarged font and go through Round for the metrics, while
// cell_.cy is used as the final height. The work buffers coverage_ and bits_ are members reused
// between calls, so requests to one font must not overlap.
HRESULT KestFont::GlyphFromSystem(uint16_t code, IKBuffer** mask, IKBg** picture, KestGlyphMetrics* metrics) {
    kp::GLYPHMETRICS gm{};
    const int32_t height = cell_.cy;
    if (!mask && !picture) {
        // A zero-sized query fills in the metrics without drawing. A result of 0 is a glyph
        // without ink, such as a space, and not an error.
        if (kp::GetGlyphOutline(dc_, code, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity) == kp::GDI_ERROR)
            return E_FAIL;
    } else {
        const uint32_t size = kp::GetGlyphOutline(dc_, code, kp::GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
        if (size == kp::GDI_ERROR) return E_FAIL;
        const int32_t advance = Round(gm.gmCellIncX);
        if (!GlyphSizeAllowed(advance, height)) return E_FAIL;
        std::vector<uint8_t>& coverage = coverage_;
        // Zeroing clears the previous glyph from the reused buffer. It is also the whole result
        // for a glyph without ink, which skips the block below and becomes a blank mask of its
        // advance width.
        coverage.assign(static_cast<size_t>(int64_t{advance} * height), 0);
        if (size != 0) {
            // The buffer grows to the glyph, so ink outside the cell's box is not lost.
            if (bits_.size() < size) bits_.resize(size);
            const uint32_t got =
                kp::GetGlyphOutline(dc_, code, kp::GGO_BITMAP, &gm, static_cast<uint32_t>(bits_.size()),
                                    bits_.data(), &kIdentity);
            // The query above reported ink, so 0 bytes now means failure. The count in got, not
            // the size of bits_, goes on to the reduction, because bits_ never shrinks and may end
            // in bytes of an earlier, larger glyph.
            if (got == 0 || got == kp::GDI_ERROR) return E_FAIL;
            KestReduceGlyphBitmap(bits_.data(), got, gm, oversampling_, ascent_, advance, height, coverage.data());
        }
        if (FAILED(HandOut(coverage.data(), advance, height, mask, picture))) return E_FAIL;
    }
    if (metrics) {
        metrics->advance = static_cast<int16_t>(Round(gm.gmCellIncX));
        metrics->height = static_cast<int16_t>(height);
        metrics->ascent = static_cast<int16_t>(Round(ascent_));
        metrics->bearing = static_cast<int16_t>(Round(gm.gmptGlyphOrigin.x));
        metrics->blackWidth = static_cast<int16_t>(Round(static_cast<int32_t>(gm.gmBlackBoxX)));
    }
    return S_OK;
}
