// The scene window of the gallery: one thumbnail per read scene of the event table (see
// memory_gallery.h). The gallery screen replays a confirmed scene.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/ease_value.h"
#include "game/app_class.h"
#include "game/common_parts.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "screens/memory_gallery.h"

namespace {

// Builds the list of scenes from the player's table node "/event" and the global marks under
// "labels/", then runs the window's fades. Build records all scenes in number order but gives the
// list an item only for the read ones, under the index of their entry; the gallery screen uses the
// same index to find the scene to replay. When the list makes an item view it looks the entry up
// in the window, and the view picks its frame cell anew on each frame. Build has to come before
// the window is attached, since it makes the list and its controls.
constexpr const char* kMemoryPicture = "pic/parts/memory/memory.pgx";
constexpr const char* kThumbPicture = "pic/parts/memory/thumb.pgx";
// The scene list's scroll thumb shows only its first two cells.
constexpr int32_t kSceneThumbCells[6] = {0, 1, 0, 1, 0, 1};

// A missing node, a missing value and a null string all come back as "", so callers can build
// paths from the result without a test.
std::string Text(IKCDBNode* node, const std::string& path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path.c_str()) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

}  // namespace

YornMemoryEventWin::YornMemoryEventWin() = default;
YornMemoryEventWin::~YornMemoryEventWin() = default;

std::string YornMemoryEventWin::GetLabel(int32_t number) { return Text(table_, std::to_string(number) + "/label"); }

HRESULT YornMemoryEventWin::Build() {
    ref_ptr<IKBg> memory = AvgLoadPartsPicture(kMemoryPicture);
    ref_ptr<IKBg> thumb = AvgLoadPartsPicture(kThumbPicture);
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* tables = player != nullptr ? player->GetTableNode() : nullptr;
    if (table_ == nullptr && tables != nullptr) table_ = tables->CreateNode("/event");
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;

    int32_t cell[2];
    MemoryListCell(memory.get(), thumb.get(), cell);
    // The 4 columns have to agree with MemoryListCell, which sizes the cell for four.
    list_ = ref_ptr<YornMemoryEventList>(new YornMemoryEventList(cell, 4, this));

    std::vector<int32_t> numbers;
    if (table_ != nullptr) {
        KestCDBNodeEnum* position = table_->BeginNodeEnum();
        while (IKCDBNode* child = table_->NextNode(position)) numbers.push_back(std::atoi(child->GetName()));
        table_->EndEnum(position);
    }
    // Sorted as numbers, scene 2 comes before scene 10; sorted as text it would not. This order
    // fixes the item ids.
    std::sort(numbers.begin(), numbers.end());
    entries_.clear();
    // The entries are completed before the first SetItem, because CreateItemView looks them up by
    // id.
    for (const int32_t n : numbers) {
        const std::string label = GetLabel(n);
        IKCDBDataLong* mark = global != nullptr ? global->FindLong(("labels/" + label).c_str()) : nullptr;
        entries_.push_back({n, static_cast<uint8_t>(mark != nullptr && mark->Get() != 0 ? 1 : 0)});
    }
    uint32_t seen = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // An unread scene leaves a gap in the ids: of scenes 3, 7 and 9 with 7 unread, the list
        // gets items 0 and 2, and id 2 still finds scene 9.
        if (entries_[i].seen == 0) continue;
        // The thumbnail name comes from the picture table: if "/event/7/cg" holds 12, it is read
        // from "/cg/12/thumbnail". table_ is not null here, as entries_ stays empty without it.
        IKCDBDataLong* cg = table_->FindLong((std::to_string(entries_[i].number) + "/cg").c_str());
        const std::string thumbnail =
            Text(tables, "/cg/" + std::to_string(cg != nullptr ? cg->Get() : 0) + "/thumbnail");
        // An empty name loads nothing: the item is listed without a picture.
        ref_ptr<IKBg> picture = KestLoadBg(("pic//" + thumbnail).c_str(), 5);
        list_->SetItem(static_cast<int32_t>(i), picture.get());
        ++seen;
    }
    // Unread scenes count in the total: 3 read of 7 give 300 / 7 = 42.
    percent_ = MemoryPercent(seen, static_cast<uint32_t>(entries_.size()));
    MemoryBuildListControls(list_.get(), memory.get(), kSceneThumbCells, percent_, &controls_);
    return 0;
}

void YornMemoryEventWin::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    MemoryAttachListControls(this, list_.get(), controls_);
}

void YornMemoryEventWin::OnDetach() {
    MemoryDetachListControls(list_.get(), controls_);
    KestScWindow::OnDetach();
}

// The empty state is the idle one and alone unlocks input; "open" leaves the lock as it finds it,
// so a lock set by "close" lasts until the next idle update.
void YornMemoryEventWin::UpdateState(int32_t elapsedMs) {
    const std::string state = state_;
    if (state.empty()) {
        SetInputLock(false);
        int32_t id = -1;
        // Drops the confirmed item, so that one confirmation does not stay set through later idle
        // frames.
        if (list_.get() != nullptr && list_->GetConfirmItem(&id)) list_->SetConfirmItem(-1);
    } else if (state == "open") {
        if (elapsedMs < 300) {
            SetAlpha(KestEaseValue<unsigned char>(1, 300, elapsedMs, 0, 255));
        } else {
            SetAlpha(255);
            EndState();
        }
    } else if (state == "close") {
        SetInputLock(true);
        if (elapsedMs >= 600) {
            SetAlpha(0);
            EndState();
        } else if (elapsedMs >= 200) {
            // The alpha is left alone for the first 200 ms and then falls over 400 ms: at 300 ms
            // the ease stands at 100 of 400.
            SetAlpha(KestEaseValue<unsigned char>(1, 400, elapsedMs - 200, 255, 0));
        }
    } else {
        SetInputLock(true);
        EndState();
    }
}

// The window holds the list, so a counted reference back to it would form a cycle that never frees
// either.
YornMemoryEventList::YornMemoryEventList(const int32_t* cell, int32_t columns, YornMemoryEventWin* window)
    : KestBasicList(cell, columns), window_(window) {}

YornMemoryEventList::~YornMemoryEventList() = default;

HRESULT YornMemoryEventList::CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture,
                                            const int32_t* cellSize) {
    if (out == nullptr) return E_FAIL;
    ref_ptr<YornMemoryEventItem> item(new YornMemoryEventItem());
    const auto& entries = window_->GetEntries();
    // SetEntry has to precede SetImage, because it creates the sprite that shows the picture.
    if (id >= 0 && static_cast<size_t>(id) < entries.size()) item->SetEntry(&entries[id]);
    item->SetSizeFrom(cellSize);
    item->SetImage(picture);
    *out = ref_ptr<KestSpriteParts>(item.get());
    return 0;
}

YornMemoryEventItem::YornMemoryEventItem() = default;
YornMemoryEventItem::~YornMemoryEventItem() = default;

HRESULT YornMemoryEventItem::SetEntry(const MemoryEventEntry* entry) {
    // Only the mark is copied and the pointer is not kept, so the item does not depend on entries_
    // staying in place.
    seen_ = entry != nullptr ? entry->seen : 0;
    ref_ptr<IKBg> frame = AvgLoadPartsPicture(kThumbPicture);
    frame_ = KestCreateSpriteBg();
    frame_->SetBgCell(frame.get());
    AddChild(frame_.get(), 0);
    const RECT area = AvgLayerRect(frame.get(), "%thumb");
    imageSprite_ = KestCreateSpriteBg();
    imageSprite_->SetPosition(area.left, area.top, 0);
    imageSprite_->SetSize(area.right - area.left, area.bottom - area.top);
    AddChild(imageSprite_.get(), 0);
    return 0;
}

void YornMemoryEventItem::OnFrame() {
    KestBasicListItem::OnFrame();
    if (frame_.get() != nullptr) frame_->SelectCell(MemoryThumbCell(this, seen_ != 0));
}

HRESULT YornMemoryEventItem::SetImage(IKBg* picture) {
    // Without a picture the item keeps the image it had.
    if (picture == nullptr) return 0;
    image_ = ref_ptr<IKBg>(picture);
    MemorySetThumbImage(imageSprite_.get(), picture);
    return 0;
}
