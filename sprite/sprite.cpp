// KestSprite: construction, the draw-state record and the local-state operations. The
// composition, hit test and release are in sprite/sprite_world.cpp.
#include <cstring>

#include "core/float_int.h"
#include "sprite/sprite_base.h"

namespace {

// One coordinate of the origin from three flag bits (tested lowest first): 0, half the size,
// the size; without any of them the explicit value.
float ResolveAxis(int32_t bits, int32_t size, float explicitValue) {
    // Tested in float, so an odd size keeps its half pixel: bit 2 with size 101 gives 50.5.
    if (bits & 1) return 0.0f;
    if (bits & 2) return static_cast<float>(size) * 0.5f;
    if (bits & 4) return static_cast<float>(size);
    return explicitValue;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DrawState

KestSprite::DrawState::DrawState() : dirty(0) {
    // Reset leaves the matrix and the corners alone, so a new record has to clear them here or it
    // would start with indeterminate floats.
    std::memset(matrix, 0, sizeof(matrix));
    std::memset(corners, 0, sizeof(corners));
    Reset();
}

// The dirty byte is left out on purpose of the list below: a pending Invalidate survives a reset.
void KestSprite::DrawState::Reset() {
    target = nullptr;
    updated = 0;
    visible = 1;
    alpha = 255;
    for (int i = 0; i < 3; ++i) position[i] = center[i] = origin[i] = 0.0f;
    width = height = 0;
    clip = 0;
    clipRect = RECT{0, 0, 0, 0};
    // Clearing the flag is enough to retire the matrix, since Equals and GetMatrix look at the
    // floats only while it is set.
    matrixFlag = 0;
    inputLock = 0;
    // Until an origin is set, a 100 x 40 sprite resolves to (50, 20).
    originFlags = kOriginCenterX | kOriginCenterY;
}

// Position z, center z, the corners, the input-lock bits and the origin take no part: they
// change nothing on screen by themselves. The matrix is compared byte for byte, so -0.0
// against 0.0 counts as a change.
bool KestSprite::DrawState::Equals(const DrawState& other) const {
    // Must come before the dirty test: two hidden states count as equal even when this one is
    // marked dirty.
    if (!visible && !other.visible) return true;
    // Only this record's mark counts; the one in other is not looked at.
    if (dirty) return false;
    if (target != other.target || visible != other.visible) return false;
    if (position[0] != other.position[0] || position[1] != other.position[1]) return false;
    if (center[0] != other.center[0] || center[1] != other.center[1]) return false;
    if (alpha != other.alpha || width != other.width || height != other.height) return false;
    if (clip != other.clip) return false;
    if (clip && std::memcmp(&clipRect, &other.clipRect, sizeof(RECT)) != 0) return false;
    if (matrixFlag != other.matrixFlag) return false;
    // With the flag clear on both sides the floats may be left over from an earlier matrix, so
    // they are compared only while in force.
    if (matrixFlag && std::memcmp(matrix, other.matrix, sizeof(matrix)) != 0) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// KestSprite

KestSprite::KestSprite() {
    // Without kFlagPaints a plain sprite is composed every frame but not drawn; a derived class
    // that paints has to add that bit.
    flags_ = kFlagDrawable;
    // The DrawState constructor left both marks at 0, so a newly built sprite differs here from
    // one whose records were reset later.
    world_.updated = 1;
    prevWorld_.updated = 1;
}

KestSprite::~KestSprite() = default;

void KestSprite::SetVisible(bool visible) { local_.visible = visible ? 1 : 0; }
// Answers from the local state alone: a sprite under a hidden parent can still return true.
bool KestSprite::IsVisible() { return local_.visible != 0; }

HRESULT KestSprite::SetPositionVector(float x, float y, float z) {
    local_.position[0] = x;
    local_.position[1] = y;
    local_.position[2] = z;
    return S_OK;
}

HRESULT KestSprite::SetPosition(int32_t x, int32_t y, int32_t z) {
    // Goes through the virtual vector form, so an override of that one also sees integer
    // positions.
    return SetPositionVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// Points into the local state: a write through it takes effect like the setter but bypasses any
// override of it.
float* KestSprite::GetPosition() { return local_.position; }

HRESULT KestSprite::SetCenterVector(float x, float y, float z) {
    local_.center[0] = x;
    local_.center[1] = y;
    local_.center[2] = z;
    return S_OK;
}

HRESULT KestSprite::SetCenter(int32_t x, int32_t y) {
    // Also sets the center's z back to 0.
    return SetCenterVector(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

float* KestSprite::GetCenter() { return local_.center; }

HRESULT KestSprite::GetCenterTo(int32_t* x, int32_t* y) {
    if (x) *x = KestTruncToInt32(local_.center[0]);
    if (y) *y = KestTruncToInt32(local_.center[1]);
    return S_OK;
}

HRESULT KestSprite::SetSize(int32_t w, int32_t h) {
    local_.width = w;
    local_.height = h;
    return S_OK;
}

// Calls the virtual SetSize, so a class that restricts sizes there, as KestBasicSlider does,
// restricts this path too.
HRESULT KestSprite::SetSizeFrom(const int32_t* size) { return SetSize(size[0], size[1]); }

HRESULT KestSprite::GetSizeTo(int32_t* w, int32_t* h) {
    if (w) *w = local_.width;
    if (h) *h = local_.height;
    return S_OK;
}

// Callers read {width, height} through this pointer, so height must stay declared directly after
// width in DrawState.
int32_t* KestSprite::GetSize() { return &local_.width; }

HRESULT KestSprite::SetAlpha(uint8_t alpha) {
    local_.alpha = alpha;
    return S_OK;
}

uint8_t KestSprite::GetAlpha() { return local_.alpha; }

HRESULT KestSprite::SetMatrix(const float* m) {
    if (m == nullptr) {
        local_.matrixFlag = 0;
    } else {
        std::memcpy(local_.matrix, m, sizeof(local_.matrix));
        local_.matrixFlag = 1;
    }
    return S_OK;
}

float* KestSprite::GetMatrix() { return local_.matrixFlag ? local_.matrix : nullptr; }

void KestSprite::ResetMatrix(bool reset) {
    // Applying the fresh description still leaves the matrix flag set, with an identity;
    // SetMatrix(nullptr) is what turns the matrix off.
    if (reset) spriteMatrix_ = KestSpriteMatrix();
}

void KestSprite::SetScale(float sx, float sy) { spriteMatrix_.SetScale(sx, sy); }

HRESULT KestSprite::SetClipRect(const RECT* rect) {
    if (rect == nullptr) {
        local_.clip = 0;
    } else {
        local_.clipRect = *rect;
        local_.clip = 1;
    }
    return S_OK;
}

RECT* KestSprite::GetClipRect() { return local_.clip ? &local_.clipRect : nullptr; }

HRESULT KestSprite::SetInheritFlags(int32_t flags) {
    inheritFlags_ = flags;
    return S_OK;
}

int32_t KestSprite::GetInheritFlags() { return inheritFlags_; }

HRESULT KestSprite::Invalidate() {
    local_.dirty = 1;
    return S_OK;
}

HRESULT KestSprite::SetOriginVector(float x, float y, float z) {
    local_.origin[0] = x;
    local_.origin[1] = y;
    local_.origin[2] = z;
    // With the default center bits still set, ResolveOrigin would ignore the x and y just stored.
    local_.originFlags = 0;
    return S_OK;
}

HRESULT KestSprite::SetOriginXYZ(float x, float y, float z) { return SetOriginVector(x, y, z); }

// Writes the fields itself, unlike SetPosition, so an override of SetOriginVector is not called
// from here.
HRESULT KestSprite::SetOrigin(int32_t x, int32_t y, int32_t z) {
    local_.origin[0] = static_cast<float>(x);
    local_.origin[1] = static_cast<float>(y);
    local_.origin[2] = static_cast<float>(z);
    local_.originFlags = 0;
    return S_OK;
}

HRESULT KestSprite::SetOriginFlags(int32_t flags) {
    // The explicit origin is kept, and an axis without bits falls back to it: flags 0x10 give y =
    // 0 and the stored x.
    local_.originFlags = flags;
    return S_OK;
}

float* KestSprite::ResolveOrigin() {
    const int32_t f = local_.originFlags;
    // Flags 0x24 on a 200 x 50 sprite: the low bits are 4, so x = 200; the shifted bits are 2, so
    // y = 25. The size is read now, so a later SetSize needs a new call.
    resolvedOrigin_[0] = ResolveAxis(f & 7, local_.width, local_.origin[0]);
    resolvedOrigin_[1] = ResolveAxis((f >> 4) & 7, local_.height, local_.origin[1]);
    resolvedOrigin_[2] = local_.origin[2];
    return resolvedOrigin_;
}

// Gives the stored values, not the resolved ones: a new sprite reports 0, 0, 0 although its origin
// resolves to the middle.
HRESULT KestSprite::GetOriginXYZ(int32_t* x, int32_t* y, int32_t* z) {
    if (x) *x = KestTruncToInt32(local_.origin[0]);
    if (y) *y = KestTruncToInt32(local_.origin[1]);
    if (z) *z = KestTruncToInt32(local_.origin[2]);
    return S_OK;
}

HRESULT KestSprite::GetOriginXY(int32_t* x, int32_t* y) { return GetOriginXYZ(x, y, nullptr); }

void KestSprite::BeginDraw() {}
void KestSprite::Draw(IKBg*, DrawState*, const RECT*) {}
void KestSprite::EndDraw() {}

KestSprite::DrawState* KestSprite::GetWorldState() { return &world_; }
KestSprite::DrawState* KestSprite::GetPrevWorldState() { return &prevWorld_; }
