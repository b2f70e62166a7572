// KestSprite: the job that is drawn; KestUISprite: the sprite that takes part in input;
// KestSpriteMatrix: the transform builder every sprite owns.
//
// The job tree, the root job's frame and input passes and the dirty-rectangle set work on
// these declarations, so any layer may include this header; the sprite layer implements them
// (sprite/sprite*.cpp, sprite/matrix4.cpp, sprite/ui_sprite.cpp). Virtual operations are
// declared in their slot order after those of KestJob.
//
// Matrices are 16 floats, row-major, in the row-vector convention: a point is the row
// (x, y, z, 1) multiplied on the left, the translation sits in the last row, and x, y and z
// are divided by the resulting w.
#pragma once
#include <cstdint>
#include <string>

#include "core/job.h"
#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKDrawTarget;
class IKMouse;
class IKInput;
class KestSprite;

// (b * (a + (a >> 7))) >> 8: the product of two 8-bit alphas (255 x b gives b).
uint8_t KestMulAlpha8(uint8_t a, uint8_t b);
// m = identity with (x, y, z) in the last row.
void KestMatrix4SetTranslation(float* m, float x, float y, float z);
// out = a x b (a applied first); out may be a or b.
void KestMatrix4Multiply(float* out, const float* a, const float* b);
// out = (p.x, p.y, p.z, 1) x m with x, y and z divided by w; out may be p.
void KestMatrix4Transform(float* out, const float* m, const float* p);
// out = the inverse of m; out may be m. Never fails: a singular matrix gives very large
// values (an exact zero pivot is replaced by 1.0e-20).
void KestMatrix4Invert(float* out, const float* m);

// Turns rotation angles, two scales, a skew, a depth mode and an axis order into a sprite's
// matrix. Copying copies every field.
class KestSpriteMatrix : public KestObject {
public:
    struct Params {
        float angle[3] = {0.0f, 0.0f, 0.0f};  // radians; x, y, z in the default order
        float scale[2] = {1.0f, 1.0f};        // applied before everything else
        float scale2[2] = {1.0f, 1.0f};       // applied after the rotation
        float skew[2] = {0.0f, 0.0f};
        int32_t depthMode = 0;  // 0 flat, 1 perspective about the origin, 2 about the screen centre
        std::string axisOrder;  // up to three of "x", "y", "z"; empty: RotZ x RotX x RotY
    };

    KestSpriteMatrix();
    ~KestSpriteMatrix() override;

    void SetScale(float x, float y);
    // angle 2 = z, angle 0 = x, angle 1 = y; the axis order is emptied.
    void SetRotation(float z, float x, float y);
    // Builds the matrix about the sprite's resolved origin and sets it on the sprite (the
    // sprite's matrix flag is always set afterwards, also for the identity). Returns 0.
    HRESULT ApplyTo(KestSprite* sprite);
    // The matrix of the last ApplyTo (the identity before the first).
    const float* GetResult() const { return result_; }

    Params params;

private:
    float result_[16];
};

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
        float matrix[16];
        float corners[4][3];    // projected corners: top-left, top-right, bottom-left, bottom-right
        int32_t inputLock;      // bit 1 locked, bit 2 disabled; 0 in a world state: the parent's
        int32_t originFlags;
        float origin[3];

        DrawState();
        // Every default; the dirty byte, the matrix and the corners stay; updated becomes 0.
        void Reset();
        // Whether this (world) state looks the same as other (the previous world state).
        bool Equals(const DrawState& other) const;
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
    // Origin flag bits (ResolveOrigin): x at 0, half the width, the width; y likewise.
    enum : int32_t {
        kOriginLeft = 1,
        kOriginCenterX = 2,
        kOriginRight = 4,
        kOriginTop = 0x10,
        kOriginCenterY = 0x20,
        kOriginBottom = 0x40,
    };

    KestSprite();
    ~KestSprite() override;

    // --- Local state (nothing shows until the next frame pass composes it) ---
    virtual void SetVisible(bool visible);
    virtual bool IsVisible();
    virtual HRESULT SetPositionVector(float x, float y, float z);
    virtual HRESULT SetPosition(int32_t x, int32_t y, int32_t z);
    virtual float* GetPosition();
    virtual HRESULT SetCenterVector(float x, float y, float z);
    virtual HRESULT SetCenter(int32_t x, int32_t y);
    virtual float* GetCenter();
    virtual HRESULT GetCenterTo(int32_t* x, int32_t* y);
    virtual HRESULT SetSize(int32_t w, int32_t h);
    virtual HRESULT SetSizeFrom(const int32_t* size);
    virtual HRESULT GetSizeTo(int32_t* w, int32_t* h);
    virtual int32_t* GetSize();  // {width, height}
    virtual HRESULT SetAlpha(uint8_t alpha);
    virtual uint8_t GetAlpha();
    // Copies the matrix and sets the matrix flag; null clears the flag.
    virtual HRESULT SetMatrix(const float* m);
    virtual float* GetMatrix();  // null while the flag is clear
    // Copies the rectangle and sets the clip flag; null clears the flag.
    virtual HRESULT SetClipRect(const RECT* rect);
    virtual RECT* GetClipRect();  // null while the flag is clear
    virtual HRESULT SetInheritFlags(int32_t flags);
    virtual int32_t GetInheritFlags();

    // --- Composition, hit test and drawing ---
    // True when the screen point lies inside the world clip and the sprite.
    virtual bool HitTest(const POINT* point);
    // A screen point in the sprite's space: relative to its center when a world matrix is in
    // force, else to its top-left corner.
    virtual float* ScreenToLocal(float* out, const float* in);
    // The next composition reports a change.
    virtual HRESULT Invalidate();
    virtual HRESULT SetOriginVector(float x, float y, float z);
    virtual HRESULT SetOriginXYZ(float x, float y, float z);
    virtual HRESULT SetOrigin(int32_t x, int32_t y, int32_t z);
    virtual HRESULT SetOriginFlags(int32_t flags);
    // The origin by the origin flags and the local size, stored in the resolved origin.
    virtual float* ResolveOrigin();
    virtual HRESULT GetOriginXYZ(int32_t* x, int32_t* y, int32_t* z);
    virtual HRESULT GetOriginXY(int32_t* x, int32_t* y);
    // Called by the draw pass around the drawing of one frame; the base does nothing.
    virtual void BeginDraw();
    // Paints one dirty rectangle into the layer's picture; the base does nothing.
    virtual void Draw(IKBg* picture, DrawState* world, const RECT* rect);
    virtual void EndDraw();
    // Composes the world state from the local state and the parent's world state (null: no
    // parent); true when it differs from the previous frame's.
    virtual bool UpdateWorldState(DrawState* parent, IKDrawTarget* target);
    virtual DrawState* GetWorldState();
    virtual DrawState* GetPrevWorldState();
    // Repaints the area the sprite covered (when visible and attached); with reset, the world
    // and previous world states are reset.
    virtual void ReleaseDrawState(bool reset);

    // --- The sprite's own transform description (not virtual: no slot of their own) ---
    // true replaces the description by a fresh identity one; false does nothing. The matrix in
    // force changes only when the description is applied.
    void ResetMatrix(bool reset);
    // The first scale of the own description.
    void SetScale(float sx, float sy);
    KestSpriteMatrix* GetSpriteMatrix() { return &spriteMatrix_; }
    // Builds the own description about the origin and sets it as the sprite's matrix.
    HRESULT ApplySpriteMatrix() { return spriteMatrix_.ApplyTo(this); }

protected:
    KestSpriteMatrix spriteMatrix_;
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

    KestUISprite();
    ~KestUISprite() override;

    // Drops the focus first when reset is asked and the sprite has it.
    void ReleaseDrawState(bool reset) override;

    // Focus operations go through the root job; without a root they do nothing.
    virtual HRESULT SetFocus();
    virtual HRESULT KillFocus();
    virtual bool HasFocus();
    virtual HRESULT SetEnabled(bool enabled);
    virtual bool IsEnabled();
    virtual HRESULT SetInputLock(bool locked);
    virtual int32_t IsInputLocked();
    // Copies the record and points at the copy; null: no keyboard navigation.
    virtual HRESULT SetKeyNavigation(const KeyNavigation* record);
    virtual KeyNavigation* GetKeyNavigation();
    virtual const char* GetTipText(int32_t level);
    virtual HRESULT SetTipText(const char* text);
    virtual IUnknown* GetTipObject(int32_t level);
    virtual HRESULT SetTipObject(IUnknown* object);
    virtual HRESULT SetTipLevel(int32_t level);
    virtual int32_t GetTipLevel();
    // Per-frame input: lockBits are the world input-lock bits (bit 1 added outside the focus
    // scope); input is null when the sprite has no key-navigation record. Base: false.
    virtual bool OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input);
    virtual void OnGotFocus();
    virtual void OnLostFocus();

protected:
    KeyNavigation* keyNavigation_ = nullptr;
    KeyNavigation keyNavigationRecord_ = {-1, -1, -1, -1, 0};
    int32_t tipLevel_ = 0;
    bool hasTipText_ = false;
    std::string tipText_;
    ref_ptr<IUnknown> tipObject_;
};
