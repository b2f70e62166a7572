// SfShadingOffFade: the transition that turns the change of scene into a change of focus.
// Mode 0: the old frame dissolves into ever stronger blur while the new frame fades in.
// Mode 1: the new frame starts strongly blurred and sharpens while the old frame fades out.
// Mode 2 (and any other mode): the old frame blurs away, passes through mixtures of both
// blurred frames and resolves into the sharp new frame.
// When the new frame is known (BeginFromTo) three blur levels are built once (the slow step:
// 19 or 28 blurs of the whole frame); each frame then draws two neighbouring pictures of the
// sequence, the upper one with a partial opacity.
//
//   fader->SetFader(new SfShadingOffFade(0, 0), 3000);
//
// Blur levels are padded pictures: the frame at (5, 5) of a picture 11 pixels wider and
// taller, so that an 11 x 11 box fits around every pixel. Created with a count of 0.
#pragma once
#include <cstdint>
#include <vector>

#include "render/scene_fader.h"

class IKBg;

class SfShadingOffFade : public KestUnknown<IKFaderPlugin> {
public:
    static constexpr uint32_t kFlags = 0x3001;
    static constexpr int32_t kPad = 11;  // 5 on the left and top, 6 on the right and bottom

    // The flag is kept and has no effect.
    SfShadingOffFade(int32_t mode, int32_t flag);
    ~SfShadingOffFade() override;

    uint32_t GetFlags() override { return kFlags; }
    HRESULT BeginFrom(int32_t, IKBg*) override { return S_OK; }
    HRESULT BeginFromTo(int32_t ms, IKBg* from, IKBg* to) override;
    HRESULT Step(int32_t ms, int32_t elapsed, IKBg* frame) override;
    HRESULT End() override;
    // Redraws the whole target; the rectangle is not used.
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* frame) override;

    // A new padded picture for a w x h frame; empty when it cannot be made.
    static ref_ptr<IKBg> NewPadded(int32_t w, int32_t h);
    // Fills the border of a padded picture from the outermost pixels of its middle.
    static void ExtendEdges(IKBg* padded);
    // Each middle pixel of dst: per byte, the sum of the 11 x 11 box of src around it
    // times 541, shifted right by 16. The border of dst is not written. Same sizes.
    static void BoxBlur11(IKBg* dst, IKBg* src);
    // Three levels from one picture: blurred 3, 11 and 19 times.
    static std::vector<ref_ptr<IKBg>> BuildLevels(IKBg* picture);
    // Mode 2's levels: the old frame blurred on and on, mixed with the new frame's levels.
    static std::vector<ref_ptr<IKBg>> BuildMixedLevels(IKBg* from, IKBg* to);

    // Stage and stage opacity of a mode at an eased time.
    static void StageAt(int32_t mode, uint32_t ms, uint32_t eased, uint32_t& stage, uint32_t& opacity);

    int32_t GetMode() const { return mode_; }
    uint32_t GetStage() const { return stage_; }
    uint32_t GetStageOpacity() const { return stageOpacity_; }
    int32_t GetFadeOpacity() const { return fadeOpacity_; }
    const std::vector<ref_ptr<IKBg>>& GetLevels() const { return levels_; }

private:
    static bool BlurTimes(ref_ptr<IKBg>& current, int32_t count, int32_t w, int32_t h);
    void DrawLevel(IKBg* target, size_t index, uint32_t opacity) const;

    ref_ptr<IKBg> from_;
    std::vector<ref_ptr<IKBg>> levels_;
    int32_t mode_;
    int32_t flag_;
    uint32_t stage_ = 0;
    uint32_t stageOpacity_ = 0;
    int32_t fadeOpacity_ = 0;
};
