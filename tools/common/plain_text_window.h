// PlainTextWindow: the simplest text window a scene director can play pages with, for the
// developer tools, tests and benchmarks until the game's own window is there. A translucent box
// at (20, 440)-(780, 580) holds the speaker's name, the page text (both text sprites on the
// engine's default font sets, scenario text marks expanded) and a small wait mark in its
// bottom-right corner.
//
//   "text_effect"   reveals the text character by character; ends once every character that
//                   fits is shown (at once after RequestFinish)
//   other states    end at once
//   RequestFinish   also shows the whole text and name at once
//   IsTextDone / IsNameDone   true while the text / name fits its area
//
//   ref_ptr<PlainTextWindow> window(new PlainTextWindow(director));
//   director->SetTextWindow(window.get());
#pragma once
#include <cstdint>

#include "core/object.h"
#include "game/sc_window.h"
#include "sprite/sprite_box.h"
#include "sprite/text_sprite.h"

class PlainTextWindow : public KestScTextWindow {
public:
    // The window's place on the 800 x 600 screen.
    static constexpr int32_t kLeft = 20;
    static constexpr int32_t kTop = 440;
    static constexpr int32_t kWidth = 760;
    static constexpr int32_t kHeight = 140;
    // The box's colour.
    static constexpr KestColor kBoxColour{16, 16, 48, 160};

    explicit PlainTextWindow(KestScDirector* director = nullptr);
    ~PlainTextWindow() override;

    HRESULT SetName(const char* name, const char* trueName) override;
    HRESULT SetText(const char* text) override;
    HRESULT ClearText() override;
    HRESULT SetWaitCursor(bool show) override;
    bool IsWaitCursor() override { return waitCursor_; }
    bool IsTextDone() override;
    bool IsNameDone() override;
    HRESULT RequestFinish(int32_t how) override;
    void UpdateState(int32_t elapsedMs) override;

    KestSpriteBox* GetBox() { return box_.get(); }
    KestTextSprite* GetNameSprite() { return name_.get(); }
    KestTextSprite* GetTextSprite() { return text_.get(); }
    KestSpriteBox* GetWaitMark() { return mark_.get(); }

private:
    // True once every character the layout placed is shown.
    static bool IsShown(KestTextSprite* sprite);

    ref_ptr<KestSpriteBox> box_;
    ref_ptr<KestTextSprite> name_;
    ref_ptr<KestTextSprite> text_;
    ref_ptr<KestSpriteBox> mark_;
    bool waitCursor_ = false;
};
