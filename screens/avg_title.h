// The title screen's parts: the five title buttons that rise into place one after another,
// the opening's scrolling picture, and the reports a title run gives the developer tools.
//
//   ref_ptr<AvgTitleButton> b(new AvgTitleButton(0));
//   root->AddChild(b.get(), 210);
//   b->x = 560; b->y = 300;
//   b->GetAppearTimer().Reset(0, AvgTitleButton::kAppearing);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/object.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class AvgTitleButton : public KestBasicButton {
public:
    enum : int32_t { kAppearing = 0, kShown = 1, kHidden = 2 };
    static constexpr int32_t kRise = 40;       // pixels
    static constexpr int32_t kRiseMs = 400;

    explicit AvgTitleButton(int32_t index);
    ~AvgTitleButton() override;

    // Empty: a button that enters the tree keeps its pressed state.
    void OnAttachedToRoot() override;
    // The base look, then the appearance by the appear timer's state (not while locked).
    void UpdateLook() override;

    KestTimeCounter& GetAppearTimer() { return appear_; }
    int32_t GetIndex() const { return index_; }

    int32_t x = 800;  // target left
    int32_t y = 600;  // target top

private:
    KestTimeCounter appear_;
    int32_t index_;
};

class TitleScroll : public KestSprite {
public:
    enum : int32_t { kWaiting = 0, kScrolling = 1, kDone = 2 };
    static constexpr int32_t kTop = -531;

    TitleScroll();
    ~TitleScroll() override;

    void OnFrame() override;

    KestTimeCounter& GetTimer() { return timer_; }
    KestSpriteBg* GetPicture() { return picture_.get(); }
    int32_t duration = 0;

private:
    ref_ptr<KestSpriteBg> picture_;
    KestTimeCounter timer_;
};

// What a title run reports; every member may be empty.
struct AvgTitleEvents {
    // The buttons have started to rise: the logo's place and the buttons.
    std::function<void(int32_t logoX, int32_t logoY, const std::vector<AvgTitleButton*>& buttons)> waiting;
    // A sub-menu ended: the button, its item ids and labels (CP932), its place, the chosen id
    // (-1: cancelled).
    std::function<void(int32_t button, const std::vector<std::pair<int32_t, std::string>>& items, int32_t x, int32_t y,
                       int32_t chosen)>
        menu;
    // The settings program was started (or refused).
    std::function<void(const std::string& program, bool started)> start;
    // Every sprite of the title is built (before the first fade).
    std::function<void()> built;
};
void AvgSetTitleEvents(const AvgTitleEvents* events);

// Pictures and music of the title.
inline constexpr const char* AVG_LOGO_PICTURE = "parts/title/tesk.pgx";
inline constexpr const char* AVG_TITLE_PICTURE = "pic/parts/title/title.pgx";
inline constexpr const char* AVG_TITLE_LOGO_PICTURE = "pic/parts/title/title_logo.pgx";
inline constexpr const char* AVG_TITLE_SCROLL_PICTURE = "pic/parts/title/scroll.pgx";
inline constexpr const char* AVG_TITLE_BUTTON_PICTURE = "pic/parts/title/btn.pgx";
inline constexpr const char* AVG_TITLE_MUSIC = "music/dravin_song_short_offvocal.wav";

