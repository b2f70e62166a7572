// The engine's own backlog screen: HisotryTextJob (the name is spelled so) lists the pages
// already read, newest at the bottom, with a selection bar that scrolls smoothly to the chosen
// entry, buttons to move the selection, replay its voice and close, and a vertical slider.
// KestScDirector::ShowHistory runs it modally over the frozen stage.
//
// List coordinates: entry 0 (the newest) occupies the band from -h to 0, entry i the band
// above entry i - 1; the scroll position is the list coordinate shown on the centre line of
// the text rectangle. Every entry has the height of a laid-out sample entry of 100 full-width
// characters, so the list scrolls in equal steps.
//
// Pictures come from "pic/parts/history/": the base with the layer rectangles "%text", "%up",
// "%down", "%exit", "%play", "%pick_up" and "%pick_down"; button looks of six cells; the
// slider thumb of four; the selection bar's frame parts. A rectangle missing from the base's
// description reads as empty: its button or the slider stays hidden, an empty "%text" makes
// no entry sprites, and each missing layer is one line in "log_system.txt".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/job.h"
#include "core/object.h"
#include "data/cdb.h"
#include "director/sc_voice_mng.h"
#include "platform/types.h"
#include "render/bg.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_parts.h"
#include "sprite/text_sprite.h"
#include "sprite/ui_button.h"

class IKScPlayer;

struct HistoryEntry {
    int32_t index = -1;
    int32_t top = 0;
    int32_t height = 0;
    ref_ptr<KestTextSprite> sprite;
    std::string name;
    std::string text;
    std::string voice;
    int32_t volume = 0;
    uint8_t loaded = 0;
};

// The selection bar: a parts sprite whose one picture child shows a frame built from the
// parts of "history_select.pgx" at the sprite's size, rebuilt when the size changes.
class HistorySelectSpriteParts : public KestSpriteParts {
public:
    HistorySelectSpriteParts();
    ~HistorySelectSpriteParts() override;
    void OnFrame() override;

    const int32_t* GetBuiltSize() const { return built_; }

private:
    ref_ptr<KestSpriteBg> sprite_;
    int32_t built_[2] = {0, 0};
    ref_ptr<IKBg> parts_;
};

class HisotryTextJob : public KestJob {
public:
    static constexpr int32_t kScrollMs = 400;
    // The actions the screen reads besides the cursor keys.
    static constexpr uint32_t kActionClose = 0x10000020;
    static constexpr uint32_t kActionNewer = 0x10000016;
    static constexpr uint32_t kActionOlder = 0x10000015;

    HisotryTextJob(IKScPlayer* player, IKCDBNode* backlog);
    ~HisotryTextJob() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;
    // A new text sprite for the entry: the width of the text rectangle, growing in height,
    // the name (when there is one) on its own line above the text.
    virtual HRESULT MakeEntrySprite(ref_ptr<KestTextSprite>& out, const HistoryEntry& entry);

    void LoadEntries();
    void RefreshVisible();

    bool IsFinished() const { return finished_ != 0; }
    int32_t GetSelected() const { return selected_; }
    int32_t GetScrollPosition() const { return position_; }
    int32_t GetScrollTarget() const { return target_; }
    int32_t GetScrollStart() const { return start_; }
    bool IsSettled() { return scrollCounter_.GetUserValue() == 1; }
    int32_t GetScrollElapsed() { return scrollCounter_.GetTime(); }
    KestTimeCounter& GetSettleCounter() { return settleCounter_; }
    int32_t GetEntryHeight() const { return entryHeight_; }
    int32_t GetLoadedCount() const { return loaded_; }
    const RECT& GetTextRect() const { return textRect_; }
    const std::vector<HistoryEntry>& GetEntries() const { return entries_; }
    KestBasicButton* GetSelectButton() { return selectButton_.get(); }
    KestBasicButton* GetUpButton() { return upButton_.get(); }
    KestBasicButton* GetDownButton() { return downButton_.get(); }
    KestBasicButton* GetExitButton() { return exitButton_.get(); }
    KestBasicButton* GetPlayButton() { return playButton_.get(); }
    KestBasicSlider* GetSlider() { return slider_.get(); }
    HistorySelectSpriteParts* GetSelectBar() { return selectBar_.get(); }
    KestScVoiceMng* GetVoiceMng() { return voiceMng_.get(); }

protected:
    ref_ptr<KestSpriteBg> base_;
    ref_ptr<KestBasicSlider> slider_;
    ref_ptr<HistorySelectSpriteParts> selectBar_;
    ref_ptr<KestBasicButton> selectButton_;
    ref_ptr<KestBasicButton> upButton_;
    ref_ptr<KestBasicButton> downButton_;
    ref_ptr<KestBasicButton> exitButton_;
    ref_ptr<KestBasicButton> playButton_;
    ref_ptr<IKCDBNode> backlog_;
    std::vector<HistoryEntry> entries_;
    int32_t entryHeight_ = 0;
    uint8_t finished_ = 0;
    RECT textRect_{0, 0, 0, 0};
    int32_t selected_ = 0;
    int32_t lastSelected_ = -1;
    KestTimeCounter scrollCounter_;
    KestTimeCounter settleCounter_;
    int32_t start_ = 0;
    int32_t target_ = 0;
    int32_t position_ = 0;
    int32_t capacity_ = 0;
    int32_t loaded_ = 0;
    ref_ptr<KestScVoiceMng> voiceMng_;
    IKScPlayer* player_;  // not owned: the director's player outlives the screen

private:
    // A layer rectangle of the base; false (and one log line) when it is missing.
    bool LayerRect(IKBg* base, const char* name, RECT* out);
    ref_ptr<KestBasicButton> MakeButton(IKBg* base, const char* layer, const char* file);
    int32_t CentreY() const { return (textRect_.top + textRect_.bottom) / 2; }
    int32_t TopOf(int32_t i) const;
    int32_t HeightOf(int32_t i) const;
    bool HasVoice(int32_t i) const;
    void PlayVoice(int32_t i);
    void OnNewSelection();
    void Scroll();
    void ReadInput();
};

// The scroll position elapsed ms into a scroll from start to target (400 ms).
int32_t KestHistoryScrollPosition(int32_t start, int32_t target, int32_t elapsed);

// The sample entry whose laid-out height every entry takes: "テストの名前" and ten times
// "○○○○○○○○○●" (CP932).
HistoryEntry KestHistorySampleEntry();
