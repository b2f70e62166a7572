// The gallery's three mode windows: the picture window (one thumbnail per group of event
// pictures of one decade, with a completion percentage, and the viewer that shows a group's
// seen pictures at full size), the scene window (one thumbnail per read scene, replayed by
// the gallery screen) and the music window (one toggle button per music entry; the chosen
// track plays). AVGMemoryScreen (memory_screen.h) holds them.
//
// Marks and table values are only read: opening the gallery creates no global mark (the
// start-up tests whether some marks exist at all). Item ids are indexes into the window's
// groups or entries vector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "director/mv_curve.h"
#include "game/number_sprite.h"
#include "game/sc_window.h"
#include "sprite/basic_list.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class IKCDBNode;
class IKScPlayer;

// The viewer's scroll curve: a quadratic ease-out, 1 - (1 - t)^2.
class mv_ip : public mv_base {
public:
    float Evaluate(float t) override;
};

// from + curve(t / duration) x (to - from), in single precision, truncated toward zero; from
// when from equals to or t < 0, to when t >= duration.
int32_t AvgInterpolateByCurve(mv_base* curve, int32_t duration, int32_t t, int32_t from, int32_t to);

// One thumbnail of the picture gallery: up to nine picture numbers of one decade.
struct MemoryCgGroup {
    int32_t numbers[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t seen = 0;  // bit i: the picture in slot i was seen
};

// The groups of a picture table (its child names as numbers): consecutive numbers of one
// decade share a record; a decade of more than nine pictures goes on in a new record. Seen
// marks are read from the global node's "/cg/<n>" (missing counts as unseen).
struct MemoryCgTally {
    std::vector<MemoryCgGroup> groups;
    uint32_t pictures = 0;
    uint32_t seen = 0;
};
MemoryCgTally MemoryGroupPictures(IKCDBNode* table, IKCDBNode* global);
// count x 100 / total with unsigned division; 0 without a total.
uint32_t MemoryPercent(uint32_t count, uint32_t total);
// Whether every used slot (up to the first number 0) is seen, and one at least.
bool MemoryGroupComplete(const MemoryCgGroup& group);
// The frame cell of a thumbnail from its state words.
int32_t MemoryThumbCell(KestSpriteParts* item, bool anySeen);

// The list, scroll bar, scroll buttons, percentage and completion frame that both list
// windows build from "memory.pgx" in the same way.
struct MemoryListControls {
    ref_ptr<KestBasicSlider> slider;
    ref_ptr<KestUIButton> up;
    ref_ptr<KestUIButton> down;
    ref_ptr<NumberSprite> percent;
    ref_ptr<KestSpriteBg> completion;
};
// The cell of four columns and four visible rows in "%list" with the thumbnail of "thumb.pgx".
void MemoryListCell(IKBg* memory, IKBg* thumb, int32_t cell[2]);
// Sizes and places the list, makes the controls (the scroll thumb with the given cells),
// attaches them and shows the percentage.
void MemoryBuildListControls(KestBasicList* list, IKBg* memory, const int32_t thumbCells[6], uint32_t percent,
                             MemoryListControls* out);
void MemoryAttachListControls(KestSprite* window, KestBasicList* list, MemoryListControls& c);
void MemoryDetachListControls(KestBasicList* list, MemoryListControls& c);
// Shows the picture whole in the image sprite, centred in the "%thumb" rectangle of
// "thumb.pgx" (a larger picture sits at the corner); a null picture changes nothing.
void MemorySetThumbImage(KestSpriteBg* image, IKBg* picture);

class YornMemoryCgList;

class YornMemoryCgWin : public KestScWindow {
public:
    YornMemoryCgWin();
    ~YornMemoryCgWin() override;

    // Null: the player's table node "/cg" (created when missing).
    HRESULT Build(IKCDBNode* table);
    void OnAttachedToRoot() override;
    void OnDetach() override;
    void UpdateState(int32_t elapsedMs) override;

    YornMemoryCgList* GetList() { return list_.get(); }
    const std::vector<MemoryCgGroup>& GetGroups() const { return groups_; }
    IKCDBNode* GetTable() { return table_; }
    uint32_t GetPercent() const { return percent_; }
    MemoryListControls& GetControls() { return controls_; }

private:
    ref_ptr<YornMemoryCgList> list_;
    MemoryListControls controls_;
    std::vector<MemoryCgGroup> groups_;
    IKCDBNode* table_ = nullptr;  // not owned
    uint32_t percent_ = 0;
};

class YornMemoryCgList : public KestBasicList {
public:
    YornMemoryCgList(const int32_t* cell, int32_t columns, IKCDBNode* table, YornMemoryCgWin* window);
    ~YornMemoryCgList() override;
    HRESULT CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture, const int32_t* cellSize) override;

private:
    IKCDBNode* table_;        // not owned
    YornMemoryCgWin* window_;  // not owned: the window holds the list
};

class YornMemoryCgThumb : public KestBasicListItem {
public:
    YornMemoryCgThumb();
    ~YornMemoryCgThumb() override;

    HRESULT SetGroup(const MemoryCgGroup* group, IKCDBNode* table);
    void OnFrame() override;
    HRESULT SetImage(IKBg* picture) override;
    IKBg* GetImage() override { return image_.get(); }

    KestSpriteBg* GetFrame() { return frame_.get(); }
    KestSpriteBg* GetImageSprite() { return imageSprite_.get(); }
    bool IsComplete() const { return complete_; }

private:
    ref_ptr<IKBg> image_;
    ref_ptr<KestSpriteBg> imageSprite_;
    ref_ptr<KestSpriteBg> frame_;
    IKCDBNode* table_ = nullptr;
    uint8_t anySeen_ = 0;
    bool complete_ = false;
};

// Shows the seen pictures of a group one after the other (a click or key ends each; the
// arrows and the wheel scroll a picture wider or narrower than the screen).
void MemoryRunPictureViewer(YornMemoryCgWin* window, const MemoryCgGroup& group);

// --- Scene gallery ---

struct MemoryEventEntry {
    int32_t number = 0;
    uint8_t seen = 0;
};

class YornMemoryEventList;

class YornMemoryEventWin : public KestScWindow {
public:
    YornMemoryEventWin();
    ~YornMemoryEventWin() override;

    HRESULT Build();
    void OnAttachedToRoot() override;
    void OnDetach() override;
    void UpdateState(int32_t elapsedMs) override;

    YornMemoryEventList* GetList() { return list_.get(); }
    const std::vector<MemoryEventEntry>& GetEntries() const { return entries_; }
    IKCDBNode* GetTable() { return table_; }
    uint32_t GetPercent() const { return percent_; }
    MemoryListControls& GetControls() { return controls_; }
    // The label of an entry ("" when it has none).
    std::string GetLabel(int32_t number);

private:
    ref_ptr<YornMemoryEventList> list_;
    MemoryListControls controls_;
    IKCDBNode* table_ = nullptr;  // not owned
    std::vector<MemoryEventEntry> entries_;
    uint32_t percent_ = 0;
};

class YornMemoryEventList : public KestBasicList {
public:
    YornMemoryEventList(const int32_t* cell, int32_t columns, YornMemoryEventWin* window);
    ~YornMemoryEventList() override;
    HRESULT CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture, const int32_t* cellSize) override;

private:
    YornMemoryEventWin* window_;  // not owned
};

class YornMemoryEventItem : public KestBasicListItem {
public:
    YornMemoryEventItem();
    ~YornMemoryEventItem() override;

    HRESULT SetEntry(const MemoryEventEntry* entry);
    void OnFrame() override;
    HRESULT SetImage(IKBg* picture) override;
    IKBg* GetImage() override { return image_.get(); }

    KestSpriteBg* GetFrame() { return frame_.get(); }
    KestSpriteBg* GetImageSprite() { return imageSprite_.get(); }

private:
    ref_ptr<IKBg> image_;
    ref_ptr<KestSpriteBg> imageSprite_;
    ref_ptr<KestSpriteBg> frame_;
    uint8_t seen_ = 0;
};

// --- Music gallery ---

struct MemoryBgmRecord {
    int32_t number = 0;
    std::string info;
    std::string filename;
    int32_t loop = 0;
    int32_t volume = 0;
    int32_t start_pos = 0;
    std::string title;

    // From the player's table node "music/<n>/"; false when it does not exist. A value that
    // is missing or of another type reads as empty or 0.
    bool Load(int32_t n);
    std::string GetFilename() const { return filename; }
    std::string GetTitle() const { return title; }
};

class MemoryBgmButton : public KestBasicButton {
public:
    MemoryBgmButton(int32_t index, const char* title);
    ~MemoryBgmButton() override;
    KestSpriteBg* GetLabel() { return label_.get(); }

private:
    ref_ptr<KestSpriteBg> label_;
};

class YornMemoryBgmWin : public KestScWindow {
public:
    YornMemoryBgmWin();
    ~YornMemoryBgmWin() override;

    HRESULT Build();
    HRESULT PlayEntry(int32_t index);
    void UpdateState(int32_t elapsedMs) override;

    const std::vector<ref_ptr<MemoryBgmButton>>& GetButtons() const { return buttons_; }
    const std::vector<MemoryBgmRecord>& GetRecords() const { return records_; }
    int32_t GetCurrent() const { return current_; }
    bool IsPlaying() const { return playing_ != 0; }

private:
    void ApplyButtonRule();

    std::vector<ref_ptr<MemoryBgmButton>> buttons_;
    uint8_t playing_ = 0;
    int32_t current_ = -1;
    int32_t count_ = 0;
    std::vector<MemoryBgmRecord> records_;
};

// The gap between music buttons: (bottom - count x height - top) / (count - 1), truncated
// toward zero; 0 for fewer than two buttons.
int32_t MemoryBgmGap(int32_t top, int32_t bottom, int32_t count, int32_t height);
