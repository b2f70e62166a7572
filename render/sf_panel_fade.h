// SfPanelFade: the transition that cuts the old frame into square panels on an 8 x 6 grid;
// one after another, in the order of one of eight patterns, each panel turns by 30 degrees,
// grows to 1.2 times its size and fades out, uncovering the new scene. Each panel takes half
// the duration; their starts spread over the other half.
//
//   fader->SetFader(new SfPanelFade(pattern), 1200);
//
// Created with a count of 0: the scene fader takes the first reference.
#pragma once
#include <cstdint>
#include <vector>

#include "render/scene_fader.h"

class IKBg;

class SfPanelFade : public KestUnknown<IKFaderPlugin> {
public:
    static constexpr uint32_t kFlags = 0x3001;

    struct Panel {
        int32_t centreX = 0, centreY = 0;
        int32_t start = 0;  // ms after the transition's start
        uint8_t opacity = 255;
        POINT source[4] = {};       // canvas corners: top-left, top-right, bottom-left, bottom-right
        POINT destination[4] = {};  // target corners, the same order
    };

    // Patterns outside 0..7 act as 0.
    explicit SfPanelFade(int32_t pattern);
    ~SfPanelFade() override;

    uint32_t GetFlags() override { return kFlags; }
    HRESULT BeginFrom(int32_t ms, IKBg* from) override;
    HRESULT BeginFromTo(int32_t, IKBg*, IKBg*) override { return S_OK; }
    HRESULT Step(int32_t ms, int32_t elapsed, IKBg* frame) override;
    HRESULT End() override { return S_OK; }
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* frame) override;

    // The order table of a pattern (8 x 6, row by row; a smaller number starts earlier).
    static const int32_t* PatternTable(int32_t pattern);

    int32_t GetPanelSize() const { return size_; }
    int32_t GetTurnTime() const { return turn_; }
    IKBg* GetCanvas() { return canvas_.get(); }
    const std::vector<Panel>& GetPanels() const { return panels_; }

private:
    void Place(Panel& panel, int32_t elapsed) const;

    int32_t size_ = 0;
    int32_t turn_ = 0;
    int32_t spread_ = 0;
    ref_ptr<IKBg> canvas_;
    std::vector<Panel> panels_;
    int32_t pattern_;
};
