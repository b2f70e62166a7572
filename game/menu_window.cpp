// AVG_MenuWindow and YornMenuParts (see menu_window.h).
#include "game/menu_window.h"

#include <string>

#include "core/ease_value.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "game/avg_button.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"

namespace {

constexpr const char* kFramePicture = "parts/frame/win_menu_base.pgx";
constexpr const char* kBadgePicture = "parts/frame/win_menu_no.pgx";
// The stage's centre column and the distance between the entries' top edges.
constexpr int32_t kCentreX = 400;
constexpr int32_t kCentreY = 240;
constexpr int32_t kRowStep = 60;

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
    frames_.Clear();
    menu_ = ref_ptr<IKCDBNode>(menu);
    decided_ = false;
    focusPending_ = false;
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
        entries_.push_back(entry);
        AddChild(button, 0);
    }
    return 0;
}

void AVG_MenuWindow::OnAttachedToRoot() {
    KestScMenuWindow::OnAttachedToRoot();
    focusPending_ = false;
    for (Entry& entry : entries_) focusPending_ = focusPending_ || entry.isDefault;
    GiveDefaultFocus();
}

// The root takes the focus only for a shown, unlocked button in its tree: hidden and locked
// while the window opens, the default entry receives it as soon as it can.
void AVG_MenuWindow::GiveDefaultFocus() {
    KestRootJob* root = GetRoot();
    if (!focusPending_ || root == nullptr) return;
    for (Entry& entry : entries_) {
        if (!entry.isDefault) continue;
        if (SUCCEEDED(root->SetFocusSprite(entry.button.get()))) focusPending_ = false;
        return;
    }
}

void AVG_MenuWindow::PlaceButtons(bool visible, uint8_t alpha) {
    const int32_t n = static_cast<int32_t>(entries_.size());
    for (int32_t i = 0; i < n; ++i) {
        KestBasicButton* button = entries_[static_cast<size_t>(i)].button.get();
        const int32_t w = button->GetSize()[0];
        button->SetVisible(visible);
        button->SetPosition(kCentreX - w / 2, kCentreY + kRowStep * i - (kRowStep * n) / 2, 0);
        button->SetAlpha(alpha);
    }
}

void AVG_MenuWindow::LockButtons(bool locked) {
    for (Entry& entry : entries_) entry.button->SetInputLock(locked);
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
}
