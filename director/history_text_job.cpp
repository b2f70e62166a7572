// HisotryTextJob: construction, entry loading, scrolling and input of the engine's backlog
// screen, and the selection bar (see history_text_job.h).
#include "director/history_text_job.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/guids.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/sc_voice_mng.h"
#include "game/layer_needs.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"
#include "sprite/ui_button.h"

namespace {

constexpr const char* kFolder = "pic/parts/history/";
constexpr int32_t kPictureTag = 5;

ref_ptr<IKBg> LoadPart(const char* file) { return KestLoadBg((std::string(kFolder) + file).c_str(), kPictureTag); }

// An inverted rectangle counts as empty too, so a failed or nonsensical layer rectangle is handled
// the same way as a missing one.
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// The name is filled in so that the measured height includes the name line and its line break. The
// index stays -1 because the sample is no row of the backlog.
HistoryEntry KestHistorySampleEntry() {
    HistoryEntry sample;
    sample.index = -1;
    sample.name = kp::Lit("テストの名前");
    const std::string ten = kp::Lit("○○○○○○○○○●");
    for (int i = 0; i < 10; ++i) sample.text += ten;
    return sample;
}

// A negative elapsed time holds the start. The 400 and 6.25e-6 (one over 400 squared) in the curve
// are tied to kScrollMs and must change with it. From 0 to -101 at 200 ms: d is -200, e is 0.75,
// and -75.75 is truncated to -75.
int32_t KestHistoryScrollPosition(int32_t start, int32_t target, int32_t elapsed) {
    if (start == target || elapsed < 0) return start;
    if (elapsed >= HisotryTextJob::kScrollMs) return target;
    // A quadratic ease-out over 400 ms, in single precision, truncated toward zero.
    const float d = static_cast<float>(elapsed) - 400.0f;
    const float e = 1.0f - (d * d * 6.25e-6f);
    return static_cast<int32_t>((1.0f - e) * static_cast<float>(start) + e * static_cast<float>(target));
}

// --- HistorySelectSpriteParts ---

HistorySelectSpriteParts::HistorySelectSpriteParts() {
    sprite_ = KestCreateSpriteBg();
    if (KestSpriteBg* sprite = sprite_.get()) AddChild(sprite, 0);
}

HistorySelectSpriteParts::~HistorySelectSpriteParts() = default;

void HistorySelectSpriteParts::OnFrame() {
    KestSpriteParts::OnFrame();
    const int32_t* size = GetSize();
    if (size[0] == built_[0] && size[1] == built_[1]) return;
    // The size is recorded before the frame is built, so a picture that fails to load is not tried
    // again every frame, only at the next size change.
    built_[0] = size[0];
    built_[1] = size[1];
    // The parts picture is loaded on first need and kept, since each new size is built from the
    // same parts.
    if (!parts_) parts_ = LoadPart("history_select.pgx");
    KestSpriteBg* sprite = sprite_.get();
    if (sprite == nullptr) return;
    ref_ptr<IKBg> frame;
    if (parts_ && size[0] > 0 && size[1] > 0) frame = KestCreateBgFromParts(parts_.get(), nullptr, size[0], size[1]);
    if (frame) {
        sprite->SetBgRect(frame.get(), nullptr);
        sprite->SetVisible(true);
    } else {
        // With no parts or a zero size there is no new frame, and hiding the child keeps the frame
        // of the old size from staying on screen.
        sprite->SetVisible(false);
    }
}

// --- HisotryTextJob ---

bool HisotryTextJob::LayerRect(IKBg* base, const char* name, RECT* out) {
    *out = RECT{0, 0, 0, 0};
    // On failure the caller gets all zeros, even when the lookup succeeded but gave an empty
    // rectangle. Callers may therefore use the coordinates without testing the result first.
    if (base != nullptr && SUCCEEDED(KestGetBgLayerRect(base, name, 0, out)) && !Empty(*out)) return true;
    *out = RECT{0, 0, 0, 0};
    // Said at each opening, as the part is left out each time: a missing layer in the words of
    // the game's list of what its screens read, an empty or outside one in the backlog's own.
    const std::string picture = std::string(kFolder) + "history_base.pgx";
    if (base != nullptr && AvgLacksLayer(base, name, 0)) {
        KestSystemLog().Print("HisotryTextJob: " + AvgLayerGap(picture.c_str(), name, 0));
    } else {
        KestSystemLog().Print(std::string("HisotryTextJob: the backlog base's layer ") + name +
                              " is empty or outside the picture; its part of the screen is left out");
    }
    return false;
}

// The button is created and added even when its layer is missing, so the members are set either
// way. ReadInput tests IsVisible before it acts on a press.
ref_ptr<KestBasicButton> HisotryTextJob::MakeButton(IKBg* base, const char* layer, const char* file) {
    static constexpr int32_t kCells[6] = {0, 1, 2, 3, 4, 5};
    RECT at;
    const bool placed = LayerRect(base, layer, &at);
    ref_ptr<IKBg> picture = LoadPart(file);
    ref_ptr<KestSpritePattern> look(new KestSpritePattern(picture.get(), 0, kCells));
    ref_ptr<KestBasicButton> button(new KestBasicButton(look.get(), KestUIButton::kMomentary, false));
    button->SetPosition(at.left, at.top, 0);
    // Without its place the button is never shown, so it is never hovered, focused or clicked.
    button->SetVisible(placed);
    if (!placed) button->SetEnabled(false);
    AddChild(button.get(), 10);
    return button;
}

HisotryTextJob::HisotryTextJob(IKScPlayer* player, IKCDBNode* backlog) : player_(player) {
    voiceMng_ = ref_ptr<KestScVoiceMng>(new KestScVoiceMng(player));
    backlog_ = ref_ptr<IKCDBNode>(backlog);
    // A null backlog or a negative maximum gives a capacity of 0, which makes LoadEntries and
    // OnFrame return early. The table is sized here once, and capacity_ is the bound for every
    // index into it.
    capacity_ = backlog != nullptr ? std::max(0, backlog->GetLong("info/max")->Get()) : 0;
    entries_.resize(static_cast<size_t>(capacity_));

    ref_ptr<IKBg> basePicture = LoadPart("history_base.pgx");
    IKBg* base = basePicture.get();
    base_ = KestCreateSpriteBg();
    if (KestSpriteBg* sprite = base_.get()) {
        sprite->SetBgCell(base);
        AddChild(sprite, 0);
    }
    // The result is ignored on purpose of the later tests: an empty textRect_ is itself the sign
    // that no entry sprites are to be made. It must be read before the selection bar and the
    // sample entry, which both use it.
    LayerRect(base, "%text", &textRect_);

    selectBar_ = ref_ptr<HistorySelectSpriteParts>(new HistorySelectSpriteParts());
    // A provisional size; OnNewSelection gives the bar the text width and the height of the
    // selected entry.
    selectBar_->SetSize(100, 100);
    selectButton_ = ref_ptr<KestBasicButton>(new KestBasicButton(selectBar_.get(), KestUIButton::kMomentary, false));
    selectButton_->SetClipRect(&textRect_);
    AddChild(selectButton_.get(), 20);

    upButton_ = MakeButton(base, "%up", "history_btn_up.pgx");
    downButton_ = MakeButton(base, "%down", "history_btn_down.pgx");
    exitButton_ = MakeButton(base, "%exit", "history_btn_exit.pgx");
    playButton_ = MakeButton(base, "%play", "history_btn_play.pgx");

    RECT pickUp, pickDown;
    // The single & makes both lookups run even when the first fails. With && the second rectangle
    // would stay uninitialised for the lines below, and its missing layer would not be logged.
    const bool track = LayerRect(base, "%pick_up", &pickUp) & LayerRect(base, "%pick_down", &pickDown);
    // The smallest rectangle around both end positions of the thumb, used as the slider's own
    // area.
    const RECT area{std::min(pickUp.left, pickDown.left), std::min(pickUp.top, pickDown.top),
                    std::max(pickUp.right, pickDown.right), std::max(pickUp.bottom, pickDown.bottom)};
    static constexpr int32_t kThumbCells[6] = {0, 1, 2, 3, -1, -1};
    ref_ptr<IKBg> thumbPicture = LoadPart("history_slider_pick.pgx");
    ref_ptr<KestSpritePattern> thumb(new KestSpritePattern(thumbPicture.get(), 0, kThumbCells));
    slider_ = ref_ptr<KestBasicSlider>(new KestBasicSlider(nullptr, thumb.get(), 0));
    slider_->SetSize(area.right - area.left, area.bottom - area.top);
    slider_->SetTrackRect(nullptr);
    slider_->SetPosition(area.left, area.top, 0);
    slider_->SetVisible(track);
    if (!track) slider_->SetEnabled(false);
    AddChild(slider_.get(), 10);

    // A text sprite of width 0 is never laid out: without a text area the list shows nothing.
    if (!Empty(textRect_)) {
        ref_ptr<KestTextSprite> sample;
        // The sample is only measured and never added to the screen. As this runs in the
        // constructor, the call reaches this class's MakeEntrySprite, not an override in a derived
        // class.
        MakeEntrySprite(sample, KestHistorySampleEntry());
        if (KestTextSprite* s = sample.get()) {
            s->Layout();
            entryHeight_ = s->GetSize()[1];
        }
    }
}

HisotryTextJob::~HisotryTextJob() = default;

// The width is fixed to the text rectangle and the height starts at 1 and grows with the text. The
// sprite is not laid out here, so a caller that needs its height must call Layout first.
HRESULT HisotryTextJob::MakeEntrySprite(ref_ptr<KestTextSprite>& out, const HistoryEntry& entry) {
    ref_ptr<KestTextSprite> sprite(new KestTextSprite());
    sprite->SetAutoSize(false, true);
    sprite->SetSize(textRect_.right - textRect_.left, 1);
    sprite->SetMargins(10, 10, 5, 5);
    if (!entry.name.empty()) {
        sprite->AddText(entry.name.c_str());
        sprite->AddLineBreak();
    }
    sprite->AddText(entry.text.c_str());
    out = sprite;
    return 0;
}

void HisotryTextJob::OnAttachedToRoot() {
    KestJob::OnAttachedToRoot();
    // No valid index equals -1, so the first frame after attaching treats the current selection as
    // new and starts its scroll.
    lastSelected_ = -1;
}

void HisotryTextJob::OnDetach() {
    // A replayed voice is stopped here so that it does not play on after the screen is gone.
    if (KestScVoiceMng* voices = voiceMng_.get()) voices->Stop(0);
    KestJob::OnDetach();
}

// An index outside the table gives 0, and so does an entry not loaded yet, whose top still has its
// initial value.
int32_t HisotryTextJob::TopOf(int32_t i) const {
    return i >= 0 && i < capacity_ ? entries_[static_cast<size_t>(i)].top : 0;
}

int32_t HisotryTextJob::HeightOf(int32_t i) const {
    return i >= 0 && i < capacity_ ? entries_[static_cast<size_t>(i)].height : 0;
}

bool HisotryTextJob::HasVoice(int32_t i) const {
    return i >= 0 && i < capacity_ && !entries_[static_cast<size_t>(i)].voice.empty();
}

void HisotryTextJob::PlayVoice(int32_t i) {
    KestScVoiceMng* voices = voiceMng_.get();
    if (voices == nullptr || !HasVoice(i)) return;
    const HistoryEntry& entry = entries_[static_cast<size_t>(i)];
    voices->Stop(0);
    voices->Load(entry.voice.c_str(), entry.name.c_str(), entry.volume);
    voices->Play();
}

// loaded_ is the index to resume at. While the backlog holds fewer pages than its capacity this
// goes on past the first test each frame, rereading the count and setting the slider's range and
// value again.
void HisotryTextJob::LoadEntries() {
    if (entries_.empty() || loaded_ >= capacity_ || !backlog_) return;
    // The table holds "info/max" entries: a larger count would index past it.
    const int32_t n = std::clamp(backlog_->GetLong("info/num")->Get(), 0, capacity_);
    if (KestBasicSlider* slider = slider_.get()) {
        // The top of the track is the oldest entry.
        slider->SetRangeY(static_cast<float>(n - 1), 0.0f, 1.0f);
        slider->SetValueY(static_cast<float>(selected_));
    }
    int32_t loadedNow = 0;
    for (int32_t i = loaded_; i < n; ++i) {
        HistoryEntry& entry = entries_[static_cast<size_t>(i)];
        if (entry.loaded) continue;
        // Marked before the page is looked up: an entry whose node is null stays blank but still
        // takes its place and height in the list.
        entry.loaded = 1;
        IKCDBNode* page = backlog_->CreateNode(("history/" + std::to_string(i)).c_str());
        entry.index = i;
        if (page != nullptr) {
            entry.name = page->GetString("text/name")->Get();
            entry.text = page->GetString("text/text")->Get();
            entry.voice = page->GetString("text/voice")->Get();
            entry.volume = page->GetLong("page_setting/voice_setting/volume")->Get();
        }
        // The shared sample height normally applies. Only when it is 0 and there is a text area is
        // the entry measured by itself.
        entry.height = entryHeight_;
        if (entry.height == 0 && !Empty(textRect_)) {
            ref_ptr<KestTextSprite> own;
            MakeEntrySprite(own, entry);
            if (KestTextSprite* s = own.get()) {
                s->Layout();
                entry.height = s->GetSize()[1];
            }
        }
        // Each top builds on the one before, so entries must be loaded in index order. With a
        // height of 100 the tops are -100, -200 and -300, and entry 1 covers -200 to -100.
        entry.top = (i > 0 ? entries_[static_cast<size_t>(i - 1)].top : 0) - entry.height;
        loaded_ = std::max(loaded_, i + 1);
        // The first call fills the screen (entries 0 to 11); later calls load at most three
        // entries a frame, so a long backlog opens at once and fills in behind.
        if (i >= 11 && loadedNow >= 2) break;
        // The entry that breaks the loop does not reach this, so the count covers those before it:
        // a call starting at 12 loads 12 and 13, then stops after 14 with the count at 2.
        ++loadedNow;
    }
}

// Sprites exist only for entries near the path of the scroll, from start to target with half the
// text height on both sides, so the set need not change while it runs. With a text height of 400,
// start -50 and target -250, the range is -450 to 150.
void HisotryTextJob::RefreshVisible() {
    const int32_t half = (textRect_.bottom - textRect_.top) / 2;
    const int32_t lo = std::min(start_, target_) - half;
    const int32_t hi = std::max(start_, target_) + half;
    for (HistoryEntry& entry : entries_) {
        if (!entry.loaded) continue;
        const int32_t bottom = entry.top + entry.height;
        const bool visible = (entry.top >= lo && entry.top < hi) || (bottom >= lo && bottom < hi);
        if (visible && !entry.sprite && !Empty(textRect_)) {
            MakeEntrySprite(entry.sprite, entry);
            if (KestTextSprite* s = entry.sprite.get()) AddChild(s, 10);
        } else if (!visible && entry.sprite) {
            // The sprite must leave the tree as well as lose this reference, or its parent would
            // go on showing it.
            entry.sprite->RemoveFromParent();
            entry.sprite = nullptr;
        }
    }
}

// A user value of 0 in scrollCounter_ means scrolling, and Scroll sets it to 1 at rest. Starting
// from position_ lets a new choice take over a scroll still under way without a jump back. The
// target is the middle of the entry: top -200 and height 100 give -150.
void HisotryTextJob::OnNewSelection() {
    scrollCounter_.Reset(0, 0);
    start_ = position_;
    target_ = TopOf(selected_) + HeightOf(selected_) / 2;
    // With entries 100 high the limit is 500: going from -50 to -1050 is 1000, so the scroll
    // starts at -1020 instead.
    const int32_t limit = entryHeight_ != 0 ? 5 * entryHeight_ : 200;
    // A long jump animates only its last 30 units.
    if (std::abs(target_ - start_) > limit) start_ = target_ < start_ ? target_ + 30 : target_ - 30;
    // Needs the final start_ and target_; after a long jump this keeps the entries skipped over
    // from getting sprites.
    RefreshVisible();
    if (HistorySelectSpriteParts* bar = selectBar_.get()) {
        const int32_t size[2] = {textRect_.right - textRect_.left, HeightOf(selected_)};
        bar->SetSizeFrom(size);
    }
}

void HisotryTextJob::Scroll() {
    const int32_t elapsed = scrollCounter_.GetTime();
    if (elapsed >= kScrollMs) {
        position_ = start_ = target_;
        // This ends the calls from OnFrame, so the voice and button steps below run once per
        // settled selection, and entries merely passed over are not replayed.
        scrollCounter_.SetUserValue(1);
        if (HasVoice(selected_)) {
            IKCDBNode* global = player_ != nullptr ? player_->GetGlobalNode() : nullptr;
            if (KestScSettingWord(global, "config/history/voice_auto_replay") == "enable") PlayVoice(selected_);
            if (playButton_ && playButton_->IsVisible()) playButton_->SetEnabled(true);
        } else if (playButton_) {
            playButton_->SetEnabled(false);
        }
    } else {
        position_ = KestHistoryScrollPosition(start_, target_, elapsed);
    }
    const int32_t centre = CentreY();
    for (HistoryEntry& entry : entries_) {
        KestTextSprite* s = entry.sprite.get();
        if (!entry.loaded || s == nullptr) continue;
        // Centres the sprite in its entry's band. With centre 300, top -200, height 100, a sprite
        // 60 high and position -150, y is 270, so the sprite spans 270 to 330 around the centre
        // line.
        const int32_t y = centre + entry.height / 2 + entry.top - s->GetSize()[1] / 2 - position_;
        s->SetPosition(textRect_.left, y, 0);
        s->SetClipRect(&textRect_);
    }
    // Restarted on each frame of a scroll with its user value kept, so its time runs from the
    // moment the list came to rest.
    settleCounter_.Reset(0, settleCounter_.GetUserValue());
}

// Changes selected_ only; the scroll to it starts in the next OnFrame. A slider move takes
// precedence over the keys, and a pressed arrow button over a click in the list.
void HisotryTextJob::ReadInput() {
    const int32_t before = selected_;
    // Keys and buttons stop at the last loaded entry, as later ones have no position yet. It is -1
    // while nothing is loaded, which the branches below test for.
    const int32_t last = loaded_ - 1;
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    if (slider_ && (slider_->GetStateFlags() & KestBasicSlider::kValueChanged) != 0) {
        selected_ = std::clamp(static_cast<int32_t>(slider_->GetValueY()), 0, std::max(0, capacity_ - 1));
    } else if (input != nullptr && last >= 0) {
        // Cursor down goes to newer entries (smaller indexes), cursor up to older ones; a key
        // held for more than a second moves two entries per repeat.
        const auto step = [input](uint32_t key, uint32_t alternative) -> int32_t {
            uint32_t used = key;
            if ((input->GetState(key) & 0x10) == 0) {
                if ((input->GetState(alternative) & 0x10) == 0) return 0;
                used = alternative;
            }
            return input->GetHoldTime(used) > 1000 ? 2 : 1;
        };
        if (const int32_t down = step(4097, kActionNewer)) selected_ = std::max(0, selected_ - down);
        if (const int32_t up = step(4096, kActionOlder)) selected_ = std::min(last, selected_ + up);
    }
    if (upButton_ && upButton_->IsVisible() && upButton_->IsOn() && last >= 0) {
        selected_ = std::min(last, selected_ + 1);
    } else if (downButton_ && downButton_->IsVisible() && downButton_->IsOn() && last >= 0) {
        selected_ = std::max(0, selected_ - 1);
    } else if (input != nullptr && (input->GetState(1) & 0x1) != 0) {
        IKMouse* mouse = KestIfSingleton<IKMouse>::Get(IID_KestMouseInstance);
        const POINT* at = mouse != nullptr ? mouse->GetPosition() : nullptr;
        // Entry sprites are clipped to the text rectangle, so a click outside it must not hit the
        // hidden part of one.
        if (at != nullptr && at->x >= textRect_.left && at->x < textRect_.right && at->y >= textRect_.top &&
            at->y < textRect_.bottom) {
            for (HistoryEntry& entry : entries_) {
                KestTextSprite* s = entry.sprite.get();
                if (s != nullptr && s->HitTest(at)) {
                    selected_ = entry.index;
                    break;
                }
            }
        }
    }
    // Moves the thumb along with a choice made by key, button or click.
    if (selected_ != before && slider_) slider_->SetValueY(static_cast<float>(selected_));

    const bool closeKey = input != nullptr && ((input->GetState(kActionClose) & 0x1) != 0 ||
                                               (input->GetState(4098) & 0x10) != 0 ||
                                               (input->GetState(4099) & 0x10) != 0);
    // Only raises a flag that IsFinished reports; the screen does not remove itself.
    if (closeKey || (exitButton_ && exitButton_->IsVisible() && exitButton_->IsOn())) finished_ = 1;

    // The voice is tested again because selected_ may have changed above, while the button's
    // enabled state still belongs to the entry last settled on.
    if (playButton_ && playButton_->IsVisible() && playButton_->IsOn() && HasVoice(selected_)) PlayVoice(selected_);
}

// The order matters: entries are loaded first so that the selection has a position, then a changed
// selection sets up its scroll, the scroll moves the list, the bar follows, and input is read last
// for the next frame.
void HisotryTextJob::OnFrame() {
    KestJob::OnFrame();
    LoadEntries();
    // Without capacity the clamp below would have an upper bound under its lower one, which
    // std::clamp does not allow.
    if (capacity_ <= 0) return;
    selected_ = std::clamp(selected_, 0, capacity_ - 1);
    if (selected_ != lastSelected_) OnNewSelection();
    if (scrollCounter_.GetUserValue() == 0) Scroll();
    if (KestBasicButton* bar = selectButton_.get()) {
        // The bar rides with its entry during the scroll. At rest with centre 300, top -200 and
        // position -150 it sits at 250, so a height of 100 straddles the centre line.
        bar->SetPosition(textRect_.left, CentreY() + TopOf(selected_) - position_, 0);
    }
    // Must come before ReadInput: a selection made there then differs from lastSelected_ in the
    // next frame and is noticed.
    lastSelected_ = selected_;
    ReadInput();
}
