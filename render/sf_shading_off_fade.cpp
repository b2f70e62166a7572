// SfShadingOffFade (see sf_shading_off_fade.h): padded pictures, the edge extension, the
// 11 x 11 box blur, the level chains, and the stages of the three modes.
#include "render/sf_shading_off_fade.h"

#include <algorithm>
#include <vector>

#include "core/ease_value.h"
#include "core/pcount.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/fade_math.h"

namespace {

constexpr int32_t kLevels = 3;

// Four bytes of a pixel spread into four 16-bit lanes of one word. A lane never passes
// 121 * 255 = 30855, so sums and differences of whole words stay within their lanes.
inline uint64_t Lanes(uint32_t p) {
    return uint64_t(p & 0xFF) | (uint64_t((p >> 8) & 0xFF) << 16) | (uint64_t((p >> 16) & 0xFF) << 32) |
           (uint64_t(p >> 24) << 48);
}

inline uint32_t Average(uint64_t sum) {
    uint32_t out = 0;
    // 541 / 65536 stands in for 1 / 121, the number of pixels in the window. It is slightly too
    // small and the shift rounds down: a full sum of 30855 gives 254, so a flat white area loses
    // one step per blur. The mask cuts out one lane; the product fits 32 bits.
    for (int lane = 0; lane < 4; ++lane) out |= ((uint32_t((sum >> (16 * lane)) & 0xFFFF) * 541u) >> 16) << (8 * lane);
    return out;
}

void Blt(IKBg* target, IKBg* picture, int32_t x, int32_t y, uint32_t opacity) {
    // A null picture is skipped, which is how Draw copes with a frame that is absent or already
    // let go.
    if (picture) target->Blt(picture, x, y, int32_t(opacity & 0xFF), nullptr, nullptr, nullptr, 0);
}

}  // namespace

SfShadingOffFade::SfShadingOffFade(int32_t mode, int32_t flag)
    : mode_(mode >= 0 && mode <= 2 ? mode : 2), flag_(flag) {}

SfShadingOffFade::~SfShadingOffFade() = default;

ref_ptr<IKBg> SfShadingOffFade::NewPadded(int32_t w, int32_t h) {
    ref_ptr<IKBg> bg = KestCreateBg();
    // A null result covers an empty size as well as a failed creation; the callers then stop with
    // the levels they have.
    if (!bg || w <= 0 || h <= 0 || FAILED(bg->Create(w + kPad, h + kPad, false, false))) return ref_ptr<IKBg>();
    return bg;
}

// Fills the border around the picture, 5 pixels before it and 6 after, with its nearest edge
// pixels. The blur window reaches into that border, so whatever lay there would otherwise bleed
// into the picture's edges.
void SfShadingOffFade::ExtendEdges(IKBg* p) {
    int32_t W = 0, H = 0;
    p->QuerySize(&W, &H);
    const int32_t w = W - kPad, h = H - kPad;
    if (w <= 0 || h <= 0) return;
    struct Copy {
        RECT source;
        int32_t x, y, width, height;
    };
    // Four corners, each stretched from one pixel, then four sides, each from a strip one pixel
    // thick. The sources lie inside the picture and the targets outside it, so copying p onto
    // itself is harmless in any order.
    const Copy copies[8] = {
        {{5, 5, 6, 6}, 0, 0, 5, 5},
        {{W - 7, 5, W - 6, 6}, W - 6, 0, 6, 5},
        {{5, H - 7, 6, H - 6}, 0, H - 6, 5, 6},
        {{W - 7, H - 7, W - 6, H - 6}, W - 6, H - 6, 6, 6},
        {{5, 5, W - 6, 6}, 5, 0, w, 5},
        {{5, H - 7, W - 6, H - 6}, 5, H - 6, w, 6},
        {{5, 5, 6, H - 6}, 0, 5, 5, h},
        {{W - 7, 5, W - 6, H - 6}, W - 6, 5, 6, h},
    };
    for (const Copy& c : copies) {
        const SIZE size{c.width, c.height};
        p->Blt(p, c.x, c.y, 255, &c.source, &size, nullptr, 0);
    }
}

// A running-sum blur: the cost per pixel does not depend on the window size. dst must be another
// picture than src, since the rows leaving the window are read again after output rows have been
// written.
void SfShadingOffFade::BoxBlur11(IKBg* dst, IKBg* src) {
    int32_t W = 0, H = 0, dw = 0, dh = 0;
    src->QuerySize(&W, &H);
    dst->QuerySize(&dw, &dh);
    if (W != dw || H != dh || W <= kPad || H <= kPad) return;
    const int32_t w = W - kPad, h = H - kPad;
    uint32_t* const* in = src->GetRowTable();
    uint32_t* const* out = dst->GetRowTable();
    // Column sums of 11 rows for every column of the picture, in 16-bit lanes.
    std::vector<uint64_t> columns(size_t(W), 0);
    // The window of the first output row is rows 0 to 10, centred on row 5, where the picture
    // begins.
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < W; ++x) columns[x] += Lanes(in[y][x]);
    for (int32_t y = 0; y < h; ++y) {
        uint64_t sum = 0;
        for (int32_t x = 0; x < 11; ++x) sum += columns[x];
        uint32_t* row = out[5 + y] + 5;
        for (int32_t x = 0; x < w; ++x) {
            row[x] = Average(sum);
            // Slides the window one column to the right. The difference may borrow across lanes,
            // but the sum it is added to comes out right in every lane.
            if (x + 1 < w) sum += columns[x + 11] - columns[x];
        }
        if (y + 1 < h)
            for (int32_t x = 0; x < W; ++x) columns[x] += Lanes(in[y + 11][x]) - Lanes(in[y][x]);
    }
}

// Edge extension and a blur into a new padded picture, count times; false when a picture
// cannot be made.
bool SfShadingOffFade::BlurTimes(ref_ptr<IKBg>& current, int32_t count, int32_t w, int32_t h) {
    for (int32_t i = 0; i < count; ++i) {
        ref_ptr<IKBg> next = NewPadded(w, h);
        if (!next) return false;
        // Needed in every round: BoxBlur11 writes only the picture's area, so the border of a new
        // picture is not yet filled.
        ExtendEdges(current.get());
        BoxBlur11(next.get(), current.get());
        // Each round has its own picture, so one that a caller has put in its level list is not
        // blurred any further.
        current = next;
    }
    return true;
}

std::vector<ref_ptr<IKBg>> SfShadingOffFade::BuildLevels(IKBg* picture) {
    std::vector<ref_ptr<IKBg>> levels;
    int32_t w = 0, h = 0;
    if (picture) picture->QuerySize(&w, &h);
    ref_ptr<IKBg> current = NewPadded(w, h);
    if (!current) return levels;
    current->Blt(picture, 5, 5, 255, nullptr, nullptr, nullptr, 0);
    // Every second pass yields a level, so the three levels have had 3, 11 and 19 blurs, the
    // sharpest first. If a picture cannot be made, the list is just shorter.
    const int32_t blurs[6] = {1, 2, 4, 4, 4, 4};
    for (int32_t pass = 0; pass < 6; ++pass) {
        if (!BlurTimes(current, blurs[pass], w, h)) return levels;
        if (pass % 2 == 1) levels.push_back(current);
    }
    return levels;
}

// Levels that lead from the old frame to the new one: the old frame gets blurrier while sharper
// and sharper levels of the new one are mixed in.
std::vector<ref_ptr<IKBg>> SfShadingOffFade::BuildMixedLevels(IKBg* from, IKBg* to) {
    std::vector<ref_ptr<IKBg>> levels;
    const std::vector<ref_ptr<IKBg>> fromTo = BuildLevels(to);
    int32_t w = 0, h = 0;
    if (from) from->QuerySize(&w, &h);
    ref_ptr<IKBg> mixed = NewPadded(w, h);
    if (!mixed) return levels;
    mixed->Blt(from, 5, 5, 255, nullptr, nullptr, nullptr, 0);
    const int32_t blurs[kLevels] = {1, 2, 6};
    for (int32_t j = 0; j < kLevels; ++j) {
        if (!BlurTimes(mixed, blurs[j], w, h)) return levels;
        const size_t t = size_t(kLevels - 1 - j);
        // The new scene's levels are taken from the blurriest down: level 2 at opacity 63, level 1
        // at 127, level 0 at 191. The next round blurs this mixture on, so the shares build up.
        if (t < fromTo.size()) Blt(mixed.get(), fromTo[t].get(), 0, 0, uint32_t((j + 1) * 255 / 4));
        levels.push_back(mixed);
    }
    return levels;
}

// Modes 1 and 2 read the pixels of the new scene, so the levels can be built only once it is fully
// drawn.
HRESULT SfShadingOffFade::BeginFromTo(int32_t /*ms*/, IKBg* from, IKBg* to) {
    from_ = ref_ptr<IKBg>(from);
    levels_.clear();
    KestPCount timer(kp::Lit("バッファ作成"));
    if (mode_ == 0)
        levels_ = BuildLevels(from);
    else if (mode_ == 1)
        levels_ = BuildLevels(to);
    else
        levels_ = BuildMixedLevels(from, to);
    return S_OK;
}

void SfShadingOffFade::StageAt(int32_t mode, uint32_t ms, uint32_t eased, uint32_t& stage, uint32_t& opacity) {
    // Mode 2 has four crossings (old frame, three levels, new frame), the others three.
    const uint32_t divisor = mode == 2 ? ms / 4 : ms / 3;
    if (divisor == 0) {
        // Too short to divide into stages: the final state, past the last level.
        stage = mode == 2 ? kLevels + 1 : kLevels;
        opacity = 0;
        return;
    }
    // Mode 0 over 1200 ms: the divisor is 400, so an eased time of 500 is stage 1 at opacity 100 *
    // 255 / 400 = 63. Rounding the divisor down can push the stage past the last one (7 ms in mode
    // 2 ends at stage 7); Draw caps it.
    stage = eased / divisor;
    opacity = (eased % divisor) * 255 / divisor;
}

HRESULT SfShadingOffFade::Step(int32_t ms, int32_t elapsed, IKBg* /*frame*/) {
    ms = std::max(ms, 0);
    const uint32_t duration = uint32_t(ms);
    const int32_t easing = mode_ == 0 ? 3 : mode_ == 1 ? 1 : 4;
    // Eases the time itself, from 0 to the duration, so the stages pass at an uneven pace.
    const uint32_t eased = KestEaseValue<unsigned int>(easing, ms, elapsed, 0u, duration);
    StageAt(mode_, duration, eased, stage_, stageOpacity_);
    // Also catches a duration of 0 before the division below.
    if (elapsed >= ms) {
        fadeOpacity_ = 255;
    } else if (elapsed < 0) {
        fadeOpacity_ = 0;
    } else {
        const float t = float(elapsed) / float(ms);
        if (mode_ == 0) {
            // Half a cosine wave, slow at both ends: 37 at a quarter of the time, 127 at half.
            // Mode 1 uses a quadratic ease-out instead, 191 at half.
            fadeOpacity_ = KestTruncToInt32(255.0f * (1.0f - KestFadeCos(kKestFadePi * t)) / 2.0f);
        } else {
            const float u = 1.0f - t;
            fadeOpacity_ = KestTruncToInt32(255.0f * (1.0f - u * u));
        }
    }
    return S_OK;
}

HRESULT SfShadingOffFade::End() {
    from_.reset();
    levels_.clear();
    return S_OK;
}

void SfShadingOffFade::DrawLevel(IKBg* target, size_t index, uint32_t opacity) const {
    // Shifted by the 5 pixels of border, so the picture's own corner falls on the target's.
    if (index < levels_.size()) Blt(target, levels_[index].get(), -5, -5, opacity);  // a missing level is skipped
}

// The clip is not used: each call draws over the whole target.
HRESULT SfShadingOffFade::Draw(IKBg* target, const RECT* /*clip*/, IKBg* frame) {
    if (!target || !target->GetBits()) return S_OK;
    const uint32_t n = kLevels;
    const uint32_t s = stageOpacity_;
    // A stage past the last case draws as that case.
    if (mode_ == 0) {
        const uint32_t k = std::min(stage_, n);
        if (k == 0) {
            // Mode 0 blurs the old frame step by step, each level fading in over the one before,
            // while the new scene fades in on top.
            Blt(target, from_.get(), 0, 0, 255);
            DrawLevel(target, 0, s);
        } else if (k < n) {
            DrawLevel(target, k - 1, 255);
            DrawLevel(target, k, s);
        }
        Blt(target, frame, 0, 0, uint32_t(fadeOpacity_));
    } else if (mode_ == 1) {
        const uint32_t k = std::min(stage_, n);
        if (k < n - 1) {
            // Mode 1 walks the levels backwards, from the blurriest to the sharpest and then to
            // the new scene itself.
            DrawLevel(target, n - k - 1, 255);
            DrawLevel(target, n - k - 2, s);
        } else if (k == n - 1) {
            DrawLevel(target, 0, 255);
            Blt(target, frame, 0, 0, s);
        } else {
            Blt(target, frame, 0, 0, 255);
        }
        // The old frame goes on last and fades out, covering the first, blurriest levels at the
        // start.
        Blt(target, from_.get(), 0, 0, uint32_t(255 - fadeOpacity_));
    } else {
        const uint32_t k = std::min(stage_, n + 1);
        if (k == 0) {
            // Mode 2 needs no separate fade on top, because its levels already contain both
            // frames.
            Blt(target, from_.get(), 0, 0, 255);
            DrawLevel(target, 0, s);
        } else if (k < n) {
            DrawLevel(target, k - 1, 255);
            DrawLevel(target, k, s);
        } else if (k == n) {
            DrawLevel(target, n - 1, 255);
            Blt(target, frame, 0, 0, s);
        } else {
            Blt(target, frame, 0, 0, 255);
        }
    }
    return S_OK;
}
