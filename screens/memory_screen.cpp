// The gallery screen (see memory_screen.h): building and closing it, its modal loop, the mode
// switch and the scene replay.
#include "screens/memory_screen.h"

#include <string>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "game/toolbar.h"
#include "game/common_parts.h"
#include "game/pattern_button.h"
#include "game/screen_fade.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "screens/memory_gallery.h"

namespace {

// Runs the gallery as a modal screen whose sprites and windows hang in the root job's tree. Open
// builds everything and attaches it, Run polls the buttons and lists between frames, and Close
// detaches and releases it all. A scene replay closes the whole gallery, plays the scene and opens
// the gallery again in the same mode, so pointers to its windows or buttons do not outlast a
// replay. Visible changes are placed between AvgFreezeScreen and AvgCrossFade, so that the fade
// leads from the old view to the new one.
constexpr const char* kBackground = "pic/bg/bg5090b.pgx";
constexpr const char* kMemoryPicture = "pic/parts/memory/memory.pgx";
constexpr const char* kModeButtons = "pic/parts/memory/btn_memories.pgx";
constexpr const char* kReturnButton = "pic/parts/memory/btn_memory_return.pgx";
constexpr const char* kWhite = "pic/bg/w.pgx";
constexpr const char* kGalleryMusic = "music/m01.wav";
// Escape and the right mouse button.
constexpr uint32_t kActionLeave = 0x10000020;
// Far above the orders 0 to 102 that the gallery's own sprites and windows use.
constexpr int32_t kToolBarOrder = 40000;

// These lookups can give null, so each use in the screen tests the result and goes on without the
// service.
KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }
IKMusicMng* Music() { return KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance); }
IKInput* Input() { return KestIfSingleton<IKInput>::Get(IID_KestInputInstance); }

// Only the left and top of the rectangle are used; its size does not reach the button.
ref_ptr<KestBasicButton> MakeButton(IKBg* picture, int32_t partsIndex, const RECT& at) {
    ref_ptr<AvgPatternSprite> face(new AvgPatternSprite(picture, partsIndex, true));
    ref_ptr<KestBasicButton> button(new KestBasicButton(face.get(), KestUIButton::kPush, false));
    button->SetPosition(at.left, at.top, 0);
    const KestUISprite::KeyNavigation keys{-1, -1, -1, -1, 0};
    button->SetKeyNavigation(&keys);
    return button;
}

bool LeavePressed() {
    IKInput* input = Input();
    // Only bit 0 of the state counts, and without an input object nothing is pressed.
    return input != nullptr && (input->GetState(kActionLeave) & 0x1) != 0;
}

void Remove(KestJob* job) {
    if (job != nullptr) job->RemoveFromParent();
}

}  // namespace

AVGMemoryScreen::AVGMemoryScreen() = default;

// Drops the references in the reverse order of declaration but takes nothing out of the job tree;
// that is the work of Close.
AVGMemoryScreen::~AVGMemoryScreen() {
    bgmWin_.release();
    cgWin_.release();
    eventWin_.release();
    returnButton_.release();
    for (int32_t i = 2; i >= 0; --i) modeButtons_[i].release();
    layout_.release();
    background_.release();
}

// The mode numbers are also the indexes of modeButtons_, so a button and its window share one
// number.
KestScWindow* AVGMemoryScreen::WindowOf(int32_t mode) {
    switch (mode) {
    case 0: return cgWin_.get();
    case 1: return eventWin_.get();
    case 2: return bgmWin_.get();
    default: return nullptr;
    }
}

HRESULT AVGMemoryScreen::Open(uint32_t mode) {
    background_ = KestCreateSpriteBg();
    ref_ptr<IKBg> back = KestLoadBg(kBackground, 5);
    background_->SetBgCell(back.get());
    background_->SetPosition(0, 0, 0);

    ref_ptr<IKBg> memory = AvgLoadPartsPicture(kMemoryPicture);
    // One rectangle serves twice: it cuts the layout out of the picture and gives its place on the
    // screen.
    const RECT win = AvgLayerRect(memory.get(), "win");
    layout_ = KestCreateSpriteBg();
    layout_->SetBgRect(memory.get(), &win);
    layout_->SetPosition(win.left, win.top, 0);

    ref_ptr<IKBg> modes = AvgLoadPartsPicture(kModeButtons);
    for (int32_t i = 0; i < 3; ++i) {
        // The "%btn_common" layers 0 to 2 place the mode buttons and layer 3 the return button,
        // whose face is pattern 0 of a picture of its own.
        modeButtons_[i] = MakeButton(modes.get(), i, AvgLayerRect(memory.get(), "%btn_common", i));
    }
    ref_ptr<IKBg> back_button = AvgLoadPartsPicture(kReturnButton);
    returnButton_ = MakeButton(back_button.get(), 0, AvgLayerRect(memory.get(), "%btn_common", 3));

    cgWin_ = ref_ptr<YornMemoryCgWin>(new YornMemoryCgWin());
    cgWin_->Build(nullptr);
    eventWin_ = ref_ptr<YornMemoryEventWin>(new YornMemoryEventWin());
    eventWin_->Build();
    bgmWin_ = ref_ptr<YornMemoryBgmWin>(new YornMemoryBgmWin());
    bgmWin_->Build();

    // The test guards the array index. A larger mode is still stored in mode_, but turns no button
    // on.
    if (mode <= 2) modeButtons_[mode]->SetOn(true);
    mode_ = static_cast<int32_t>(mode);

    // All pictures and windows are loaded before the freeze; after it only the tree and the
    // visibility change.
    AvgFreezeScreen();
    if (KestRootJob* root = Root()) {
        root->AddChild(background_.get(), 0);
        root->AddChild(layout_.get(), 1);
        // The casts give the braced list one element type, without which the loop would not
        // compile.
        for (KestScWindow* window : {static_cast<KestScWindow*>(bgmWin_.get()), static_cast<KestScWindow*>(cgWin_.get()),
                                     static_cast<KestScWindow*>(eventWin_.get())}) {
            window->SetVisible(false);
            root->AddChild(window, 100);
        }
        for (int32_t i = 0; i < 3; ++i) {
            root->AddChild(modeButtons_[i].get(), 102);
            // All windows go in hidden, and the one whose button is on is then shown, so at most
            // one is visible.
            if (modeButtons_[i]->IsOn()) WindowOf(i)->SetVisible(true);
        }
        root->AddChild(returnButton_.get(), 2);
    }
    AvgCrossFade(700);
    return 0;
}

// Each object is detached while the screen still holds its reference, and released afterwards. A
// second call finds only null pointers and changes nothing. mode_ is kept, because ReplayScene
// needs it to open the same mode again.
HRESULT AVGMemoryScreen::Close() {
    Remove(returnButton_.get());
    returnButton_.release();
    for (int32_t i = 0; i < 3; ++i) {
        Remove(modeButtons_[i].get());
        modeButtons_[i].release();
    }
    Remove(eventWin_.get());
    eventWin_.release();
    Remove(cgWin_.get());
    cgWin_.release();
    Remove(bgmWin_.get());
    bgmWin_.release();
    Remove(layout_.get());
    layout_.release();
    Remove(background_.get());
    background_.release();
    // These plain pointers refer to windows released above and would otherwise dangle.
    hidden_ = shown_ = nullptr;
    return 0;
}

HRESULT AVGMemoryScreen::Run() {
    if (IKMusicMng* music = Music()) music->PlayFile(kGalleryMusic, true, 300, 300, 0);
    KestRunFrame();
    while (!LeavePressed()) {
        if (returnButton_.get() == nullptr || returnButton_->IsOn()) break;
        int32_t id = -1;
        // Fetched anew on each pass, because a replay replaces eventWin_ and its entries.
        const auto& entries = eventWin_->GetEntries();
        // The tests run from left to right, so entries[id] is read only once the id is known to be
        // in range; -1 means that no item is confirmed.
        if (eventWin_->GetList()->GetConfirmItem(&id) && id >= 0 && static_cast<size_t>(id) < entries.size() &&
            entries[id].seen != 0) {
            // The number is passed by value, since the replay releases the window that holds the
            // entries.
            ReplayScene(entries[id].number);
        } else if (cgWin_->GetList()->GetConfirmItem(&id) && id >= 0 &&
                   static_cast<size_t>(id) < cgWin_->GetGroups().size()) {
            // A copy: the viewer runs frames while the window holds the vector.
            const MemoryCgGroup group = cgWin_->GetGroups()[id];
            MemoryRunPictureViewer(cgWin_.get(), group);
        }
        // Comparing with the old mode keeps a press on the current mode's button from starting a
        // fade.
        const int32_t before = mode_;
        for (int32_t i = 0; i < 3; ++i) {
            // With mode 0 on and button 1 pressed, button 0 is turned off, hidden_ becomes the
            // picture window, shown_ the scene window and mode_ 1, so SwitchMode follows.
            if ((modeButtons_[i]->GetButtonFlags() & KestUIButton::kPressBegan) == 0) continue;
            mode_ = i;
            for (int32_t j = 0; j < 3; ++j) {
                if (j == i || !modeButtons_[j]->IsOn()) continue;
                modeButtons_[j]->SetOn(false);
                hidden_ = WindowOf(j);
            }
            shown_ = WindowOf(i);
            if (hidden_ != nullptr && hidden_ != shown_) break;
        }
        if (mode_ != before) SwitchMode();
        KestRunFrame();
    }
    if (returnButton_.get() != nullptr) returnButton_->SetOn(false);
    AvgFreezeScreen();
    AvgFreezeScreen();
    // Closing between the freeze and the fade makes the gallery fade out as a whole.
    Close();
    AvgCrossFade(700);
    return 0;
}

// Expects shown_ and hidden_ to be set by Run. The mode buttons are locked during the fade, so no
// second switch can begin in it, and the focus held before the switch is put back at the end.
void AVGMemoryScreen::SwitchMode() {
    KestRootJob* root = Root();
    KestJob* focus = root != nullptr ? root->GetFocusSprite() : nullptr;
    for (auto& button : modeButtons_) button->SetInputLock(true);
    AvgFreezeScreen();
    if (shown_ != nullptr) shown_->SetVisible(true);
    if (hidden_ != nullptr) hidden_->SetVisible(false);
    AvgCrossFade(700);
    for (auto& button : modeButtons_) button->SetInputLock(false);
    KestRunFrame();
    if (root != nullptr) root->SetFocusSprite(focus);
}

void AVGMemoryScreen::ReplayScene(int32_t number) {
    AvgFreezeScreen();
    // Releases all windows and buttons; until Open runs again below, the members for them are
    // null.
    Close();
    IKMusicMng* music = Music();
    if (music != nullptr && music->IsPlaying()) music->Stop(700);
    AvgCrossFade(700);

    ref_ptr<KestScDirector> director(new AvgDirector(true));
    director->Start();
    ref_ptr<AvgToolBar> bar(new AvgToolBar());
    if (KestRootJob* root = Root()) root->AddChild(bar.get(), kToolBarOrder);

    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
    if (player != nullptr) {
        player->Restart(nullptr);
        // The flag is 1 only around RunMemory and goes back to 0 below, so that it does not stay
        // set after the replay.
        if (settings != nullptr) settings->GetLong("avg/memory/ismemory")->Set(1);
        IKCDBNode* tables = player->GetTableNode();
        // The label is read again from the table by scene number, because the window that could
        // supply it is already gone. A missing label is passed as "".
        IKCDBDataString* label =
            tables != nullptr ? tables->FindString(("/event/" + std::to_string(number) + "/label").c_str()) : nullptr;
        player->RunMemory(director.get(), label != nullptr && label->Get() != nullptr ? label->Get() : "", true);
    }
    if (settings != nullptr) settings->GetLong("avg/memory/ismemory")->Set(0);
    bar->RemoveFromParent();

    AvgFreezeScreen();
    {
        // Puts the kWhite picture between the scene and the gallery, brought in by a fade of 1200
        // ms.
        ref_ptr<KestSpriteBg> white = KestCreateSpriteBg();
        ref_ptr<IKBg> picture = KestLoadBg(kWhite, 5);
        white->SetBgCell(picture.get());
        if (KestRootJob* root = Root()) root->AddChild(white.get(), 100);
        AvgCrossFade(1200);
        AvgFreezeScreen();
        white->RemoveFromParent();
    }
    director->Stop();
    // Builds new windows, so the read marks and percentages are taken afresh after the replay.
    Open(static_cast<uint32_t>(mode_));
    KestRunFrame();
    AvgCrossFade(700);
    if (music != nullptr) music->PlayFile(kGalleryMusic, true, 700, 700, 0);
    bar.release();
    director.release();
}
