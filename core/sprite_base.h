// KestSprite: the job that is drawn, and KestUISprite: the sprite that takes part in input.
//
// The job tree and the root job's frame pass work on these declarations; the sprite layer
// implements the composition, hit test and focus operations (the operations declared pure
// here). Virtual operations are declared in their slot order after those of KestJob.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "core/job.h"
#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKDrawTarget;
class IKMouse;
class IKInput;

// A float coordinate truncated toward zero, held to the 32-bit range (NaN gives 0), so that a
// sprite placed far outside the screen cannot make the conversion undefined.
inline int32_t KestTruncToInt32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

class KestSprite : public KestJob {
public:
    // One draw-state record; a sprite keeps three: local, world and previous world.
    struct DrawState {
        IKDrawTarget* target;   // the draw target the world state was composed for
        uint8_t updated;        // composed at least once since the last reset
        uint8_t dirty;          // forces the next composition to report a change
        uint8_t visible;
        uint8_t alpha;
        float position[3];      // x, y, z in the parent's space
        float center[3];        // the point placed at the position when a matrix is in force
        int32_t width;
        int32_t height;
        uint8_t clip;           // the clip rectangle is in force
        RECT clipRect;          // right and bottom exclusive
        uint8_t matrixFlag;     // the matrix is in force
        float matrix[16];       // row-major, row vectors, translation in the last row
        float corners[4][3];    // projected corners: top-left, top-right, bottom-left, bottom-right
        int32_t inputLock;      // bit 1 locked, bit 2 disabled; 0 in a world state: the parent's
        int32_t originFlags;
        float origin[3];

        DrawState() : dirty(0) {
            std::memset(matrix, 0, sizeof(matrix));
            std::memset(corners, 0, sizeof(corners));
            Reset();
        }
        // Every default; the dirty byte, the matrix and the corners stay; updated becomes 0.
        void Reset() {
            target = nullptr;
            updated = 0;
            visible = 1;
            alpha = 255;
            for (int i = 0; i < 3; ++i) position[i] = center[i] = origin[i] = 0.0f;
            width = height = 0;
            clip = 0;
            clipRect = RECT{0, 0, 0, 0};
            matrixFlag = 0;
            inputLock = 0;
            originFlags = 0x22;
        }
        // Whether this (world) state looks the same as other (the previous world state).
        bool Equals(const DrawState& other) const {
            if (!visible && !other.visible) return true;
            if (dirty) return false;
            if (target != other.target || visible != other.visible) return false;
            if (position[0] != other.position[0] || position[1] != other.position[1]) return false;
            if (center[0] != other.center[0] || center[1] != other.center[1]) return false;
            if (alpha != other.alpha || width != other.width || height != other.height) return false;
            if (clip != other.clip) return false;
            if (clip && std::memcmp(&clipRect, &other.clipRect, sizeof(RECT)) != 0) return false;
            if (matrixFlag != other.matrixFlag) return false;
            if (matrixFlag && std::memcmp(matrix, other.matrix, sizeof(matrix)) != 0) return false;
            return true;
        }
    };

    // Job flag bits read by the frame pass.
    static constexpr uint32_t kFlagDrawable = 1;  // composed every frame
    static constexpr uint32_t kFlagPaints = 2;    // drawn; its areas go to the dirty rectangles
    // Inherit flag bits.
    enum : int32_t {
        kInheritVisible = 1,
        kInheritPosition = 2,
        kInheritAlpha = 4,
        kInheritMatrix = 8,
        kInheritClip = 0x10,
    };

    KestSprite() {
        flags_ = kFlagDrawable;
        world_.updated = 1;
        prevWorld_.updated = 1;
    }
    ~KestSprite() override {}

    // --- Local state (nothing shows until the next frame pass composes it) ---
    virtual void SetVisible(bool visible) { local_.visible = visible ? 1 : 0; }
    virtual bool IsVisible() { return local_.visible != 0; }
    virtual HRESULT SetPositionVector(float x, float y, float z) {
        local_.position[0] = x;
        local_.position[1] = y;
        local_.position[2] = z;
        return S_OK;
    }
    virtual HRESULT SetPosition(int32_t x, int32_t y, int32_t z) {
        return SetPositionVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    virtual float* GetPosition() { return local_.position; }
    virtual HRESULT SetCenterVector(float x, float y, float z) {
        local_.center[0] = x;
        local_.center[1] = y;
        local_.center[2] = z;
        return S_OK;
    }
    virtual HRESULT SetCenter(int32_t x, int32_t y) {
        return SetCenterVector(static_cast<float>(x), static_cast<float>(y), 0.0f);
    }
    virtual float* GetCenter() { return local_.center; }
    virtual HRESULT GetCenterTo(int32_t* x, int32_t* y) {
        if (x) *x = static_cast<int32_t>(local_.center[0]);
        if (y) *y = static_cast<int32_t>(local_.center[1]);
        return S_OK;
    }
    virtual HRESULT SetSize(int32_t w, int32_t h) {
        local_.width = w;
        local_.height = h;
        return S_OK;
    }
    virtual HRESULT SetSizeFrom(const int32_t* size) { return SetSize(size[0], size[1]); }
    virtual HRESULT GetSizeTo(int32_t* w, int32_t* h) {
        if (w) *w = local_.width;
        if (h) *h = local_.height;
        return S_OK;
    }
    virtual int32_t* GetSize() { return &local_.width; }  // {width, height}
    virtual HRESULT SetAlpha(uint8_t alpha) {
        local_.alpha = alpha;
        return S_OK;
    }
    virtual uint8_t GetAlpha() { return local_.alpha; }
    virtual HRESULT SetMatrix(const float* m) {
        if (m == nullptr) {
            local_.matrixFlag = 0;
        } else {
            std::memcpy(local_.matrix, m, sizeof(local_.matrix));
            local_.matrixFlag = 1;
        }
        return S_OK;
    }
    virtual float* GetMatrix() { return local_.matrixFlag ? local_.matrix : nullptr; }
    virtual HRESULT SetClipRect(const RECT* rect) {
        if (rect == nullptr) {
            local_.clip = 0;
        } else {
            local_.clipRect = *rect;
            local_.clip = 1;
        }
        return S_OK;
    }
    virtual RECT* GetClipRect() { return local_.clip ? &local_.clipRect : nullptr; }
    virtual HRESULT SetInheritFlags(int32_t flags) {
        inheritFlags_ = flags;
        return S_OK;
    }
    virtual int32_t GetInheritFlags() { return inheritFlags_; }

    // --- Composition, hit test and drawing (implemented by the sprite layer) ---
    // True when the logical point {x, y} lies inside the world clip and the sprite.
    virtual bool HitTest(const POINT* point) = 0;
    virtual float* ScreenToLocal(float* out, const float* in) = 0;
    virtual HRESULT Invalidate() {
        local_.dirty = 1;
        return S_OK;
    }
    virtual HRESULT SetOriginVector(float x, float y, float z) {
        local_.origin[0] = x;
        local_.origin[1] = y;
        local_.origin[2] = z;
        local_.originFlags = 0;
        return S_OK;
    }
    virtual HRESULT SetOriginXYZ(float x, float y, float z) { return SetOriginVector(x, y, z); }
    virtual HRESULT SetOrigin(int32_t x, int32_t y, int32_t z) {
        return SetOriginVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    virtual HRESULT SetOriginFlags(int32_t flags) {
        local_.originFlags = flags;
        return S_OK;
    }
    virtual float* ResolveOrigin() = 0;
    virtual HRESULT GetOriginXYZ(int32_t* x, int32_t* y, int32_t* z) {
        if (x) *x = static_cast<int32_t>(local_.origin[0]);
        if (y) *y = static_cast<int32_t>(local_.origin[1]);
        if (z) *z = static_cast<int32_t>(local_.origin[2]);
        return S_OK;
    }
    virtual HRESULT GetOriginXY(int32_t* x, int32_t* y) { return GetOriginXYZ(x, y, nullptr); }
    // Called by the draw pass around the drawing of one frame; the base does nothing.
    virtual void BeginDraw() {}
    // Paints one dirty rectangle into the layer's picture; the base does nothing.
    virtual void Draw(IKBg* picture, DrawState* world, const RECT* rect) {}
    virtual void EndDraw() {}
    // Composes the world state from the local state and the parent's world state (null: no
    // parent); true when it differs from the previous frame's.
    virtual bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) = 0;
    virtual DrawState* GetWorldState() { return &world_; }
    virtual DrawState* GetPrevWorldState() { return &prevWorld_; }
    // Repaints the area the sprite covered (when visible and attached); with reset, the world
    // and previous world states are reset.
    virtual void ReleaseDrawState(bool reset) = 0;

protected:
    int32_t inheritFlags_ = -1;
    DrawState local_;
    DrawState world_;
    DrawState prevWorld_;
    float resolvedOrigin_[3] = {0.0f, 0.0f, 0.0f};
};

// The sprite that takes part in input (job flags 0x1001).
class KestUISprite : public KestSprite {
public:
    static constexpr uint32_t kFlagUI = 0x1000;
    static constexpr uint32_t kFlagBarrier = 0x2000;  // hover and navigation searches stop here
    static constexpr uint32_t kFlagNoFocus = 0x4000;  // hit-tested, never focused
    enum : int32_t { kLockLocked = 1, kLockDisabled = 2 };

    // Neighbours: 0 no move, a KestUISprite pointer value, -1 nearest in the pressed direction,
    // -2..-5 nearest to the left, right, above, below. The fifth word has no effect.
    struct KeyNavigation {
        intptr_t left;
        intptr_t right;
        intptr_t up;
        intptr_t down;
        int32_t flag;
    };

    KestUISprite() { flags_ = kFlagDrawable | kFlagUI; }
    ~KestUISprite() override {}

    // Focus operations go through the root job (implemented by the sprite layer).
    virtual HRESULT SetFocus() = 0;
    virtual HRESULT KillFocus() = 0;
    virtual bool HasFocus() = 0;
    virtual HRESULT SetEnabled(bool enabled) {
        if (enabled) {
            local_.inputLock &= ~kLockDisabled;
        } else {
            local_.inputLock |= kLockDisabled;
        }
        return S_OK;
    }
    virtual bool IsEnabled() { return (local_.inputLock & kLockDisabled) == 0; }
    virtual HRESULT SetInputLock(bool locked) {
        if (locked) {
            local_.inputLock |= kLockLocked;
        } else {
            local_.inputLock &= ~kLockLocked;
        }
        return S_OK;
    }
    virtual int32_t IsInputLocked() { return local_.inputLock & kLockLocked; }
    virtual HRESULT SetKeyNavigation(const KeyNavigation* record) {
        if (record == nullptr) {
            keyNavigation_ = nullptr;
        } else {
            keyNavigationRecord_ = *record;
            keyNavigation_ = &keyNavigationRecord_;
        }
        return S_OK;
    }
    virtual KeyNavigation* GetKeyNavigation() { return keyNavigation_; }
    virtual const char* GetTipText(int32_t level) {
        return (tipLevel_ >= level && hasTipText_) ? tipText_.c_str() : nullptr;
    }
    virtual HRESULT SetTipText(const char* text) {
        hasTipText_ = text != nullptr;
        tipText_ = text != nullptr ? text : "";
        return S_OK;
    }
    virtual IUnknown* GetTipObject(int32_t level) { return tipLevel_ >= level ? tipObject_.get() : nullptr; }
    virtual HRESULT SetTipObject(IUnknown* object) {
        tipObject_.reset(object);
        return S_OK;
    }
    virtual HRESULT SetTipLevel(int32_t level) {
        tipLevel_ = level;
        return S_OK;
    }
    virtual int32_t GetTipLevel() { return tipLevel_; }
    // Per-frame input: lockBits are the world input-lock bits (bit 1 added outside the focus
    // scope); input is null when the sprite has no key-navigation record. Base: false.
    virtual bool OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input) { return false; }
    virtual void OnGotFocus() {}
    virtual void OnLostFocus() {}

protected:
    KeyNavigation* keyNavigation_ = nullptr;
    KeyNavigation keyNavigationRecord_ = {-1, -1, -1, -1, 0};
    int32_t tipLevel_ = 0;
    bool hasTipText_ = false;
    std::string tipText_;
    ref_ptr<IUnknown> tipObject_;
};
