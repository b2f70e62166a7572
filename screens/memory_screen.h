// AVGMemoryScreen: the gallery (recollection mode). It shows a background, the layout, three
// mode buttons (pictures, scenes, music), a return button and the three mode windows, one
// visible at a time; its modal loop switches modes with a cross fade, opens the picture
// viewer and replays a chosen scene through the scenario player with a director and a
// toolbar of its own.
//
//   ref_ptr<AVGMemoryScreen> gallery(new AVGMemoryScreen());
//   gallery->Open(0);
//   gallery->Run();
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"
#include "screens/memory_gallery.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class AVGMemoryScreen : public KestObject {
public:
    AVGMemoryScreen();
    ~AVGMemoryScreen() override;

    // Builds the screen, selects the mode (above 2: no window and no button) and fades it in.
    virtual HRESULT Open(uint32_t mode);
    // The modal loop; returns after the screen has been closed and faded out.
    virtual HRESULT Run();
    // Takes every sprite and window out of the job tree and releases it.
    virtual HRESULT Close();

    int32_t GetMode() const { return mode_; }
    KestBasicButton* GetModeButton(int32_t i) { return modeButtons_[i].get(); }
    KestBasicButton* GetReturnButton() { return returnButton_.get(); }
    YornMemoryCgWin* GetCgWin() { return cgWin_.get(); }
    YornMemoryEventWin* GetEventWin() { return eventWin_.get(); }
    YornMemoryBgmWin* GetBgmWin() { return bgmWin_.get(); }
    KestSpriteBg* GetBackground() { return background_.get(); }
    KestSpriteBg* GetLayout() { return layout_.get(); }

private:
    KestScWindow* WindowOf(int32_t mode);
    void SwitchMode();
    void ReplayScene(int32_t number);

    ref_ptr<KestSpriteBg> background_;
    ref_ptr<KestSpriteBg> layout_;
    ref_ptr<KestBasicButton> modeButtons_[3];
    ref_ptr<KestBasicButton> returnButton_;
    ref_ptr<YornMemoryEventWin> eventWin_;
    ref_ptr<YornMemoryCgWin> cgWin_;
    ref_ptr<YornMemoryBgmWin> bgmWin_;
    KestScWindow* hidden_ = nullptr;  // not owned
    KestScWindow* shown_ = nullptr;   // not owned
    int32_t mode_ = 0;
};
