// The picture window of the gallery, its list and thumbnails, and the controls both list
// windows share (see memory_gallery.h). The viewer is in memory_viewer.cpp.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/ease_value.h"
#include "core/factory.h"
#include "game/app_class.h"
#include "game/common_parts.h"
#include "game/pattern_button.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "screens/digit_sprite.h"
#include "screens/memory_gallery.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_pattern.h"

namespace {

constexpr const char* kMemoryPicture = "pic/parts/memory/memory.pgx";
constexpr const char* kThumbPicture = "pic/parts/memory/thumb.pgx";
constexpr const char* kThumbFullPicture = "pic/parts/memory/thumb_full.pgx";
constexpr int32_t kTrackCells[6] = {0, 1, 2, 3, 4, 5};

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

std::string TableText(IKCDBNode* node, const std::string& path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path.c_str()) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

// The cell rectangle n of a picture ({0, 0, 0, 0} without one).
RECT CellRect(IKBg* picture, int32_t n) {
    RECT r{0, 0, 0, 0};
    if (picture == nullptr) return r;
    KestBgInfo info(picture);
    info.GetCellRect(n, &r);
    return r;
}

}  // namespace

// --- Curve ---

float mv_ip::Evaluate(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

// The early returns leave only times from 0 to below duration for the division, so a duration of 0
// is never divided by. With mv_ip, 200 ms and a move from 0 to 100, time 100 gives the ratio 0.5,
// the curve 0.75 and the result 75.
int32_t AvgInterpolateByCurve(mv_base* curve, int32_t duration, int32_t t, int32_t from, int32_t to) {
    if (from == to) return from;
    if (t >= duration) return to;
    if (t < 0) return from;
    const float ratio = static_cast<float>(t) / static_cast<float>(duration);
    const float moved = curve->Evaluate(ratio) * static_cast<float>(to - from);
    return static_cast<int32_t>(moved + static_cast<float>(from));
}

// --- Grouping ---

MemoryCgTally MemoryGroupPictures(IKCDBNode* table, IKCDBNode* global) {
    // Splits the table's pictures into groups of up to nine whose numbers share a decade, and
    // marks the seen ones from the global node. Pictures 10, 11, 12 and 20 make two groups: at 12
    // the next number divided by ten gives 2 instead of 1, which closes the first. A decade with
    // ten pictures, 10 to 19, gives a group of nine and another for 19.
    MemoryCgTally tally;
    std::vector<int32_t> numbers;
    if (table != nullptr) {
        KestCDBNodeEnum* position = table->BeginNodeEnum();
        while (IKCDBNode* child = table->NextNode(position)) numbers.push_back(std::atoi(child->GetName()));
        table->EndEnum(position);
    }
    // Sorted by number, because the grouping below compares a picture with just its successor:
    // pictures of a decade have to be neighbours.
    std::sort(numbers.begin(), numbers.end());
    MemoryCgGroup group;
    int32_t slot = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int32_t n = numbers[i];
        IKCDBDataLong* mark =
            global != nullptr ? global->FindLong(("/cg/" + std::to_string(n)).c_str()) : nullptr;
        if (mark != nullptr && mark->Get() != 0) {
            // The bit is the slot, not the last digit of the number: 11 and 13 alone in their
            // decade take bits 0 and 1. A picture without a mark counts as unseen.
            group.seen |= 1u << slot;
            ++tally.seen;
        }
        group.numbers[slot++] = n;
        ++tally.pictures;
        const bool last = i + 1 == numbers.size();
        // A full record closes too, so that a tenth picture of a decade opens its own.
        if (last || slot == 9 ||
            static_cast<uint32_t>(numbers[i + 1]) / 10 != static_cast<uint32_t>(n) / 10) {
            tally.groups.push_back(group);
            group = MemoryCgGroup();
            slot = 0;
        }
    }
    return tally;
}

// Rounds down, so 100 is reached only when count equals total: 199 of 200 give 99. An empty table
// gives 0.
uint32_t MemoryPercent(uint32_t count, uint32_t total) { return total == 0 ? 0 : count * 100u / total; }

// A group is complete when each used slot has its seen bit. The first number 0 ends the used
// slots: with 10, 11 and 12 and seen bits 0 and 2, slot 1 fails. The test for no bits at all comes
// first, as a group without numbers would otherwise pass as complete.
bool MemoryGroupComplete(const MemoryCgGroup& group) {
    if (group.seen == 0) return false;
    for (int32_t i = 0; i < 9 && group.numbers[i] != 0; ++i) {
        if ((group.seen & (1u << i)) == 0) return false;
    }
    return true;
}

// Cell 1 is for focus alone, cell 2 for a chosen item and cell 0 for the rest. Without focus a
// chosen item gets cell 2 only if one of its pictures has been seen; with focus that is not asked.
int32_t MemoryThumbCell(KestSpriteParts* item, bool anySeen) {
    const bool chosen = item->HasState("confirm") || item->HasState("select");
    if (item->HasState("focus")) return chosen ? 2 : 1;
    return anySeen && chosen ? 2 : 0;
}

// --- Shared list controls ---

void MemoryListCell(IKBg* memory, IKBg* thumb, int32_t cell[2]) {
    // The cell size is the step from one thumbnail to the next, made so that four fit each way
    // with three gaps. A list 430 wide and a thumbnail 100 wide give a gap of 10 and a cell of
    // 110; the fourth starts at 330 and ends at the edge, 430.
    const RECT list = AvgLayerRect(memory, "%list");
    const RECT c = CellRect(thumb, 0);
    const int32_t w = Width(c), h = Height(c);
    cell[0] = w + (Width(list) - 4 * w) / 3;
    cell[1] = h + (Height(list) - 4 * h) / 3;
}

void MemoryBuildListControls(KestBasicList* list, IKBg* memory, const int32_t thumbCells[6], uint32_t percent,
                             MemoryListControls* out) {
    // Positions come from the named layers of the memory picture. The controls are only made and
    // linked here; MemoryAttachListControls adds them to a window.
    const RECT area = AvgLayerRect(memory, "%list");
    list->SetSize(Width(area), Height(area));
    list->SetPosition(area.left, area.top, 0);
    list->SetScrollAnimation(200, 1000);
    list->SetReorderable(false);
    list->SetScrollAxes(false, true);

    const RECT sld = AvgLayerRect(memory, "%sld_bg");
    ref_ptr<IKBg> trackPicture = AvgLoadPartsPicture("pic/parts/memory/sld_bg.pgx");
    ref_ptr<IKBg> thumbPicture = AvgLoadPartsPicture("pic/parts/memory/sld_pick.pgx");
    ref_ptr<KestSpritePatternEx> track(new KestSpritePatternEx(trackPicture.get(), 0, kTrackCells, true));
    ref_ptr<KestSpritePatternEx> pick(new KestSpritePatternEx(thumbPicture.get(), 0, thumbCells, true));
    out->slider = ref_ptr<KestBasicSlider>(new KestBasicSlider(track.get(), pick.get(), 0));
    out->slider->SetSize(Width(sld), Height(sld));
    out->slider->SetPosition(sld.left, sld.top, 0);
    out->slider->SetRangeY(100.0f, 0.0f, 0.0f);
    // The track rectangle is given relative to the slider, so the slider's origin is taken off:
    // with %sld_bg at 700, 100 and %sld at 704, 110 it starts at 4, 10.
    RECT inner = AvgLayerRect(memory, "%sld");
    inner.left -= sld.left;
    inner.right -= sld.left;
    inner.top -= sld.top;
    inner.bottom -= sld.top;
    out->slider->SetTrackRect(&inner);

    const RECT upRect = AvgLayerRect(memory, "%btn_up");
    const RECT downRect = AvgLayerRect(memory, "%btn_down");
    ref_ptr<IKBg> upPicture = AvgLoadPartsPicture("pic/parts/memory/btn_up.pgx");
    ref_ptr<IKBg> downPicture = AvgLoadPartsPicture("pic/parts/memory/btn_down.pgx");
    out->up = ref_ptr<KestUIButton>(new PatternButton(upPicture.get(), 0, KestUIButton::kMomentary, true));
    out->down = ref_ptr<KestUIButton>(new PatternButton(downPicture.get(), 0, KestUIButton::kMomentary, true));
    out->up->SetPosition(upRect.left, upRect.top, 0);
    out->down->SetPosition(downRect.left, downRect.top, 0);

    list->AttachSlider(out->slider.get(), true);
    list->AttachScrollButton(out->up.get(), -1, 0, 0);
    list->AttachScrollButton(out->down.get(), 1, 0, 0);

    const RECT digits = AvgLayerRect(memory, "%percent");
    // This factory makes the digits SimpleDigitSprite, which changes cells without animation.
    // Right alignment keeps the last digit in place when the number of digits changes.
    ref_ptr<IKFactory> factory(new KestFactory2<DigitSprite, SimpleDigitSprite>());
    out->percent = ref_ptr<NumberSprite>(new NumberSprite(factory.get(), "pic/parts/memory/digit.pgx", 0, 0));
    out->percent->SetAlignment(NumberSprite::kAlignRight);
    out->percent->SetPitch(11, 0);
    out->percent->SetSize(Width(digits), Height(digits));
    out->percent->SetPositionXYZ(static_cast<float>(digits.left), static_cast<float>(digits.top), 0.0f);
    out->percent->SetValue(percent, false);

    const RECT comp = AvgLayerRect(memory, "%comp_win");
    out->completion = KestCreateSpriteBg();
    ref_ptr<IKBg> compPicture = AvgLoadPartsPicture("pic/parts/memory/win_comp.pgx");
    out->completion->SetBgCell(compPicture.get());
    out->completion->SetPosition(comp.left, comp.top, 0);
}

void MemoryAttachListControls(KestSprite* window, KestBasicList* list, MemoryListControls& c) {
    if (list != nullptr) window->AddChild(list, 1);
    if (c.slider.get() != nullptr) window->AddChild(c.slider.get(), 2);
    if (c.up.get() != nullptr) window->AddChild(c.up.get(), 1);
    if (c.down.get() != nullptr) window->AddChild(c.down.get(), 1);
    if (c.percent.get() != nullptr) window->AddChild(c.percent.get(), 2);
    if (c.completion.get() != nullptr) window->AddChild(c.completion.get(), 1);
}

// Takes the parts off in the reverse order of attaching. The references in c and the caller's list
// keep them alive, so they can be attached again.
void MemoryDetachListControls(KestBasicList* list, MemoryListControls& c) {
    if (c.completion.get() != nullptr) c.completion->RemoveFromParent();
    if (c.percent.get() != nullptr) c.percent->RemoveFromParent();
    if (c.down.get() != nullptr) c.down->RemoveFromParent();
    if (c.up.get() != nullptr) c.up->RemoveFromParent();
    if (c.slider.get() != nullptr) c.slider->RemoveFromParent();
    if (list != nullptr) list->RemoveFromParent();
}

void MemorySetThumbImage(KestSpriteBg* image, IKBg* picture) {
    if (picture == nullptr || image == nullptr) return;
    image->SetBgCell(picture);
    ref_ptr<IKBg> thumb = AvgLoadPartsPicture(kThumbPicture);
    const RECT area = AvgLayerRect(thumb.get(), "%thumb");
    const RECT whole = AvgWholeRect(picture);
    // Centres the picture in the layer: 80 wide in 100 gives an offset of 10. A larger picture
    // would give a negative offset; max keeps it at the layer's left or top edge. The layer is
    // read from the ordinary frame, also for complete groups, whose frame is another picture.
    const int32_t x = std::max((Width(area) - Width(whole)) / 2, 0);
    const int32_t y = std::max((Height(area) - Height(whole)) / 2, 0);
    image->SetPosition(area.left + x, area.top + y, 0);
}

// --- Picture window ---

YornMemoryCgWin::YornMemoryCgWin() = default;
YornMemoryCgWin::~YornMemoryCgWin() = default;

HRESULT YornMemoryCgWin::Build(IKCDBNode* table) {
    ref_ptr<IKBg> memory = AvgLoadPartsPicture(kMemoryPicture);
    ref_ptr<IKBg> thumb = AvgLoadPartsPicture(kThumbPicture);
    IKScPlayer* player = AvgGetScPlayer();
    // Without a table from the caller the player's own picture table is used; without a player
    // either, table stays null and no groups come out.
    if (table == nullptr && player != nullptr && player->GetTableNode() != nullptr) {
        table = player->GetTableNode()->CreateNode("/cg");
    }
    table_ = table;

    int32_t cell[2];
    MemoryListCell(memory.get(), thumb.get(), cell);
    list_ = ref_ptr<YornMemoryCgList>(new YornMemoryCgList(cell, 4, table, this));

    MemoryCgTally tally = MemoryGroupPictures(table, player != nullptr ? player->GetGlobalNode() : nullptr);
    // CreateItemView looks groups up through GetGroups, so they have to be in place before the
    // first SetItem.
    groups_ = std::move(tally.groups);
    percent_ = MemoryPercent(tally.seen, tally.pictures);
    MemoryBuildListControls(list_.get(), memory.get(), kTrackCells, percent_, &controls_);

    for (size_t i = 0; i < groups_.size(); ++i) {
        const MemoryCgGroup& group = groups_[i];
        const std::string name = TableText(table, std::to_string(group.numbers[0]) + "/thumbnail");
        // A skipped group leaves its item unset but keeps its index, so item i is still group i:
        // with group 2 unseen, group 3 remains item 3.
        if (group.seen == 0 || name.empty()) continue;
        ref_ptr<IKBg> picture = KestLoadBg(("pic/" + name).c_str(), 5);
        list_->SetItem(static_cast<int32_t>(i), picture.get());
    }
    return 0;
}

void YornMemoryCgWin::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    MemoryAttachListControls(this, list_.get(), controls_);
}

void YornMemoryCgWin::OnDetach() {
    MemoryDetachListControls(list_.get(), controls_);
    KestScWindow::OnDetach();
}

void YornMemoryCgWin::UpdateState(int32_t elapsedMs) {
    const std::string state = state_;
    if (state.empty()) {
        SetInputLock(false);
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
            SetAlpha(KestEaseValue<unsigned char>(1, 400, elapsedMs - 200, 255, 0));
        }
    } else {
        SetInputLock(true);
        EndState();
    }
    // A confirmation lasts one frame: the screen reads it after the frame that set it.
    int32_t id = -1;
    if (list_.get() != nullptr && list_->GetConfirmItem(&id)) list_->SetConfirmItem(-1);
}

// --- List and thumbnail ---

YornMemoryCgList::YornMemoryCgList(const int32_t* cell, int32_t columns, IKCDBNode* table, YornMemoryCgWin* window)
    : KestBasicList(cell, columns), table_(table), window_(window) {}

YornMemoryCgList::~YornMemoryCgList() = default;

HRESULT YornMemoryCgList::CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture,
                                         const int32_t* cellSize) {
    if (out == nullptr) return E_FAIL;
    ref_ptr<YornMemoryCgThumb> thumb(new YornMemoryCgThumb());
    const auto& groups = window_->GetGroups();
    // Comes before SetImage, because SetGroup makes the sprite that takes the image. An id outside
    // the groups gives a thumbnail without these sprites; OnFrame and MemorySetThumbImage check
    // for that.
    if (id >= 0 && static_cast<size_t>(id) < groups.size()) thumb->SetGroup(&groups[id], table_);
    thumb->SetSizeFrom(cellSize);
    thumb->SetImage(picture);
    *out = ref_ptr<KestSpriteParts>(thumb.get());
    return 0;
}

YornMemoryCgThumb::YornMemoryCgThumb() = default;
YornMemoryCgThumb::~YornMemoryCgThumb() = default;

// Call it once per thumbnail: it makes the frame and image sprites and adds both. The group is
// read here and not kept, so it need not outlive the call. A complete group gets the full frame, a
// partly seen one the ordinary frame and an unseen one no frame picture.
HRESULT YornMemoryCgThumb::SetGroup(const MemoryCgGroup* group, IKCDBNode* table) {
    table_ = table;
    anySeen_ = group != nullptr && group->seen != 0 ? 1 : 0;
    complete_ = group != nullptr && MemoryGroupComplete(*group);
    ref_ptr<IKBg> frame;
    if (complete_) {
        frame = AvgLoadPartsPicture(kThumbFullPicture);
    } else if (anySeen_ != 0) {
        frame = AvgLoadPartsPicture(kThumbPicture);
    }
    frame_ = KestCreateSpriteBg();
    frame_->SetBgCell(frame.get());
    AddChild(frame_.get(), 0);
    const RECT area = AvgLayerRect(frame.get(), "%thumb");
    imageSprite_ = KestCreateSpriteBg();
    imageSprite_->SetPosition(area.left, area.top, 0);
    imageSprite_->SetSize(Width(area), Height(area));
    AddChild(imageSprite_.get(), 0);
    return 0;
}

void YornMemoryCgThumb::OnFrame() {
    KestBasicListItem::OnFrame();
    if (frame_.get() != nullptr) frame_->SelectCell(MemoryThumbCell(this, anySeen_ != 0));
}

HRESULT YornMemoryCgThumb::SetImage(IKBg* picture) {
    // No picture is no error: an image set before stays.
    if (picture == nullptr) return 0;
    image_ = ref_ptr<IKBg>(picture);
    MemorySetThumbImage(imageSprite_.get(), picture);
    return 0;
}
