// KestRootJob: the root of a job tree and its once-per-frame pass.
//
// The frame pass walks the tree in pre-order (each job records itself, then runs its Step, so
// a job commits its own child changes before its children are visited), then, by the draw
// target's type: composes the world states of the drawables and collects dirty rectangles,
// runs the input pass over the interface sprites (hit test, focus, keyboard navigation,
// dispatch), and draws the dirty areas layer by layer. Render effectors open layers of their
// own. The root job also holds the focus sprite, the focus scope and the capture sprite.
#pragma once
#include <cstdint>
#include <vector>

#include "core/job.h"
#include "core/object.h"
#include "platform/types.h"

class IKDrawTarget;
class IKMultiRects;
class IKMouse;
class IKInput;
class KestSprite;
class KestUISprite;

class KestRootJob : public KestJob {
public:
    // Job flag bits the frame pass reads.
    static constexpr uint32_t kFlagDrawable = 0x1;      // world-state and draw passes
    static constexpr uint32_t kFlagPaints = 0x2;        // drawn; old and new areas become dirty
    static constexpr uint32_t kFlagFreezeBelow = 0x4;   // with a layer opening: layers below frozen
    static constexpr uint32_t kFlagLayer = 0x8;         // with kFlagLayerOwner: opens a render layer
    static constexpr uint32_t kFlagInput = 0x1000;      // receives input (interface sprites)
    static constexpr uint32_t kFlagBarrier = 0x2000;    // input barrier
    static constexpr uint32_t kFlagSwallow = 0x4000;    // stops hit testing without taking focus
    static constexpr uint32_t kFlagLayerOwner = 0x100000;

    // Action identifiers of the direction keys and the triggered bit of their state.
    static constexpr uint32_t kActionUp = 4096;
    static constexpr uint32_t kActionDown = 4097;
    static constexpr uint32_t kActionLeft = 4098;
    static constexpr uint32_t kActionRight = 4099;
    static constexpr uint32_t kStateTriggered = 0x10;

    KestRootJob();
    ~KestRootJob() override;

    // KestJob: the root is its own root, has no hooks and is never a child.
    KestRootJob* GetRoot() override;
    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;
    void ReservedHook() override;
    HRESULT SetParent(KestJob* parent, int32_t order) override;  // E_FAIL

    // The root job's own operations, in slot order.
    virtual HRESULT SetEnabled(bool enabled);
    virtual bool IsEnabled();
    virtual HRESULT FramePass();
    // Creates the main draw target of {width, height} (whole area dirty) and the three dirty
    // sets. Fails, with nothing changed, when the draw target cannot be created.
    virtual HRESULT Init(const int32_t* size);
    // The main draw target's {width, height}, or null without one.
    virtual const int32_t* GetTargetSize();
    virtual HRESULT SetDrawTarget(IKDrawTarget* target, bool clearBeforeDrawing);
    virtual IKDrawTarget* GetDrawTarget();
    virtual HRESULT SetMouseAndInput(IKMouse* mouse, IKInput* input);
    // Each out-parameter is written (with a reference) only when that object is set.
    virtual HRESULT GetMouseAndInput(IKMouse** mouse, IKInput** input);
    // Detaches every child (two frame passes with the job disabled).
    virtual HRESULT RemoveAllChildren();
    // The view rectangle (window client coordinates) and the screen rectangle (logical
    // coordinates); passed on to the mouse's mapping.
    virtual HRESULT SetRects(const RECT* view, const RECT* screen);
    virtual HRESULT GetRects(RECT* view, RECT* screen);
    virtual KestJob* GetFocusSprite();
    // S must be an interface sprite of this tree, visible, without input-lock bits and inside
    // the focus scope (E_FAIL otherwise); null drops the focus. No change while a capture is set.
    virtual HRESULT SetFocusSprite(KestJob* sprite);
    virtual HRESULT SetFocusScope(KestJob* scope);
    virtual KestJob* GetFocusScope();
    // Pins the focus on S (which must take the focus); null ends the capture.
    virtual HRESULT SetCaptureSprite(KestJob* sprite);
    virtual KestJob* GetCaptureSprite();
    // The target of the last layer of the last pass, else the main target: what is presented.
    virtual IKDrawTarget* GetCurrentDrawTarget();
    // The presented set: this frame's dirty area united with the previous frame's.
    virtual IKMultiRects* GetDirtyRects();

private:
    struct NodeEntry {
        KestJob* job;
        uint32_t flags;  // the job's flag word when it was collected
        // The parent the job had when it was collected and that parent's collected flag word
        // (parent null: not known). The world-state pass reads the parent's flags from here:
        // an effector's GetFlags consumes its pending refresh, so it is read once per frame.
        KestJob* parent;
        uint32_t parentFlags;
    };
    // A render layer: its drawables are drawables_[first..last] (first -1: none).
    struct Layer {
        KestJob* owner;  // the job that opened it; null for the base layer
        int32_t first;
        int32_t last;
        bool frozenBelow;
        ref_ptr<IKDrawTarget> target;
    };

    void CollectStep(KestJob* job);
    void WorldStatePass();
    void DrawPass();
    void InputPass();
    void DrawLayer(size_t index);

    // Input-pass helpers (core/root_job_input.cpp).
    struct SpriteRect {
        int32_t x0, y0, width, height;
    };
    bool IsInScope(KestJob* job);
    static SpriteRect RectOf(KestSprite* sprite);
    KestJob* FirstPick();
    KestJob* Search(int32_t direction);
    bool Triggered(uint32_t action);
    KestJob* CollectedReceiver(intptr_t value);

    std::vector<NodeEntry> drawables_;
    std::vector<NodeEntry> receivers_;
    std::vector<NodeEntry> nodes_;
    std::vector<Layer> layers_;
    std::vector<Layer> previousLayers_;
    std::vector<NodeEntry> path_;  // the collected ancestors of the job being collected
    ref_ptr<IKMultiRects> presentedSet_;
    ref_ptr<IKMultiRects> frameSet_;
    ref_ptr<IKMultiRects> previousSet_;
    bool enabled_ = true;
    ref_ptr<IKDrawTarget> drawTarget_;
    ref_ptr<IKInput> input_;
    ref_ptr<IKMouse> mouse_;
    KestJob* focus_ = nullptr;    // not counted
    KestJob* scope_ = nullptr;    // not counted
    KestJob* capture_ = nullptr;  // not counted
    bool clearBeforeDrawing_ = true;
    RECT view_{0, 0, 0, 0};
    RECT screen_{0, 0, 0, 0};
};
