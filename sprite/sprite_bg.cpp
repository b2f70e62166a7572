// KestSpriteBg: picture, cell and layer selection, world-state update and drawing (see
// sprite_bg.h).
#include "sprite/sprite_bg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/float_int.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/cdb.h"
#include "render/bg.h"
#include "render/rect_ops.h"
#include "sprite/bg_info.h"

namespace {

// a - b saturated to 32 bits (corners are saturated already, so b may be INT32_MIN).
int32_t SubSat32(int32_t a, int32_t b) {
    // Widening a to 64 bits makes the whole subtraction 64-bit, so it cannot overflow before the
    // clamp: 2147483647 - (-1) gives 2147483648 and is cut back to 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} - b, INT32_MIN, INT32_MAX));
}

}  // namespace

KestSpriteBg::KestSpriteBg() { flags_ = kFlagDrawable | kFlagPaints; }

KestSpriteBg::~KestSpriteBg() = default;

bool KestSpriteBg::HitTest(const POINT* point) { return KestSprite::HitTest(point); }

// The setters call this before they select anything. After a null picture_ is empty, so the next
// picture counts as new even if it is the one just released, and its description and log state
// start afresh. The null branch leaves description_ as it was, so callers must check picture_
// before they use Description().
bool KestSpriteBg::TakePicture(IKBg* picture) {
    if (picture == nullptr) {
        picture_ = nullptr;
        image_ = nullptr;
        return false;
    }
    if (picture != picture_.get()) {
        picture_ = ref_ptr<IKBg>(picture);
        description_ = nullptr;
        logged_ = false;
    }
    return true;
}

IKCDBNode* KestSpriteBg::Description() {
    // The description is fetched on first need and then kept until TakePicture drops it. A null
    // answer from GetInfo is not remembered, so the picture is asked again on the next call.
    if (!description_ && picture_) description_ = ref_ptr<IKCDBNode>(picture_->GetInfo());
    return description_.get();
}

void KestSpriteBg::LogOnce(const std::string& fault) {
    // An empty fault means nothing went wrong; it returns before logged_ is set, so it does not
    // use up the picture's single message.
    if (logged_ || fault.empty()) return;
    logged_ = true;
    KestSystemLog().Print(fault);
}

HRESULT KestSpriteBg::SetBgLayer(IKBg* picture, const char* layer, int32_t index) {
    // Returning here keeps a null picture a success; going on to SelectLayer would answer E_FAIL,
    // because no picture is held any more.
    if (!TakePicture(picture)) return S_OK;
    return SelectLayer(layer, index);
}

HRESULT KestSpriteBg::SetBgRect(IKBg* picture, const RECT* rect) {
    if (!TakePicture(picture)) return S_OK;
    return SetSourceRect(rect);
}

HRESULT KestSpriteBg::SetBgCell(IKBg* picture) {
    if (!TakePicture(picture)) return S_OK;
    return SelectCell(0);
}

HRESULT KestSpriteBg::GetBg(IKBg** picture, RECT* rect) {
    if (!picture_) return E_FAIL;
    // Either output may be null when the caller wants only the other. The caller must release the
    // reference added here.
    if (picture != nullptr) {
        *picture = picture_.get();
        (*picture)->AddRef();
    }
    if (rect != nullptr) *rect = sourceRect_;
    return S_OK;
}

HRESULT KestSpriteBg::SelectLayer(const char* layer, int32_t index) {
    if (!picture_) return E_FAIL;
    RECT r{0, 0, 0, 0};
    std::string fault;
    KestDescLayerRect(Description(), *picture_->GetRect(), layer, index, &r, &fault);
    LogOnce(fault);
    // The rectangle is stored whatever the lookup found. If it is still all zero, the sprite gets
    // size 0 x 0 and KestChooseBgDrawPath answers kNone for it.
    return SetSourceRect(&r);
}

HRESULT KestSpriteBg::SetSourceRect(const RECT* rect) {
    if (!picture_) return E_FAIL;
    // The rectangle is copied, so callers may pass a local one, as SelectCell does. It is kept
    // exactly as given; only the size derived from it is limited.
    sourceRect_ = rect != nullptr ? *rect : *picture_->GetRect();
    // A rectangle from a caller may be inverted or huge: the size never wraps.
    const int64_t w = int64_t{sourceRect_.right} - sourceRect_.left;
    const int64_t h = int64_t{sourceRect_.bottom} - sourceRect_.top;
    // Negative sizes are passed on rather than raised to zero: left 10 and right 4 hand a width of
    // -6 to SetSize.
    SetSize(static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX)));
    return S_OK;
}

HRESULT KestSpriteBg::SelectCell(int32_t n) {
    if (!picture_) return E_FAIL;
    RECT r{0, 0, 0, 0};
    std::string fault;
    const KestCellResult result = KestDescCellRect(Description(), *picture_->GetRect(), n, true, &r, &fault);
    LogOnce(fault);
    // For kWhole the rectangle in r is ignored, and the null makes SetSourceRect take the
    // picture's own rectangle.
    return SetSourceRect(result == KestCellResult::kWhole ? nullptr : &r);
}

HRESULT KestSpriteBg::GetSourceRect(RECT* out) {
    if (!picture_) return E_FAIL;
    if (out != nullptr) *out = sourceRect_;
    return S_OK;
}

HRESULT KestSpriteBg::SetImage(IKImage* image) {
    image_ = ref_ptr<IKImage>(image);
    return S_OK;
}

IKImage* KestSpriteBg::GetImage() { return image_.get(); }

HRESULT KestSpriteBg::SetBlendType(int32_t type) {
    blendType_ = type;
    return S_OK;
}

int32_t KestSpriteBg::GetBlendType() { return blendType_; }

HRESULT KestSpriteBg::SetHitFlag(bool hit) {
    hitFlag_ = hit;
    return S_OK;
}

bool KestSpriteBg::GetHitFlag() { return hitFlag_; }

bool KestSpriteBg::UpdateWorldState(DrawState* parent, IKDrawTarget* target) {
    // The previous drawn picture is kept alive until this update has taken over its successor.
    const ref_ptr<IKBg> previousPicture = drawnPicture_;
    const RECT previousRect = drawnRect_;
    const int32_t previousBlendType = drawnBlendType_;
    const int32_t previousRedrawKey = drawnRedrawKey_;
    // Draw reads these copies and not the members the setters write, so a picture, rectangle or
    // blend type set after this point is first drawn after the next update.
    drawnPicture_ = picture_;
    drawnRect_ = sourceRect_;
    drawnBlendType_ = blendType_;
    drawnRedrawKey_ = redrawKey_;

    if (image_) {
        const ref_ptr<IKImage> image = image_;  // the image may release itself from the sprite
        image->Update(this);
    }

    // The base update runs before the comparisons and regardless of them, because it composes the
    // world state that Draw needs even when only the picture differs.
    const bool changed = KestSprite::UpdateWorldState(parent, target);
    // False needs every part to be equal. A picture repainted in place keeps its address and
    // rectangle, so only the redraw key can reveal it. Without a picture the rectangle does not
    // count, as nothing is drawn from it.
    if (!changed && drawnBlendType_ == previousBlendType && drawnRedrawKey_ == previousRedrawKey &&
        drawnPicture_.get() == previousPicture.get() &&
        (!drawnPicture_ || KestRectSame(drawnRect_, previousRect))) {
        return false;
    }
    return true;
}

// Tries the simplest blit first and falls through to the more general ones. The corners run
// top-left, top-right, bottom-left, bottom-right. On kNone p is left unwritten, so callers must
// not read it then.
KestBgDrawPath KestChooseBgDrawPath(const KestSprite::DrawState& world, const RECT& source, POINT p[4]) {
    // A source rectangle without pixels (a missing layer, a bad description) draws nothing.
    if (KestRectEmpty(source)) return KestBgDrawPath::kNone;
    if (!world.matrixFlag) {
        // Only the top-left corner is truncated, and the whole size is added to it, so a
        // fractional position never changes the drawn size: position 10.9 less centre 0.5 gives
        // 10, and a width of 50 ends at 60.
        const int32_t x = KestTruncToInt32(world.position[0] - world.center[0]);
        const int32_t y = KestTruncToInt32(world.position[1] - world.center[1]);
        p[0] = POINT{x, y};
        p[3] = POINT{KestAddSat32(x, world.width), KestAddSat32(y, world.height)};
        p[1] = POINT{p[3].x, y};
        p[2] = POINT{x, p[3].y};
        return KestBgDrawPath::kBlt;
    }
    const float(*c)[3] = world.corners;
    for (int i = 0; i < 4; ++i) {
        // A perspective divide by w = 0 gives corners that no blit can place.
        if (!std::isfinite(c[i][0]) || !std::isfinite(c[i][1])) return KestBgDrawPath::kNone;
    }
    for (int i = 0; i < 4; ++i) p[i] = POINT{KestTruncToInt32(c[i][0]), KestTruncToInt32(c[i][1])};
    // The test uses the truncated corners, so a slant that stays within one pixel still counts as
    // upright: x values of 10.2 and 10.7 both become 10. The two >= tests turn away mirrored
    // pictures, which Blt's position and size could not express.
    if (p[0].x == p[2].x && p[0].y == p[1].y && p[1].x == p[3].x && p[2].y == p[3].y && p[1].x >= p[0].x &&
        p[2].y >= p[0].y) {
        return KestBgDrawPath::kBlt;
    }
    // Opposite edges of equal length in x and in y: a parallelogram. (The x test alone would
    // take a turn about the vertical axis, whose top and bottom edges are equally long, for
    // one and draw it flat.)
    const float dx = (c[3][0] - c[2][0]) - (c[1][0] - c[0][0]);
    // Corners (0,0), (100,0), (20,50), (120,50) give dx = 100 - 100 = 0 and dy = 50 - 50 = 0, so
    // affine. Narrowing the bottom edge to run from 10 to 90 gives dx = 80 - 100 = -20, so quad.
    // Differences below one pixel are accepted as rounding.
    const float dy = (c[3][1] - c[1][1]) - (c[2][1] - c[0][1]);
    if (std::fabs(dx) < 1.0f && std::fabs(dy) < 1.0f) return KestBgDrawPath::kAffine;
    return KestBgDrawPath::kQuad;
}

const char* KestBgDrawPathName(KestBgDrawPath path) {
    switch (path) {
        case KestBgDrawPath::kBlt:
            return "blt";
        case KestBgDrawPath::kAffine:
            return "affine";
        case KestBgDrawPath::kQuad:
            return "quad";
        default:
            return "none";
    }
}

void KestSpriteBg::Draw(IKBg* target, DrawState* world, const RECT* rect) {
    if (!drawnPicture_ || target == nullptr || world == nullptr || rect == nullptr) return;
    RECT clip = *rect;
    // With a world clip the drawing area shrinks to the overlap of both rectangles; without any
    // overlap there is nothing to draw.
    if (world->clip && !KestRectIntersect(clip, world->clipRect, *rect)) return;
    IKBg* source = drawnPicture_.get();
    const int32_t alpha = world->alpha;
    POINT p[4];
    switch (KestChooseBgDrawPath(*world, drawnRect_, p)) {
        case KestBgDrawPath::kBlt: {
            // Corners far apart could overflow a plain subtraction: from -2000000000 to 2000000000
            // the width saturates at 2147483647.
            const SIZE size{SubSat32(p[3].x, p[0].x), SubSat32(p[3].y, p[0].y)};
            target->Blt(source, p[0].x, p[0].y, alpha, &drawnRect_, &size, &clip, drawnBlendType_);
            break;
        }
        case KestBgDrawPath::kAffine: {
            // The fourth corner is rebuilt as p1 + p2 - p0, because truncating each corner
            // separately can break the parallelogram: x values 0, 10.6, 5.6 and 16.2 truncate to
            // 0, 10, 5 and 16, while the sum gives 15.
            const POINT dst[4] = {p[0], p[1], p[2],
                                  POINT{SubSat32(KestAddSat32(p[1].x, p[2].x), p[0].x),
                                        SubSat32(KestAddSat32(p[1].y, p[2].y), p[0].y)}};
            target->BltAffine(source, &drawnRect_, dst, alpha, &clip, drawnBlendType_);
            break;
        }
        case KestBgDrawPath::kQuad: {
            const RECT& s = drawnRect_;
            // The source corners follow the same order as p, so each source corner lands on the
            // destination corner with the same index.
            const POINT src[4] = {{s.left, s.top}, {s.right, s.top}, {s.left, s.bottom}, {s.right, s.bottom}};
            target->BltQuad(source, src, p, alpha, &clip, 0, drawnBlendType_);
            break;
        }
        case KestBgDrawPath::kNone:
            break;
    }
}

ref_ptr<KestSpriteBg> KestCreateSpriteBg() {
    ref_ptr<IUnknown> made;
    // Callers must test the result: a failed creation and a success without an object both give an
    // empty reference.
    if (FAILED(KestCreateInstance(CLSID_KestSpriteBg, made)) || !made) return ref_ptr<KestSpriteBg>();
    // The factory of the class makes KestSpriteBg objects (core/class_registry.cpp).
    return ref_ptr<KestSpriteBg>(static_cast<KestSpriteBg*>(made.get()));
}
