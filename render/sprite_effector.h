// The sprite effector: a sprite that, while active, opens a render layer of its own in the root
// job's frame pass. Every drawable the pass reaches after it is drawn into the effector's render
// target instead of the enclosing one; the effector itself is drawn first into that target by a
// plug-in that reads the enclosing layer's picture as its source.
//
// Its flag word (GetFlags, read once per frame by the root job) is 1 while inactive, else
// 0x100009 (drawable, opens a layer), with 2 added when the plug-in draws (plug-in flag 0x0001)
// and 4 added while it is frozen with no refresh pending (the layers below are then neither
// recomposed nor redrawn). Reading the flags clears a pending refresh.
//
// The operations the root job calls are GetRenderTarget, SetSourceTarget, MergeDirtyRects and
// ResetDirtyRects. The effector's own operations are declared here in their slot order; they
// stay pure until the effector itself is built, so that test fakes can stand in for it.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "sprite/sprite_base.h"
#include "platform/types.h"
#include "render/bg.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"

class KestSpriteEffector;

// Plug-in flag word bits.
constexpr uint32_t KEST_PLUGIN_DRAWN = 0x0001;        // the effector is drawn (job flag 2)
constexpr uint32_t KEST_PLUGIN_DIRTY_ALL = 0x1000;    // every frame the whole render target is dirty
constexpr uint32_t KEST_PLUGIN_KEEP_DIRTY = 0x2000;   // the render target's set survives the drawing
constexpr uint32_t KEST_PLUGIN_MERGE_OUTER = 0x4000;  // the enclosing layer's set is added
constexpr uint32_t KEST_PLUGIN_FIRST_FULL = 0x8000;   // first frame whole, second frame cleared

// What draws an effector's layer.
class IKEffectorPlugin : public IUnknown {
public:
    virtual uint32_t GetFlags() = 0;
    // The effector joined a tree under a root.
    virtual HRESULT Attach(KestSpriteEffector* effector) = 0;
    // The effector left the tree.
    virtual HRESULT Detach() = 0;
    // True keeps the effector running; false removes it from the tree.
    virtual bool Update(IKBg* source) = 0;
    // Once per frame before the effector's rectangles are drawn.
    virtual HRESULT Prepare(IKBg* render, IKBg* source) = 0;
    // Draws the layer's content for one dirty rectangle.
    virtual HRESULT Draw(IKBg* target, const RECT* clip, IKBg* source) = 0;
    virtual ~IKEffectorPlugin() {}
};

class KestSpriteEffector : public KestSprite {
public:
    // Job flag bits of an effector (read by the root job).
    static constexpr uint32_t kFlagsInactive = 0x1;
    static constexpr uint32_t kFlagsActive = 0x100009;  // drawable, opens a render layer
    static constexpr uint32_t kFlagDrawn = 0x2;
    static constexpr uint32_t kFlagFreezeBelow = 0x4;

    KestSpriteEffector() = default;
    ~KestSpriteEffector() override {}

    // The effector's own operations, in slot order after those of KestSprite.
    virtual HRESULT SetRenderTarget(IKDrawTarget* target) = 0;
    // The target the effector's layer is drawn into (the layer's canvas).
    virtual IKDrawTarget* GetRenderTarget() = 0;
    virtual HRESULT SetActive(bool active) = 0;
    virtual bool IsActive() = 0;
    // A change from false to true sets refresh pending.
    virtual HRESULT SetFrozen(bool frozen) = 0;
    virtual HRESULT RequestRefresh() = 0;
    virtual bool IsFrozen() = 0;
    // The target whose picture the plug-in reads; the root job sets it every frame.
    virtual HRESULT SetSourceTarget(IKDrawTarget* target) = 0;
    virtual IKDrawTarget* GetSourceTarget() = 0;
    virtual HRESULT SetPlugin(IKEffectorPlugin* plugin) = 0;
    virtual IKEffectorPlugin* GetPlugin() = 0;
    virtual bool IsAttached() = 0;
    // Moves dirty areas of the layer below (its set, or null when that layer is frozen) into
    // the render target's set, as the plug-in's flags say.
    virtual HRESULT MergeDirtyRects(IKMultiRects* outer) = 0;
    // Clears the render target's set unless the plug-in keeps it.
    virtual HRESULT ResetDirtyRects() = 0;

protected:
    ref_ptr<IKDrawTarget> renderTarget_;
    ref_ptr<IKDrawTarget> sourceTarget_;
    int32_t drawnFrames_ = 0;
    bool active_ = false;
    bool frozen_ = false;
    bool refreshPending_ = false;
    DrawState ownState_;
    ref_ptr<IKEffectorPlugin> plugin_;
};
