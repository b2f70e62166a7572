// The save lists of the save and load screen. One AVGSaveDataList shows one page: either the
// ten numbered slot files of a page or every save the player keeps under one title
// ("history", "autosave"), newest first. Its AVGSaveDataEnumJob lists the entries and reads
// one save header per frame (never while a scene fade runs), so a page fills slot by slot;
// an entry becomes a list item only once it was read. Items are AVGSaveDataSprite views
// (screens/save_data_sprite.h).
//
//   std::vector<std::string> names = ...;              // "save/data001.sav" ...
//   ref_ptr<AVGSaveDataList> list(new AVGSaveDataList(names, 0));
//   base->AddChild(list.get(), 0);
//   if (AVGSaveDataInfo* chosen = list->GetConfirmedInfo()) ...
//
// Saves are outside input: headers, info trees and thumbnails come only through the player's
// checked reader; an entry whose file cannot be read keeps no tree and no thumbnail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/job.h"
#include "core/object.h"
#include "data/cdb.h"
#include "game/avg_list.h"
#include "platform/filetime.h"
#include "render/bg.h"


// One entry of a save list; copyable. The id is the entry's index in its job.
class AVGSaveDataInfo : public KestObject {
public:
    int32_t loadAttempted = 0;
    ref_ptr<IKCDBNode> info;
    ref_ptr<IKBg> thumbnail;
    std::string path;  // relative to the game folder
    kp::FileTime writeTime;
    int32_t id = 0;
    int32_t number = 0;  // 1 .. 50 for slot files, 0 for saves listed by title
    bool exists = false;
    bool changed = false;
};

// Lists a page's entries and loads them, one per frame.
class AVGSaveDataEnumJob : public KestJob {
public:
    // Every save of the player's save folder with that title, newest first.
    explicit AVGSaveDataEnumJob(const char* title);
    // The prepared entries in their order.
    explicit AVGSaveDataEnumJob(const std::vector<AVGSaveDataInfo>& prepared);
    ~AVGSaveDataEnumJob() override;

    // Loads the next entry unless the scene fader runs.
    void OnFrame() override;

    // Copies the entries, reads each file's write time (missing: zero), numbers the ids and
    // finds the newest; nothing is loaded yet.
    void BuildEntries(const std::vector<AVGSaveDataInfo>& prepared);
    // Reads the entry's header, tree and thumbnail; false only for an index outside the list.
    bool LoadSlot(int32_t index);

    int32_t GetEntryCount() const { return count_; }
    int32_t GetLoadedCount() const { return loaded_; }
    int32_t GetNewestId() const { return newest_; }
    AVGSaveDataInfo* GetEntry(int32_t index);

private:
    std::vector<AVGSaveDataInfo> entries_;
    int32_t newest_ = 0;
    int32_t count_ = 0;
    int32_t loaded_ = 0;
};

class AVGSaveDataList : public AvgList {
public:
    // The ten slot files of a page: numbers 10 x page + 1 upward.
    AVGSaveDataList(const std::vector<std::string>& names, int32_t page);
    // The player's saves under the title.
    explicit AVGSaveDataList(const char* title);
    ~AVGSaveDataList() override;

    void OnFrame() override;
    HRESULT CreateItemParts(ref_ptr<KestSpriteParts>* out, int32_t id, const int32_t* cellSize) override;

    // Moves the ids listed in the global "saveload/data_index" to the end, in that order.
    void ApplyStoredOrder();
    // Selects the newest entry and scrolls to it; nothing while it is not an item yet.
    void SelectNewest();
    AVGSaveDataInfo* GetSelectedInfo();
    AVGSaveDataInfo* GetConfirmedInfo();
    // Turns newly loaded entries into items and rebuilds changed ones.
    void UpdateItems();

    void SetAllEnabled(bool on) { allEnabled_ = on; }
    bool IsAllEnabled() const { return allEnabled_; }
    int32_t GetShownCount() const { return shown_; }
    AVGSaveDataEnumJob* GetJob() { return job_.get(); }
    IKBg* GetItemPicture() { return itemPicture_.get(); }
    // The page this list shows, for the screen's event report.
    void SetPage(int32_t page) { page_ = page; }
    int32_t GetPage() const { return page_; }

private:
    void Setup();

    bool allEnabled_ = true;
    int32_t shown_ = 0;
    ref_ptr<IKBg> itemPicture_;
    ref_ptr<AVGSaveDataEnumJob> job_;
    int32_t page_ = 0;
};

// What the screen reports as it runs (tools listen; the game sets no observer).
class AvgSaveScreenObserver {
public:
    virtual ~AvgSaveScreenObserver() = default;
    virtual void OnPage(int32_t page, int32_t count) = 0;
    virtual void OnEntry(int32_t page, const AVGSaveDataInfo& entry) = 0;
    virtual void OnNewest(int32_t page, int32_t id) = 0;
    virtual void OnAsk(const char* question, bool yes) = 0;
    virtual void OnSave(const char* path, bool ok, bool history) = 0;
    virtual void OnResult(bool result, const char* streamPath) = 0;
};
void AvgSetSaveScreenObserver(AvgSaveScreenObserver* observer);
AvgSaveScreenObserver* AvgGetSaveScreenObserver();
