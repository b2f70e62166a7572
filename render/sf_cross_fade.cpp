// SfCrossFade (see sf_cross_fade.h): level, weight table, rule map and the two mixing loops.
#include "render/sf_cross_fade.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ease_value.h"
#include "render/bg.h"
#include "render/rect_ops.h"

namespace {

// SetSourceMap turns away maps that fail this test, so the `%` by the source's width and height in
// TileRuleMap never divides by 0.
bool HasValues(IKAlphaMap* map) { return map && map->GetBits() && map->GetSize()->cx > 0 && map->GetSize()->cy > 0; }

RECT RectOf(IKBg* bg) {
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    return RECT{0, 0, w, h};
}

// The part of clip (the whole target without one) that target, from and to all hold; false when
// a picture has no pixels or nothing is left.
bool CommonRect(RECT& r, const RECT* clip, IKBg* target, IKBg* from, IKBg* to) {
    if (!target || !to || !from || !target->GetBits() || !to->GetBits() || !from->GetBits()) return false;
    r = clip ? *clip : RectOf(target);
    // The tests stop at the first empty overlap, so r means something to the caller only when the
    // result is true.
    return KestRectIntersect(r, r, RectOf(target)) && KestRectIntersect(r, r, RectOf(to)) &&
           KestRectIntersect(r, r, RectOf(from));
}

// The pitch counts bytes, hence the cast before the offset is added; the 64-bit product keeps y *
// pitch from overflowing an int32_t.
uint8_t* RowOf(IKBg* bg, int32_t y) { return reinterpret_cast<uint8_t*>(bg->GetBits()) + int64_t(y) * bg->GetPitch(); }

// One byte: to + 2 * ((from - to) * w >> 16), the high half of a signed 16-bit product (w is
// at most 32640), held to 0..255 (0 over 255 at level 255 gives -1).
inline uint8_t MixByte(int32_t from, int32_t to, int32_t w) {
    // The weight is scaled to 32640 rather than 65280 to fit a signed 16-bit lane, so the high
    // half is only half the step and gets doubled below. Example: 200 over 100 at w = 16384 (level
    // 128) gives 100 * 16384 >> 16 = 25, so 150. At full weight 255 over 0 gives 2 * 127 = 254,
    // not 255.
    const int16_t high = static_cast<int16_t>((int32_t(int16_t(from - to)) * w) >> 16);
    const int32_t v = to + 2 * high;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

#if defined(__SSE2__)
// Four pixels (16 bytes) at once in 16-bit lanes: the first two pixels with the weights of wLow,
// the last two with wHigh. The saturating pack is the clamp to 0..255.
inline void Mix16(uint8_t* out, const uint8_t* from, const uint8_t* to, __m128i wLow, __m128i wHigh) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    const __m128i bLow = _mm_unpacklo_epi8(b, zero);
    const __m128i bHigh = _mm_unpackhi_epi8(b, zero);
    // The bytes are widened before the subtraction because a difference runs from -255 to 255 and
    // needs a signed 16-bit lane.
    const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), bLow);
    const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), bHigh);
    // _mm_mulhi_epi16 keeps the high half of the signed product, rounding down like the shift in
    // MixByte, so a pixel gets the same bytes whichever of the two handles it. A change to one
    // formula must be made in the other too.
    const __m128i hLow = _mm_mulhi_epi16(dLow, wLow);
    const __m128i hHigh = _mm_mulhi_epi16(dHigh, wHigh);
    const __m128i vLow = _mm_add_epi16(bLow, _mm_add_epi16(hLow, hLow));
    const __m128i vHigh = _mm_add_epi16(bHigh, _mm_add_epi16(hHigh, hHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(vLow, vHigh));
}

inline __m128i TwoWeights(int32_t w0, int32_t w1) {
    // _mm_set_epi16 takes the highest lane first, so w0, written last, lands in the low four
    // lanes, which hold the four bytes of the first pixel.
    return _mm_set_epi16(short(w1), short(w1), short(w1), short(w1), short(w0), short(w0), short(w0), short(w0));
}
#endif

// A run of n bytes at one weight.
void MixRun(uint8_t* out, const uint8_t* from, const uint8_t* to, int32_t n, int32_t w) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i wv = _mm_set1_epi16(short(w));
    for (; i + 16 <= n; i += 16) Mix16(out + i, from + i, to + i, wv, wv);
#endif
    // Finishes what the 16-byte steps left over, or does the whole run without SSE2: of 40 bytes,
    // 32 go through Mix16 and 8 through here.
    for (; i < n; ++i) out[i] = MixByte(from[i], to[i], w);
}

// n pixels, each at the weight of its rule value.
void RuleRun(uint8_t* out, const uint8_t* from, const uint8_t* to, const uint8_t* rule, int32_t n,
             const uint16_t* weights) {
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4)
        Mix16(out + x * 4, from + x * 4, to + x * 4, TwoWeights(weights[rule[x]], weights[rule[x + 1]]),
              TwoWeights(weights[rule[x + 2]], weights[rule[x + 3]]));
#endif
    for (; x < n; ++x) {
        // Rule values are one byte per pixel and index the 256 weights directly; the pixel's four
        // bytes share the weight.
        const int32_t w = weights[rule[x]];
        for (int32_t k = 0; k < 4; ++k) out[x * 4 + k] = MixByte(from[x * 4 + k], to[x * 4 + k], w);
    }
}

}  // namespace

SfCrossFade::SfCrossFade(int32_t easing) : easing_(easing) {}

SfCrossFade::SfCrossFade(IKAlphaMap* map, uint8_t softness, bool invert, const POINT* origin, int32_t easing)
    : easing_(easing) {
    SetSourceMap(ref_ptr<IKAlphaMap>(map), softness, invert, origin);
}

SfCrossFade::SfCrossFade(IKBg* rulePicture, uint8_t softness, bool invert, const POINT* origin, int32_t easing)
    : easing_(easing) {
    if (!rulePicture) return;
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    // If the conversion fails, source_ stays null and the transition runs as the plain fade.
    if (map && SUCCEEDED(map->CreateFromPicture(rulePicture))) SetSourceMap(map, softness, invert, origin);
}

SfCrossFade::~SfCrossFade() = default;

// Only stores the settings: the rule map must match the old frame's size, which is first known in
// BeginFrom.
void SfCrossFade::SetSourceMap(ref_ptr<IKAlphaMap> map, uint8_t softness, bool invert, const POINT* origin) {
    if (!HasValues(map.get())) return;  // the plain fade
    source_ = std::move(map);
    softness_ = softness == 0 ? 1 : softness;  // the band width divides: 0 is a hard edge
    invert_ = invert;
    if (origin) origin_ = *origin;
}

// Turns source_ into rule_, the map at the old frame's size. It has to run before the first Step:
// without rule_, Step would store the level but build no weights, and would not build them until
// the level changed again.
HRESULT SfCrossFade::BeginFrom(int32_t /*ms*/, IKBg* from) {
    from_ = ref_ptr<IKBg>(from);
    if (!source_ || !from) return S_OK;
    const RECT r = RectOf(from);
    if (r.right <= 0 || r.bottom <= 0) return S_OK;
    const SIZE s = *source_->GetSize();
    if (s.cx == r.right && s.cy == r.bottom)
        rule_ = source_;
    else
        TileRuleMap(r.right, r.bottom);
    // The source is used up here. A second BeginFrom therefore returns early and keeps the rule
    // map of the first, which also keeps the map from being inverted twice.
    source_.reset();
    // Comes after the size decision so that a tiled map is inverted in its own copy and the source
    // stays as it was. If tiling failed, rule_ is null and the call does nothing.
    if (invert_) InvertRuleMap();
    return S_OK;
}

void SfCrossFade::TileRuleMap(int32_t width, int32_t height) {
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    if (!map || FAILED(map->Create(width, height))) return;  // the plain fade
    const SIZE s = *source_->GetSize();
    // Origins reduce into the source, negative ones too.
    const int32_t ox = ((origin_.x % s.cx) + s.cx) % s.cx;
    // `%` keeps the sign of the left side, so the width or height is added and reduced once more:
    // -3 in a source 10 high gives -3, then 7.
    const int32_t oy = ((origin_.y % s.cy) + s.cy) % s.cy;
    const uint8_t* src = source_->GetBits();
    const int32_t srcPitch = source_->GetPitch();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + int64_t((oy + y) % s.cy) * srcPitch;
        uint8_t* out = map->GetBits() + int64_t(y) * map->GetPitch();
        // A running column that wraps at the source's width spares a division per pixel.
        int32_t sx = ox;
        for (int32_t x = 0; x < width; ++x) {
            out[x] = in[sx];
            if (++sx == s.cx) sx = 0;
        }
    }
    rule_ = map;
}

void SfCrossFade::InvertRuleMap() {
    if (!HasValues(rule_.get())) return;
    const SIZE s = *rule_->GetSize();
    for (int32_t y = 0; y < s.cy; ++y) {
        uint8_t* row = rule_->GetBits() + int64_t(y) * rule_->GetPitch();
        // High rule values give way to the new scene first (see BuildWeights), so flipping the
        // values reverses the order in which the pixels change.
        for (int32_t x = 0; x < s.cx; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
}

// Values below f keep the old frame in full, those from l on show the new one, and the d values
// between fall by g each. Example, level 127 and softness 32: e >> 8 = 143, f = 111, g = 2040;
// entries 0 to 110 are 32640, entry 111 is 31616, entry 142 is 0, and so is the rest.
void SfCrossFade::BuildWeights(uint16_t* table, uint8_t level, uint8_t softness) {
    const int32_t d = softness == 0 ? 1 : softness;
    const int32_t e = (int32_t(level) + 1) * (d + 255);
    int32_t f = (e >> 8) - d;
    const int32_t g = 65280 / d;
    int32_t h = 65280;
    // With a wide band e >> 8 can reach 510; the cap cuts the band off at the end of the 256
    // entries.
    const int32_t l = std::min(e >> 8, 256);
    if (f < 0) {
        // The band began below value 0, so h starts as if those entries had been passed. Level 9,
        // softness 32: f = -21, h = 65280 - 21 * 2040 = 22440.
        h = 65280 + g * f;
        f = 0;
    }
    int32_t i = 0;
    for (; i < f; ++i) table[i] = 32640;
    for (; i < l; ++i) {
        h -= g;
        // Dropping the low 8 bits gives a weight of 0 to 255, then times 128, the same scale as
        // level * 128 in DrawMix.
        table[i] = static_cast<uint16_t>((h >> 8) << 7);
    }
    for (; i < 256; ++i) table[i] = 0;
}

HRESULT SfCrossFade::Step(int32_t ms, int32_t elapsed, IKBg* /*frame*/) {
    const uint8_t level = static_cast<uint8_t>(KestEaseValue<int>(easing_, std::max(ms, 0), elapsed, 255, 0) & 0xFF);
    // Skipping is right even on the first call: level_ starts at 0 and the table at zeros, which
    // is what BuildWeights yields for level 0 at every softness.
    if (level == level_) return S_OK;
    level_ = level;
    if (rule_) BuildWeights(weights_, level_, softness_);
    return S_OK;
}

HRESULT SfCrossFade::End() {
    // Without from_, CommonRect refuses and both drawing methods leave the target alone.
    from_.reset();
    return S_OK;
}

HRESULT SfCrossFade::Draw(IKBg* target, const RECT* clip, IKBg* to) {
    return rule_ ? DrawRule(target, clip, to) : DrawMix(target, clip, to);
}

HRESULT SfCrossFade::DrawMix(IKBg* target, const RECT* clip, IKBg* to) {
    RECT r;
    if (!CommonRect(r, clip, target, from_.get(), to)) return S_OK;
    // At most 255 * 128 = 32640, which still fits the signed 16-bit lanes.
    const int32_t w = int32_t(level_) * 128;
    const int32_t first = r.left * 4;
    const int32_t last = r.right * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* out = RowOf(target, y);
        const uint8_t* a = RowOf(from_.get(), y);
        const uint8_t* b = RowOf(to, y);
        MixRun(out + first, a + first, b + first, last - first, w);
    }
    return S_OK;
}

HRESULT SfCrossFade::DrawRule(IKBg* target, const RECT* clip, IKBg* to) {
    if (!HasValues(rule_.get())) return DrawMix(target, clip, to);
    const SIZE s = *rule_->GetSize();
    RECT r;
    // The map's own size is a limit too, so the rule rows are never read past their end; pixels
    // outside it keep what the target held.
    if (!CommonRect(r, clip, target, from_.get(), to) || !KestRectIntersect(r, r, RECT{0, 0, s.cx, s.cy}))
        return S_OK;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* out = RowOf(target, y);
        const uint8_t* a = RowOf(from_.get(), y);
        const uint8_t* b = RowOf(to, y);
        const uint8_t* rule = rule_->GetBits() + int64_t(y) * rule_->GetPitch();
        // The left edge counts four bytes per pixel in the pictures but one in the rule map.
        RuleRun(out + r.left * 4, a + r.left * 4, b + r.left * 4, rule + r.left, r.right - r.left, weights_);
    }
    return S_OK;
}
