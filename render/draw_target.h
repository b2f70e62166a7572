// The draw target: what the job tree draws into. A picture, the dirty-rectangle set that
// records what changed in it, and a clear colour for erasing. KestDrawTarget2D is the only
// kind; the root job makes the main one, and every sprite effector one of its own.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"
#include "render/bg.h"
#include "render/multi_rects.h"

class IKDrawTarget : public IUnknown {
public:
    // The kind of the target; the root job's frame pass chooses its passes by it (1: world
    // state, input and draw; 2: world state and input; other: input only).
    virtual int32_t GetTargetType() = 0;
    // Makes a new picture of {width, height} and lays the dirty grid over it.
    virtual HRESULT SetSize(const int32_t size[2]) = 0;
    // {width, height} as given to SetSize (0 x 0 before).
    virtual const int32_t* GetSize() = 0;
    // Colour 0xAABBGGRR: opacity in the top byte, red in the low byte.
    virtual HRESULT SetClearColor(uint32_t colour) = 0;
    // Fills the rectangle of the picture with the clear colour (nothing when its opacity is 0).
    virtual HRESULT ClearRect(const RECT* rect) = 0;
    // The dirty-rectangle set (no reference added).
    virtual IKMultiRects* GetDirtyRects() = 0;
    // The picture (no reference added), null before SetSize.
    virtual IKBg* GetPicture() = 0;
    virtual ~IKDrawTarget() {}
};

class KestDrawTarget2D : public KestUnknown<IKDrawTarget> {
public:
    static constexpr uint32_t kDefaultClearColor = 0xFF000000u;  // opaque black
    static constexpr int32_t kCellWidth = 16;
    static constexpr int32_t kCellHeight = 32;

    KestDrawTarget2D();
    ~KestDrawTarget2D() override;

    int32_t GetTargetType() override;
    HRESULT SetSize(const int32_t size[2]) override;
    const int32_t* GetSize() override;
    HRESULT SetClearColor(uint32_t colour) override;
    HRESULT ClearRect(const RECT* rect) override;
    IKMultiRects* GetDirtyRects() override;
    IKBg* GetPicture() override;

    // Lays a grid of the given cell size over the picture (nothing without a picture); the
    // set's flags are kept.
    void ResetDirtyGrid(int32_t cellWidth, int32_t cellHeight);

private:
    int32_t size_[2] = {0, 0};
    uint32_t clearColor_ = kDefaultClearColor;
    ref_ptr<KestMultiRects> dirty_;
    ref_ptr<IKBg> picture_;
};
