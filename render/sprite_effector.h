// The sprite effector: a sprite that, while active, opens a render layer of its own in the root
// job's frame pass. Every drawable the pass reaches after it is drawn into the effector's render
// target instead of the enclosing one; the effector itself is drawn first into that target by a
// plug-in that reads the enclosing layer's picture as its source.
//
// Its flag word (GetFlags, read once per frame by the root job) is 1 while inactive or without
// a render target (under a root that has no draw target), else
// 0x100009 (drawable, opens a layer), with 2 added when the plug-in draws (plug-in flag 0x0001)
// and 4 added while it is frozen with no refresh pending (the layers below are then neither
// recomposed nor redrawn). Reading the flags clears a pending refresh.
//
// The operations the root job calls are GetRenderTarget, SetSourceTarget, MergeDirtyRects and
// ResetDirtyRects. Created by class identifier (CLSID_KestSpriteEffector); the scene fader is
// its main user. Test fakes derive from it and stand in for any operation.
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

    // Inactive, not frozen, with the default plug-in.
    KestSpriteEffector();
    // Releases the plug-in, the source target and the render target, in this order.
    ~KestSpriteEffector() override;

    // KestJob.
    uint32_t GetFlags() override;
    // Makes a render target of the root's size when none is held, attaches the plug-in and
    // restarts the drawn-frame count.
    void OnAttachedToRoot() override;
    // While active: the plug-in's Update with the source picture; false leaves the tree.
    void OnFrame() override;
    void OnDetach() override;

    // KestSprite: drawing goes to the plug-in; the effector composes nothing and reports its
    // own record (its render target's whole area) as both world states.
    void BeginDraw() override;
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override;
    void EndDraw() override;
    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override;
    DrawState* GetWorldState() override;
    DrawState* GetPrevWorldState() override;
    // Repaints the area of its own record; the record is kept (it follows the render target).
    void ReleaseDrawState(bool reset) override;

    // The effector's own operations, in slot order after those of KestSprite.
    virtual HRESULT SetRenderTarget(IKDrawTarget* target);
    // The target the effector's layer is drawn into (the layer's canvas).
    virtual IKDrawTarget* GetRenderTarget();
    virtual HRESULT SetActive(bool active);
    virtual bool IsActive();
    // A change from false to true sets refresh pending.
    virtual HRESULT SetFrozen(bool frozen);
    virtual HRESULT RequestRefresh();
    virtual bool IsFrozen();
    // The target whose picture the plug-in reads; the root job sets it every frame.
    virtual HRESULT SetSourceTarget(IKDrawTarget* target);
    virtual IKDrawTarget* GetSourceTarget();
    virtual HRESULT SetPlugin(IKEffectorPlugin* plugin);
    virtual IKEffectorPlugin* GetPlugin();
    virtual bool IsAttached();
    // Moves dirty areas of the layer below (its set, or null when that layer is frozen) into
    // the render target's set, as the plug-in's flags say.
    virtual HRESULT MergeDirtyRects(IKMultiRects* outer);
    // Clears the render target's set unless the plug-in keeps it.
    virtual HRESULT ResetDirtyRects();

    // Frames drawn since the last attachment (EndDraw calls).
    int32_t GetDrawnFrameCount() const { return drawnFrames_; }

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

// The plug-in of an effector whose caller brings none: the layer shows the source unchanged.
class innerSpriteEffectorDefaultPlugin : public KestUnknown<IKEffectorPlugin> {
public:
    uint32_t GetFlags() override;
    HRESULT Attach(KestSpriteEffector* effector) override;
    HRESULT Detach() override;
    bool Update(IKBg* source) override;
    HRESULT Prepare(IKBg* render, IKBg* source) override;
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* source) override;
};
