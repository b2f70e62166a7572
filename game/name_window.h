// Two small sprites of the text window: AVG_NameWindow, the name plate above the text, a
// scenario window whose states "open" and "close" fade the plate and the speaker's name in
// (160 ms) and out (100 ms); and AvgWaitCursor, the click-wait cursor that cycles through the
// three cells of "parts/frame/waitcur.pgx" every 1050 ms.
//
//   ref_ptr<AVG_NameWindow> plate(new AVG_NameWindow());
//   plate->SetPlate(picture, 0);
//   plate->SetNameSprite(name, 12, 8);
//   plate->Open();        // fades in from the next frame; Close fades out
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "game/sc_window.h"
#include "sprite/sprite_bg.h"
#include "sprite/text_sprite.h"

class IKBg;

class AVG_NameWindow : public KestScWindow {
public:
    AVG_NameWindow();
    ~AVG_NameWindow() override;

    // Visibility and opacity act on the plate only: the window stays visible at 255 and the
    // name keeps its own values (the text window's opacity setting reaches the plate).
    void SetVisible(bool visible) override;
    HRESULT SetAlpha(uint8_t alpha) override;
    void UpdateState(int32_t elapsedMs) override;

    // The plate picture showing `cell`; the window takes the plate's size and clips the plate
    // and the name to it.
    HRESULT SetPlate(IKBg* picture, int32_t cell);
    // The name sprite at (x, y) inside the window, clipped to the plate.
    HRESULT SetNameSprite(KestTextSprite* sprite, int32_t x, int32_t y);
    // Fades the plate in unless it is shown; fades it out when it is shown. A Close before
    // the first frame of a pending "open" cancels that open: the plate stays hidden.
    HRESULT Open();
    HRESULT Close();
    // True from the first frame of "open" to the first frame of "close".
    bool IsShown() const { return shown_; }
    KestSpriteBg* GetPlate() { return plate_.get(); }

private:
    void FitToPlate();

    bool shown_ = false;
    ref_ptr<KestSpriteBg> plate_;
    ref_ptr<KestTextSprite> name_;
    int32_t nameX_ = 0;
    int32_t nameY_ = 0;
};

class AvgWaitCursor : public KestSprite {
public:
    // Loads "parts/frame/waitcur.pgx"; the cycle starts now.
    AvgWaitCursor();
    ~AvgWaitCursor() override;

    void OnFrame() override;
    KestSpriteBg* GetPicture() { return picture_.get(); }

private:
    ref_ptr<KestSpriteBg> picture_;
    KestTimeCounter counter_;
};

// The cell of the wait cursor t ms after its creation: 0, 1, 2 for 350 ms each.
int32_t AvgWaitCursorCell(int32_t t);
