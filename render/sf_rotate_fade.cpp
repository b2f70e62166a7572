// SfRotateFade (see sf_rotate_fade.h). Trigonometry in single precision (render/fade_math.h).
#include "render/sf_rotate_fade.h"

#include <algorithm>

#include "core/float_int.h"
#include "render/bg.h"
#include "render/fade_math.h"

SfRotateFade::SfRotateFade(int32_t flags, float turns) : flags_(flags), turns_(turns) {}

SfRotateFade::~SfRotateFade() = default;

HRESULT SfRotateFade::BeginFrom(int32_t /*ms*/, IKBg* from) {
    // Draw reads the old frame straight from this reference. End does not drop it, so it is held
    // until the next BeginFrom or the destructor.
    from_ = ref_ptr<IKBg>(from);
    return S_OK;
}

HRESULT SfRotateFade::Step(int32_t ms, int32_t elapsed, IKBg* /*frame*/) {
    ms = std::max(ms, 0);
    // Tested first, so a duration of 0 never reaches the division below.
    if (elapsed >= ms) {
        progress_ = 1.0f;
    } else if (elapsed < 0) {
        progress_ = 0.0f;
    } else {
        // Quadratic ease-out: at 300 of 1200 ms u = 0.75 and the progress is already 0.4375.
        const float u = 1.0f - float(elapsed) / float(ms);
        progress_ = 1.0f - u * u;
    }
    return S_OK;
}

SfRotateFade::Pose SfRotateFade::PoseAt(float progress) const {
    // The progress, already eased by Step, is counted in thousandths and then eased again by each
    // curve below.
    const int32_t n = KestTruncToInt32(progress * 1000.0f);
    const float a = 2.0f * kKestFadePi * turns_;
    const float quarter = kKestFadePi * 0.5f;
    Pose p{};
    // The old frame's curve runs to 1200, not 1000, so at progress 1 it has covered only 1 -
    // cos(75 degrees), about 0.74 of its angle, and is still moving when the transition ends.
    if (a == 0.0f || n < 0)
        p.oldAngle = 0.0f;
    else if (n >= 1200)
        p.oldAngle = a;
    else
        p.oldAngle = a * (1.0f - KestFadeCos(quarter * float(n) / 1200.0f));
    if (a == 0.0f || n < 0) {
        p.newAngle = a;
    } else if (n >= 1000) {
        p.newAngle = 0.0f;
    } else {
        // Unwinds from the full angle to 0, so the new frame ends upright; at n = 500 a quarter of
        // the angle is left.
        const float u = 1.0f - float(n) / 1000.0f;
        p.newAngle = a * (u * u);
    }
    if (flags_ & 0x04) {
        p.oldAngle = -p.oldAngle;
        p.newAngle = -p.newAngle;
    }
    if (n >= 1000) {
        p.oldScale = 2.0f;
        p.newScale = 1.0f;
    } else if (n < 0) {
        p.oldScale = 1.0f;
        p.newScale = 2.0f;
    } else {
        // The old frame grows from 1 to 2 while the new one shrinks from 2 to 1; at n = 500 they
        // are at 1.29 and 1.25.
        p.oldScale = 2.0f - KestFadeCos(quarter * float(n) / 1000.0f);
        const float u = 1.0f - float(n) / 1000.0f;
        p.newScale = 1.0f + u * u;
    }
    return p;
}

void SfRotateFade::Corners(int32_t w, int32_t h, float a, float s, POINT out[4]) {
    const int32_t hw = w / 2, hh = h / 2;
    // Same corner order as the source quad in DrawFrame: top-left, top-right, bottom-left,
    // bottom-right. Both must change together.
    const float x[4] = {float(-hw), float(hw), float(-hw), float(hw)};
    const float y[4] = {float(-hh), float(-hh), float(hh), float(hh)};
    for (int i = 0; i < 4; ++i) out[i] = KestFadeTurn(x[i], y[i], a, s, 0.5f + float(hw), 0.5f + float(hh));
}

namespace {

// One frame: turned onto its corners, or stretched about the middle, or drawn in place.
void DrawFrame(IKBg* target, IKBg* picture, bool turn, bool zoom, float angle, float scale, int32_t opacity,
               const RECT* clip) {
    int32_t w = 0, h = 0;
    target->QuerySize(&w, &h);
    // Turning wins over zooming, and it applies the scale as well, whether or not the zoom flag is
    // set.
    if (turn) {
        const POINT source[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        POINT corners[4];
        SfRotateFade::Corners(w, h, angle, scale, corners);
        target->BltQuad(picture, source, corners, opacity, clip, 0, 0);
    } else if (zoom) {
        // 800 pixels at 1.25 become 1000, placed at 400 - 500 = -100, which keeps the middle in
        // place.
        const SIZE size{KestTruncToInt32(float(w) * scale), KestTruncToInt32(float(h) * scale)};
        target->Blt(picture, w / 2 - size.cx / 2, h / 2 - size.cy / 2, opacity, nullptr, &size, clip, 0);
    } else {
        target->Blt(picture, 0, 0, opacity, nullptr, nullptr, clip, 0);
    }
}

}  // namespace

HRESULT SfRotateFade::Draw(IKBg* target, const RECT* clip, IKBg* frame) {
    if (!target || !target->GetBits()) return S_OK;
    const Pose p = PoseAt(progress_);
    // The old frame is drawn opaque as the ground; the new one goes over it with an opacity that
    // follows the progress, 111 at 0.4375.
    if (from_) DrawFrame(target, from_.get(), flags_ & 0x02, flags_ & 0x20, p.oldAngle, p.oldScale, 255, clip);
    if (frame)
        DrawFrame(target, frame, flags_ & 0x01, flags_ & 0x10, p.newAngle, p.newScale,
                  KestTruncToInt32(progress_ * 255.0f), clip);
    return S_OK;
}
