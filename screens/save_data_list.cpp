// The save lists: entries, their loading job and the list widget (see save_data_list.h).
#include "screens/save_data_list.h"

#include <algorithm>
#include <cstdio>

#include "data/cdb.h"
#include "game/app_class.h"
#include "game/layer_needs.h"
#include "platform/files.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "scenario/sc_player.h"
#include "screens/save_data_sprite.h"
#include "sprite/bg_info.h"

namespace {

// Lists save files and fills in their details gradually. AVGSaveDataEnumJob holds the entries,
// found by title or given as prepared paths, and reads one file per frame. AVGSaveDataList owns
// the job as a child and, after its own frame step, turns newly loaded or rewritten entries into
// list items. An entry's id is its index in the job, and both classes rely on that. An optional
// observer hears of each entry shown and of the newest one selected.
constexpr const char* kScreenPicture = "pic/parts/save/save.pgx";
constexpr const char* kItemPicture = "pic/parts/save/data.pgx";
// Room for a title's saves before the search; a reserve, not a limit.
constexpr size_t kReserve = 10000;

// A plain pointer that is not owned: whoever sets it must set null again before the observer is
// destroyed.
AvgSaveScreenObserver* g_observer = nullptr;

// The high half decides and the low half breaks ties, so high 5, low 1 is newer than high 4, low
// 9. Equal times give false both ways, as the sort requires.
bool Newer(const kp::FileTime& a, const kp::FileTime& b) {
    if (a.high != b.high) return a.high > b.high;
    return a.low > b.low;
}

}  // namespace

void AvgSetSaveScreenObserver(AvgSaveScreenObserver* observer) { g_observer = observer; }
AvgSaveScreenObserver* AvgGetSaveScreenObserver() { return g_observer; }

// --- AVGSaveDataEnumJob ---

AVGSaveDataEnumJob::AVGSaveDataEnumJob(const char* title) {
    std::vector<AVGSaveDataInfo> found;
    found.reserve(kReserve);
    // Without a player the search is skipped and the list is simply empty.
    if (IKScPlayer* player = AvgGetScPlayer()) {
        player->SetSaveFilter(title);
        KestScSaveListing record{};
        while (player->FindNextSave(&record)) {
            // The path is terminated by force before it becomes a string, so a completely filled
            // array cannot be read past its end.
            record.path[sizeof record.path - 1] = '\0';
            AVGSaveDataInfo entry;
            entry.path = record.path;
            entry.writeTime = kp::FileTime{record.writeTimeLow, record.writeTimeHigh};
            found.push_back(std::move(entry));
        }
        player->EndFindSave();
    }
    // Newest first; saves with equal times keep the order in which the search returned them.
    std::stable_sort(found.begin(), found.end(),
                     [](const AVGSaveDataInfo& a, const AVGSaveDataInfo& b) { return Newer(a.writeTime, b.writeTime); });
    entries_.reserve(kReserve);
    BuildEntries(found);
}

// Prepared entries keep the caller's order, because there the position stands for a numbered slot.
AVGSaveDataEnumJob::AVGSaveDataEnumJob(const std::vector<AVGSaveDataInfo>& prepared) { BuildEntries(prepared); }

AVGSaveDataEnumJob::~AVGSaveDataEnumJob() = default;

// Copies the entries, gives each its index as id and starts loading from the beginning. Pointers
// obtained earlier from GetEntry are no longer valid after this.
void AVGSaveDataEnumJob::BuildEntries(const std::vector<AVGSaveDataInfo>& prepared) {
    entries_.clear();
    for (const AVGSaveDataInfo& p : prepared) {
        entries_.push_back(p);
        AVGSaveDataInfo& e = entries_.back();
        // The time is read from the file again and replaces the one from the search, so the newest
        // entry has to be looked for below and need not be the first.
        kp::GetFileWriteTime(e.path, e.writeTime);  // a missing file reads zero
        e.id = static_cast<int32_t>(entries_.size()) - 1;
    }
    // On equal times the lower index stays. For an empty list this remains 0, an id with no entry
    // behind it.
    newest_ = 0;
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (Newer(entries_[i].writeTime, entries_[static_cast<size_t>(newest_)].writeTime))
            newest_ = static_cast<int32_t>(i);
    }
    count_ = static_cast<int32_t>(entries_.size());
    loaded_ = 0;
}

AVGSaveDataInfo* AVGSaveDataEnumJob::GetEntry(int32_t index) {
    if (index < 0 || index >= count_) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

// Returns whether the slot exists, not whether its file could be read. A missing or unreadable
// save thus counts as done, and OnFrame moves on instead of retrying it every frame.
bool AVGSaveDataEnumJob::LoadSlot(int32_t index) {
    AVGSaveDataInfo* e = GetEntry(index);
    if (e == nullptr) return false;
    e->loadAttempted = 1;
    e->info.release();
    e->thumbnail.release();
    // Stays false on each early return below; only a successful read sets it.
    e->exists = false;
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr) return true;
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE] = {};
    IKBg* picture = nullptr;
    IKCDBNode* info = nullptr;
    const HRESULT hr = player->ReadSaveInfoFromFile(e->path.c_str(), header, &picture, &info);
    // Both objects are taken over before the result is tested, so anything handed out by a failed
    // read is released as well.
    if (picture != nullptr) e->thumbnail.attach(picture);
    if (info != nullptr) e->info.attach(info);
    if (FAILED(hr)) {
        e->info.release();
        e->thumbnail.release();
        return true;
    }
    // A page that showed an event picture: its table thumbnail replaces the screen capture.
    IKCDBDataLong* cg = e->info.get() != nullptr ? e->info->FindLong("/page/plane/cg/no") : nullptr;
    IKCDBNode* table = player->GetTableNode();
    if (cg != nullptr && cg->Get() > 0 && table != nullptr && e->thumbnail.get() != nullptr) {
        // Event picture 12 is looked up as "/cg/12/thumbnail"; the name found there is loaded from
        // below "pic/".
        char path[64];
        std::snprintf(path, sizeof path, "/cg/%d/thumbnail", static_cast<int>(cg->Get()));
        IKCDBDataString* name = table->FindString(path);
        if (name != nullptr && name->Get() != nullptr && name->Get()[0] != '\0') {
            ref_ptr<IKBg> event = KestLoadBg((std::string("pic/") + name->Get()).c_str(), 5);
            // The event picture is drawn into the existing thumbnail, so the thumbnail keeps its
            // size. If any part of the lookup fails, the screen capture stays.
            const SIZE* size = e->thumbnail->GetSize();
            if (event.get() != nullptr && size != nullptr)
                e->thumbnail->Blt(event.get(), 0, 0, 255, nullptr, size, nullptr, 0);
        }
    }
    e->exists = true;
    return true;
}

void AVGSaveDataEnumJob::OnFrame() {
    KestJob::OnFrame();
    IKSceneFader* fader = KestGetSceneFader();
    // No file is read while a scene fade is running; loading resumes at the same slot afterwards.
    if (fader != nullptr && fader->IsRunning()) return;
    // One slot per frame. Past the last entry LoadSlot returns false, so the counter stops at the
    // number of entries.
    if (LoadSlot(loaded_)) ++loaded_;
}

// --- AVGSaveDataList ---

AVGSaveDataList::AVGSaveDataList(const std::vector<std::string>& names, int32_t page)
    : AvgList(nullptr, 2), page_(page) {
    std::vector<AVGSaveDataInfo> prepared;
    for (size_t i = 0; i < names.size(); ++i) {
        AVGSaveDataInfo e;
        e.path = names[i];
        // Numbers start at 1 with ten to a page: index 3 on page 2 is 1 + 20 + 3 = 24.
        e.number = 1 + 10 * page + static_cast<int32_t>(i);
        prepared.push_back(std::move(e));
    }
    // The job has to exist before Setup, which adds it as a child and asks it for entries.
    job_ = ref_ptr<AVGSaveDataEnumJob>(new AVGSaveDataEnumJob(prepared));
    Setup();
}

AVGSaveDataList::AVGSaveDataList(const char* title)
    : AvgList(nullptr, 2), job_(new AVGSaveDataEnumJob(title)) {
    Setup();
}

AVGSaveDataList::~AVGSaveDataList() = default;

void AVGSaveDataList::Setup() {
    SetReorderable(false);
    itemPicture_ = KestLoadBg(kItemPicture, 5);
    AvgLogPictureGaps(kItemPicture, itemPicture_.get());
    RECT grid{0, 0, 0, 0};
    // The cell size comes from the "%grid" layer, or from the item picture's size if that layer
    // cannot be read, or stays 1 by 1.
    int32_t cell[2] = {1, 1};
    ref_ptr<IKBg> screen = KestLoadBg(kScreenPicture, 5);
    if (screen.get() != nullptr && SUCCEEDED(KestGetBgLayerRect(screen.get(), "%grid", 0, &grid))) {
        cell[0] = grid.right - grid.left;
        cell[1] = grid.bottom - grid.top;
    } else if (itemPicture_.get() != nullptr && itemPicture_->GetSize() != nullptr) {
        cell[0] = itemPicture_->GetSize()->cx;
        cell[1] = itemPicture_->GetSize()->cy;
    }
    SetCellLayout(cell, 2);  // a size below 1 becomes 1
    SetBoxPictures(nullptr, nullptr, nullptr);
    // As a child the job gets its own frame steps, and those are what load the slots.
    AddChild(job_.get(), 0);
    shown_ = 0;
    allEnabled_ = true;
    // The job has loaded nothing yet, so no items appear here; they follow from OnFrame as slots
    // are read.
    UpdateItems();
}

void AVGSaveDataList::OnFrame() {
    AvgList::OnFrame();
    UpdateItems();
}

void AVGSaveDataList::UpdateItems() {
    AVGSaveDataEnumJob* job = job_.get();
    if (job == nullptr) return;
    for (int32_t i = 0; i < job->GetLoadedCount(); ++i) {
        AVGSaveDataInfo* e = job->GetEntry(i);
        if (e == nullptr) continue;
        // Slots load in index order, so a single count separates shown from new ones. With 5
        // loaded and 3 shown, indexes 3 and 4 are new; the rest are passed over unless marked as
        // changed.
        const bool fresh = i >= shown_;
        if (!fresh && !e->changed) continue;
        if (e->changed) {
            // A save rewrote the file: its date is the new one.
            kp::GetFileWriteTime(e->path, e->writeTime);
            // The slot is read again before its item is renewed, so the item is built from the new
            // contents. The mark is then cleared, or the file would be read every frame.
            job->LoadSlot(i);
            e->changed = false;
        }
        // The file may have been deleted since it was loaded. This can only turn the flag off;
        // turning it on takes a successful load.
        if (!kp::PathExists(e->path)) e->exists = false;
        SetItem(e->id, nullptr);
        // Entries without a readable save can be chosen only while allEnabled_ is set.
        SetItemEnabled(e->id, allEnabled_ || e->exists);
        if (fresh) ++shown_;
        // Told last, once the entry's data and its item are up to date, for new and rewritten
        // entries alike.
        if (g_observer != nullptr) g_observer->OnEntry(page_, *e);
    }
}

HRESULT AVGSaveDataList::CreateItemParts(ref_ptr<KestSpriteParts>* out, int32_t id, const int32_t* cellSize) {
    // The item id serves directly as the job's index; an id outside the list gives null and the
    // call fails.
    AVGSaveDataInfo* e = job_.get() != nullptr ? job_->GetEntry(id) : nullptr;
    if (out == nullptr || e == nullptr) return E_FAIL;
    ref_ptr<AVGSaveDataSprite> view(
        new AVGSaveDataSprite(itemPicture_.get(), *e, GetSelectFrame(), GetConfirmFrame()));
    // Slightly smaller than the cell: a cell of 300 by 60 gives a view of 292 by 57.
    view->SetSize(cellSize[0] - 8, cellSize[1] - 3);
    *out = ref_ptr<KestSpriteParts>(view.get());
    return S_OK;
}

void AVGSaveDataList::ApplyStoredOrder() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    IKCDBData* data = global != nullptr ? global->GetData("saveload/data_index") : nullptr;
    // The type is tested before the cast below, which does no checking of its own; data of another
    // type leaves the order as it is.
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return;
    auto* ids = static_cast<IKCDBDataLongArray*>(data);
    for (int32_t i = 0; i < ids->GetCount(); ++i) {
        const int32_t id = ids->GetAt(i);
        if (HasItem(id)) AddItem(id, GetItem(id));  // an id the list does not hold is skipped
    }
}

void AVGSaveDataList::SelectNewest() {
    if (job_.get() == nullptr) return;
    const int32_t id = job_->GetNewestId();
    SetSelectItem(id);
    ScrollToItem(id, true);
    // The observer is told only if the item is there: the list may be empty, or the newest entry
    // may not have been loaded yet.
    if (g_observer != nullptr && HasItem(id)) g_observer->OnNewest(page_, id);
}

AVGSaveDataInfo* AVGSaveDataList::GetSelectedInfo() {
    // With nothing selected the result is null. Otherwise the pointer leads into the job's own
    // entries, so the caller must not delete it or keep it beyond the list.
    int32_t id = -1;
    if (job_.get() == nullptr || !GetSelectItem(&id)) return nullptr;
    return job_->GetEntry(id);
}

// Works like GetSelectedInfo, but for the item that was confirmed instead of the one merely
// selected.
AVGSaveDataInfo* AVGSaveDataList::GetConfirmedInfo() {
    int32_t id = -1;
    if (job_.get() == nullptr || !GetConfirmItem(&id)) return nullptr;
    return job_->GetEntry(id);
}
