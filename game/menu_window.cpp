// AVG_MenuWindow and YornMenuParts (see menu_window.h).
#include "game/menu_window.h"

#include <algorithm>
#include <string>

#include "core/ease_value.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "game/avg_button.h"
#include "game/layer_needs.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"

namespace {

constexpr const char* kFramePicture = "parts/frame/win_menu_base.pgx";
constexpr const char* kBadgePicture = "parts/frame/win_menu_no.pgx";
// The stage's centre column and the distance between the entries' top edges.
constexpr int32_t kCentreX = AVG_MenuWindow::kColumnWidth / 2;
constexpr int32_t kCentreY = 240;
constexpr int32_t kRowStep = 60;
constexpr int32_t kScreenHeight = 600;

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

const std::vector<ref_ptr<IKBg>>* YornMenuFrames::Find(int32_t w) const {
    const auto it = byWidth_.find(w);
    return it != byWidth_.end() ? &it->second : nullptr;
}

void YornMenuFrames::Keep(int32_t w, const std::vector<ref_ptr<IKBg>>& frames) { byWidth_[w] = frames; }

YornMenuParts::YornMenuParts(int32_t index, const char* text, int32_t minWidth, YornMenuFrames* shared)
    : index_(index) {
    background_ = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestLoadStagePicture(kFramePicture);
    AvgLogPictureGaps((std::string("pic/") + kFramePicture).c_str(), picture.get());
    KestBgInfo info(picture.get());
    info.GetLayerRect("%text", 0, &textArea_);

    // Without a rectangle of its own the pattern would show the badge picture's whole first
    // cell (every number at once): such an entry has no badge.
    ref_ptr<IKBg> badges = KestLoadStagePicture(kBadgePicture);
    RECT badgeRect{0, 0, 0, 0};
    if (SUCCEEDED(KestBgInfo(badges.get()).GetLayerRect("%parts", index + 1, &badgeRect))) {
        const int32_t badgeCells[6] = {0, 1, 2, 3, 4, 4};
        badge_ = ref_ptr<KestSpritePatternEx>(new KestSpritePatternEx(badges.get(), index + 1, badgeCells, true));
    }

    label_ = ref_ptr<KestTextSprite>(new KestTextSprite());
    KestFontSetPair pair;
    pair.Set(FONTSET_ChoiceItem, FONTSET_DefaultRuby, 0, 10);
    label_->SetFont(pair);
    label_->SetMargins(0, 0, 0, 0);
    label_->SetAutoSize(true, false);
    label_->StoreDefaultStyle();
    label_->SetSize(minWidth, Height(textArea_));
    label_->SetPosition(textArea_.left, textArea_.top, 0);
    // Script text is markup, never a format: a "%" shows as written.
    label_->AddText(text != nullptr ? text : "");

    RECT num{0, 0, 0, 0};
    info.GetLayerRect("%num", 0, &num);
    if (badge_.get() != nullptr) badge_->SetPosition(num.left, num.top, 0);

    // Every cell's frame has the label's width (at least the minimum): one layout serves all.
    label_->Layout();
    int32_t w = label_->GetSize()[0];
    if (w < minWidth) w = minWidth;
    if (const std::vector<ref_ptr<IKBg>>* same = shared != nullptr ? shared->Find(w) : nullptr) {
        frames_ = *same;
    } else {
        const int32_t cells = info.GetCellCount() > 0 ? info.GetCellCount() : 1;
        const int32_t pictureHeight = picture.get() != nullptr ? Height(*picture->GetRect()) : 0;
        for (int32_t i = 0; i < cells; ++i) {
            RECT cell{0, 0, 0, 0};
            info.GetCellRect(i, &cell);
            frames_.push_back(
                KestCreateBgFromParts(picture.get(), &cell, Width(cell) + (w - Width(textArea_)), pictureHeight));
        }
        if (shared != nullptr) shared->Keep(w, frames_);
    }

    ShowFrame(0);
    if (IKBg* first = frames_.empty() ? nullptr : frames_[0].get()) {
        SetSize(Width(*first->GetRect()), Height(*first->GetRect()));
    }
    AddChild(background_.get(), 0);
    if (badge_.get() != nullptr) AddChild(badge_.get(), 0);
    AddChild(label_.get(), 0);
}

YornMenuParts::~YornMenuParts() = default;

void YornMenuParts::ShowFrame(int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(frames_.size()) || n == shownFrame_) return;
    if (KestSpriteBg* bg = background_.get()) bg->SetBgCell(frames_[static_cast<size_t>(n)].get());
    shownFrame_ = n;
}

void YornMenuParts::OnFrame() {
    KestSpriteParts::OnFrame();
    KestSpritePatternEx* badge = badge_.get();
    const char* look = nullptr;
    if (HasState("disable")) {
        ShowFrame(4);
        look = "disable";
    } else if (HasState("on")) {
        const bool focus = HasState("focus");
        ShowFrame(focus ? 2 : 0);
        look = focus ? "on|focus" : "on";
    } else if (HasState("off")) {
        const bool focus = HasState("focus");
        ShowFrame(focus ? 3 : 1);
        look = focus ? "off|focus" : "off";
    }
    if (badge != nullptr && look != nullptr) badge->SetState(look);
}

AVG_MenuWindow::AVG_MenuWindow(KestScDirector* director) : KestScMenuWindow(director) {}

AVG_MenuWindow::~AVG_MenuWindow() = default;

HRESULT AVG_MenuWindow::SetMenu(IKCDBNode* menu) {
    // The buttons leave in one pass: one by one, outside a rooted tree, each removal would
    // look at every other button.
    for (Entry& entry : entries_) {
        if (entry.button->GetParent() == this) QueueOp(kOpRemove, entry.button.get(), 0);
    }
    if (!entries_.empty() && GetRoot() == nullptr) Step();
    entries_.clear();
    live_.clear();
    liveFocus_ = kLiveUnset;
    defaultEntry_ = -1;
    frames_.Clear();
    menu_ = ref_ptr<IKCDBNode>(menu);
    decided_ = false;
    focusPending_ = false;
    visible_ = false;
    alpha_ = 255;
    locked_ = false;
    shownFirst_ = shownEnd_ = 0;
    if (menu == nullptr) return 0;
    IKCDBData* data = menu->GetData("menu_info/order");
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return 0;
    auto* order = static_cast<IKCDBDataLongArray*>(data);
    for (int32_t i = 0; i < order->GetCount(); ++i) {
        const int32_t id = order->GetAt(i);
        const std::string item = "menu_item/" + std::to_string(id) + "/";
        IKCDBDataString* text = menu->FindString((item + "text").c_str());
        IKCDBDataLong* isDefault = menu->FindLong((item + "default").c_str());
        IKCDBDataLong* show = menu->FindLong((item + "show").c_str());
        const int32_t shown = show != nullptr ? show->Get() : 0;
        if (shown == 0) continue;
        ref_ptr<YornMenuParts> look(new YornMenuParts(static_cast<int32_t>(entries_.size()),
                                                      text != nullptr ? text->Get() : "", kMinWidth, &frames_));
        Entry entry;
        entry.isDefault = isDefault != nullptr && isDefault->Get() != 0;
        entry.id = id;
        entry.button = ref_ptr<KestBasicButton>(new AvgBasicButton<0, 1>(look.get(), KestUIButton::kPush, false));
        KestBasicButton* button = entry.button.get();
        button->SetVisible(false);
        const KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
        button->SetKeyNavigation(&nav);
        if (shown == 2) button->SetEnabled(false);
        if (entry.isDefault && defaultEntry_ < 0) defaultEntry_ = static_cast<int32_t>(entries_.size());
        entries_.push_back(entry);
    }
    // The column's place follows from the number of entries: each entry's place is set once.
    const int32_t n = static_cast<int32_t>(entries_.size());
    shownFirst_ = n;
    for (int32_t i = 0; i < n; ++i) {
        KestBasicButton* button = entries_[static_cast<size_t>(i)].button.get();
        const int32_t top = EntryTop(i);
        button->SetPosition(kCentreX - button->GetSize()[0] / 2, top, 0);
        if (top + button->GetSize()[1] > 0 && top < kScreenHeight) {
            shownFirst_ = std::min(shownFirst_, i);
            shownEnd_ = i + 1;
        }
    }
    if (shownEnd_ == 0) shownFirst_ = 0;
    UpdateLive();
    return 0;
}

int32_t AVG_MenuWindow::EntryTop(int32_t i) const {
    const int32_t n = static_cast<int32_t>(entries_.size());
    return kCentreY + kRowStep * i - (kRowStep * n) / 2;
}

// The entries a direction key can move the focus to from entry i. The root looks for the
// nearest interface sprite in cones that open from the focused one; every entry is centred on
// the same column, so left and right never reach another entry. Up and down, an enabled entry
// no wider than entry i lies in the narrowest cone, and of the entries in one cone the nearest
// wins: the key's entry is that one or one nearer. The entries up to it (all of them when
// there is none) are wanted.
void AVG_MenuWindow::WantNeighbours(std::vector<int32_t>& wanted, int32_t i) const {
    const int32_t n = static_cast<int32_t>(entries_.size());
    if (i < 0 || i >= n) return;
    const int32_t width = entries_[static_cast<size_t>(i)].button->GetSize()[0];
    for (const int32_t step : {-1, 1}) {
        for (int32_t j = i + step; j >= 0 && j < n; j += step) {
            wanted.push_back(j);
            KestBasicButton* button = entries_[static_cast<size_t>(j)].button.get();
            if (button->IsEnabled() && button->GetSize()[0] <= width) break;
        }
    }
}

// The entry that has the focus, or -1. The focus moves only to sprites under the window.
int32_t AVG_MenuWindow::FocusedEntry() {
    KestRootJob* root = GetRoot();
    KestJob* focus = root != nullptr ? root->GetFocusSprite() : nullptr;
    if (focus == nullptr) return -1;
    for (const int32_t i : live_) {
        if (entries_[static_cast<size_t>(i)].button.get() == focus) return i;
    }
    return -1;
}

void AVG_MenuWindow::Attach(int32_t i) {
    Entry& entry = entries_[static_cast<size_t>(i)];
    KestBasicButton* button = entry.button.get();
    button->SetVisible(visible_);
    button->SetAlpha(alpha_);
    button->SetInputLock(locked_);
    AddChild(button, 0);
    entry.live = true;
}

// Made anew only when the focus moved to another entry: a frame of a menu that waits costs
// no look at the entries away from the screen.
void AVG_MenuWindow::UpdateLive() {
    const int32_t focus = FocusedEntry();
    if (focus == liveFocus_) return;
    std::vector<int32_t> wanted;
    const int32_t n = static_cast<int32_t>(entries_.size());
    for (int32_t i = everyEntry_ ? 0 : shownFirst_; i < (everyEntry_ ? n : shownEnd_); ++i) wanted.push_back(i);
    // The default entry takes the focus once it can: it and its neighbours wait for it.
    for (const int32_t from : {focus, defaultEntry_}) {
        if (from < 0) continue;
        wanted.push_back(from);
        WantNeighbours(wanted, from);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    for (const int32_t i : live_) {
        if (std::binary_search(wanted.begin(), wanted.end(), i)) continue;
        Entry& entry = entries_[static_cast<size_t>(i)];
        entry.button->RemoveFromParent();
        entry.live = false;
    }
    for (const int32_t i : wanted) {
        if (!entries_[static_cast<size_t>(i)].live) Attach(i);
    }
    live_ = std::move(wanted);
    liveFocus_ = focus;
}

void AVG_MenuWindow::OnAttachedToRoot() {
    KestScMenuWindow::OnAttachedToRoot();
    focusPending_ = defaultEntry_ >= 0;
    GiveDefaultFocus();
}

// The root takes the focus only for a shown, unlocked button in its tree: hidden and locked
// while the window opens, the default entry receives it as soon as it can.
void AVG_MenuWindow::GiveDefaultFocus() {
    KestRootJob* root = GetRoot();
    if (!focusPending_ || root == nullptr || defaultEntry_ < 0) return;
    if (SUCCEEDED(root->SetFocusSprite(entries_[static_cast<size_t>(defaultEntry_)].button.get()))) {
        focusPending_ = false;
    }
}

void AVG_MenuWindow::PlaceButtons(bool visible, uint8_t alpha) {
    visible_ = visible;
    alpha_ = alpha;
    for (const int32_t i : live_) {
        KestBasicButton* button = entries_[static_cast<size_t>(i)].button.get();
        button->SetVisible(visible);
        button->SetAlpha(alpha);
    }
}

void AVG_MenuWindow::LockButtons(bool locked) {
    locked_ = locked;
    for (const int32_t i : live_) entries_[static_cast<size_t>(i)].button->SetInputLock(locked);
}

bool AVG_MenuWindow::RequestRunning() {
    IKScPlayer* player = director_ != nullptr ? director_->GetPlayer() : nullptr;
    return player != nullptr && player->IsProcessingRequest();
}

void AVG_MenuWindow::UpdateState(int32_t t) {
    const std::string state = GetState();
    if (state == "open") {
        if (t < kOpenMs) {
            PlaceButtons(true, static_cast<uint8_t>(KestEaseValue<int>(1, kOpenMs, t, 0, 255)));
        } else {
            PlaceButtons(true, 255);
            EndState();
        }
    } else if (state == "close") {
        if (t < kCloseMs) {
            PlaceButtons(true, static_cast<uint8_t>(KestEaseValue<int>(1, kCloseMs, t, 255, 0)));
        } else {
            PlaceButtons(false, 0);
            EndState();
        }
    } else if (!state.empty()) {
        EndState();
    } else {
        LockButtons(false);
        for (const Entry& entry : entries_) {
            // A disabled entry is never chosen, even when the confirm key reaches it.
            if (!entry.button->IsOn() || !entry.button->IsEnabled()) continue;
            decided_ = true;
            if (IKCDBNode* menu = menu_.get()) menu->GetLong("result/id")->Set(entry.id);
            break;
        }
    }
    LockButtons(IsBusy() || RequestRunning());
    GiveDefaultFocus();
    UpdateLive();
}
