// SfCrossFade: the transition that blends the frozen old frame into the new scene. Without a
// rule map every pixel moves from old to new at the same pace; with one (an alpha map) each
// pixel changes when the fade level passes its rule value, over a soft band of `softness`
// values. The level follows an easing curve (KestEaseValue) from 255 (old frame) to 0 (new).
//
//   fader->SetFader(new SfCrossFade(4), 500);                              // plain
//   fader->SetFader(new SfCrossFade(map, 32, false, nullptr, 1), 1200);    // rule map
//   fader->SetFader(new SfCrossFade(rulePicture, 32, true, nullptr, 1), 1200);
//
// Created with a count of 0: the scene fader takes the first reference.
#pragma once
#include <cstdint>

#include "render/alpha_map.h"
#include "render/scene_fader.h"

class IKBg;

class SfCrossFade : public KestUnknown<IKFaderPlugin> {
public:
    static constexpr uint32_t kFlags = 0xE001;

    // A plain fade with the easing type (0 linear, 1 quadratic ease-out, 2 sine ease-out,
    // 3 sine ease-in, 4 sine ease-in-out; another type keeps the old frame to the end).
    explicit SfCrossFade(int32_t easing);
    // A rule fade over the map: used as it is when it has the old frame's size (inverting it
    // then changes the caller's map), else tiled from origin (null: (0, 0)). Softness 0 acts
    // as 1, a hard edge. A null or empty map gives the plain fade.
    SfCrossFade(IKAlphaMap* map, uint8_t softness, bool invert, const POINT* origin, int32_t easing);
    // As above with the rule taken from the grey values of a picture (CreateFromPicture).
    SfCrossFade(IKBg* rulePicture, uint8_t softness, bool invert, const POINT* origin, int32_t easing);
    ~SfCrossFade() override;

    uint32_t GetFlags() override { return kFlags; }
    HRESULT BeginFrom(int32_t ms, IKBg* from) override;
    HRESULT BeginFromTo(int32_t, IKBg*, IKBg*) override { return S_OK; }
    HRESULT Step(int32_t ms, int32_t elapsed, IKBg* frame) override;
    HRESULT End() override;
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* to) override;

    // Every pixel of clip (inside the target, both pictures and the map) mixed from the old
    // frame and `to`, per byte: to + 2 * ((from - to) * w >> 16), w = level * 128 for DrawMix,
    // the weight of the pixel's rule value for DrawRule.
    HRESULT DrawMix(IKBg* target, const RECT* clip, IKBg* to);
    HRESULT DrawRule(IKBg* target, const RECT* clip, IKBg* to);

    uint8_t GetLevel() const { return level_; }
    const uint16_t* GetWeights() const { return weights_; }
    IKAlphaMap* GetRuleMap() { return rule_.get(); }

    // The weight table (old-frame weight x 128 per rule value) of a level and a softness.
    static void BuildWeights(uint16_t* table, uint8_t level, uint8_t softness);

private:
    void SetSourceMap(ref_ptr<IKAlphaMap> map, uint8_t softness, bool invert, const POINT* origin);
    void TileRuleMap(int32_t width, int32_t height);
    void InvertRuleMap();

    int32_t easing_;
    uint8_t level_ = 0;
    ref_ptr<IKBg> from_;
    ref_ptr<IKAlphaMap> rule_;
    ref_ptr<IKAlphaMap> source_;
    POINT origin_{0, 0};
    uint16_t weights_[256] = {};
    uint8_t softness_ = 1;
    bool invert_ = false;
};
