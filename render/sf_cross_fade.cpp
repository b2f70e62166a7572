// SfCrossFade (see sf_cross_fade.h): level, weight table, rule map and the two mixing loops.
#include "render/sf_cross_fade.h"

#include <algorithm>
#include <utility>

#include "core/ease_value.h"
#include "render/bg.h"
#include "render/rect_ops.h"

namespace {

bool HasValues(IKAlphaMap* map) { return map && map->GetBits() && map->GetSize()->cx > 0 && map->GetSize()->cy > 0; }

RECT RectOf(IKBg* bg) {
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    return RECT{0, 0, w, h};
}

uint8_t* RowOf(IKBg* bg, int32_t y) { return reinterpret_cast<uint8_t*>(bg->GetBits()) + int64_t(y) * bg->GetPitch(); }

// One byte: to + 2 * ((from - to) * w >> 16), the high half of a signed 16-bit product.
inline uint8_t MixByte(int32_t from, int32_t to, int32_t w) {
    const int32_t v = to + 2 * (((from - to) * w) >> 16);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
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
    if (map && SUCCEEDED(map->CreateFromPicture(rulePicture))) SetSourceMap(map, softness, invert, origin);
}

SfCrossFade::~SfCrossFade() = default;

void SfCrossFade::SetSourceMap(ref_ptr<IKAlphaMap> map, uint8_t softness, bool invert, const POINT* origin) {
    if (!HasValues(map.get())) return;  // the plain fade
    source_ = std::move(map);
    softness_ = softness == 0 ? 1 : softness;  // the band width divides: 0 is a hard edge
    invert_ = invert;
    if (origin) origin_ = *origin;
}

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
    source_.reset();
    if (invert_) InvertRuleMap();
    return S_OK;
}

void SfCrossFade::TileRuleMap(int32_t width, int32_t height) {
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    if (!map || FAILED(map->Create(width, height))) return;  // the plain fade
    const SIZE s = *source_->GetSize();
    // Origins reduce into the source, negative ones too.
    const int32_t ox = ((origin_.x % s.cx) + s.cx) % s.cx;
    const int32_t oy = ((origin_.y % s.cy) + s.cy) % s.cy;
    const uint8_t* src = source_->GetBits();
    const int32_t srcPitch = source_->GetPitch();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + int64_t((oy + y) % s.cy) * srcPitch;
        uint8_t* out = map->GetBits() + int64_t(y) * map->GetPitch();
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
        for (int32_t x = 0; x < s.cx; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
}

void SfCrossFade::BuildWeights(uint16_t* table, uint8_t level, uint8_t softness) {
    const int32_t d = softness == 0 ? 1 : softness;
    const int32_t e = (int32_t(level) + 1) * (d + 255);
    int32_t f = (e >> 8) - d;
    const int32_t g = 65280 / d;
    int32_t h = 65280;
    const int32_t l = std::min(e >> 8, 256);
    if (f < 0) {
        h = 65280 + g * f;
        f = 0;
    }
    int32_t i = 0;
    for (; i < f; ++i) table[i] = 32640;
    for (; i < l; ++i) {
        h -= g;
        table[i] = static_cast<uint16_t>((h >> 8) << 7);
    }
    for (; i < 256; ++i) table[i] = 0;
}

HRESULT SfCrossFade::Step(int32_t ms, int32_t elapsed, IKBg* /*frame*/) {
    const uint8_t level = static_cast<uint8_t>(KestEaseValue<int>(easing_, std::max(ms, 0), elapsed, 255, 0) & 0xFF);
    if (level == level_) return S_OK;
    level_ = level;
    if (rule_) BuildWeights(weights_, level_, softness_);
    return S_OK;
}

HRESULT SfCrossFade::End() {
    from_.reset();
    return S_OK;
}

HRESULT SfCrossFade::Draw(IKBg* target, const RECT* clip, IKBg* to) {
    return rule_ ? DrawRule(target, clip, to) : DrawMix(target, clip, to);
}

HRESULT SfCrossFade::DrawMix(IKBg* target, const RECT* clip, IKBg* to) {
    if (!target || !to || !from_ || !target->GetBits() || !to->GetBits() || !from_->GetBits()) return S_OK;
    RECT r = clip ? *clip : RectOf(target);
    if (!KestRectIntersect(r, r, RectOf(target)) || !KestRectIntersect(r, r, RectOf(to)) ||
        !KestRectIntersect(r, r, RectOf(from_.get())))
        return S_OK;
    const int32_t w = int32_t(level_) * 128;
    const int32_t first = r.left * 4;
    const int32_t last = r.right * 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* out = RowOf(target, y);
        const uint8_t* a = RowOf(from_.get(), y);
        const uint8_t* b = RowOf(to, y);
        for (int32_t i = first; i < last; ++i) out[i] = MixByte(a[i], b[i], w);
    }
    return S_OK;
}

HRESULT SfCrossFade::DrawRule(IKBg* target, const RECT* clip, IKBg* to) {
    if (!HasValues(rule_.get())) return DrawMix(target, clip, to);
    if (!target || !to || !from_ || !target->GetBits() || !to->GetBits() || !from_->GetBits()) return S_OK;
    const SIZE s = *rule_->GetSize();
    RECT r = clip ? *clip : RectOf(target);
    if (!KestRectIntersect(r, r, RectOf(target)) || !KestRectIntersect(r, r, RectOf(to)) ||
        !KestRectIntersect(r, r, RectOf(from_.get())) || !KestRectIntersect(r, r, RECT{0, 0, s.cx, s.cy}))
        return S_OK;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* out = RowOf(target, y);
        const uint8_t* a = RowOf(from_.get(), y);
        const uint8_t* b = RowOf(to, y);
        const uint8_t* rule = rule_->GetBits() + int64_t(y) * rule_->GetPitch();
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t w = weights_[rule[x]];
            const int32_t i = x * 4;
            out[i] = MixByte(a[i], b[i], w);
            out[i + 1] = MixByte(a[i + 1], b[i + 1], w);
            out[i + 2] = MixByte(a[i + 2], b[i + 2], w);
            out[i + 3] = MixByte(a[i + 3], b[i + 3], w);
        }
    }
    return S_OK;
}
