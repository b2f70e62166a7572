// KestBasicList (sprite/basic_list.h): the item model, the accessors, the layout pass and
// scrolling; BasicListDefaultParts, the default item view.
#include "sprite/basic_list.h"

#include <algorithm>
#include <cstdlib>

#include "render/bg.h"
#include "sprite/sprite_bg.h"

// --- BasicListDefaultParts ---

BasicListDefaultParts::BasicListDefaultParts(const int32_t* cellSize) {
    SetSize(cellSize[0], cellSize[1]);
    child_ = KestCreateSpriteBg();
    AddChild(child_.get(), 0);
}

BasicListDefaultParts::~BasicListDefaultParts() = default;

HRESULT BasicListDefaultParts::SetImage(IKBg* picture) {
    picture_ = ref_ptr<IKBg>(picture);
    return child_->SetBgCell(picture);
}

IKBg* BasicListDefaultParts::GetImage() { return picture_.get(); }

// Runs each frame so that the picture stays centred when its size changes: an 80 wide picture in a
// 100 wide cell sits at 10, and one 120 wide sits at -10, sticking out evenly on both sides. The
// alpha comes from the states Relayout sets; "confirm" is tested before "select", and "focus" adds
// 40 to each of the three levels, so a plain selected item has 200 and a focused one 240.
void BasicListDefaultParts::OnFrame() {
    KestBasicListItem::OnFrame();
    const int32_t* size = GetSize();
    const int32_t* childSize = child_->GetSize();
    child_->SetPosition((size[0] - childSize[0]) / 2, (size[1] - childSize[1]) / 2, 0);
    uint8_t alpha;
    if (HasState("focus")) {
        alpha = HasState("confirm") ? 255 : HasState("select") ? 240 : 180;
    } else {
        alpha = HasState("confirm") ? 215 : HasState("select") ? 200 : 140;
    }
    child_->SetAlpha(alpha);
}

// --- KestBasicList: items ---

KestBasicList::KestBasicList(const int32_t* cellSize, int32_t columns) {
    order_.reserve(1024);  // a reserve, not a limit
    SetCellLayout(cellSize, columns);
    // Calls the base version directly, because the list's own override copies its argument into
    // outsideRecord_, which here is the argument itself.
    KestUISprite::SetKeyNavigation(&outsideRecord_);
}

KestBasicList::~KestBasicList() = default;

// Cells and columns below 1 become 1: the page keys, the hit lookup and the layout divide
// by them.
HRESULT KestBasicList::SetCellLayout(const int32_t* cellSize, int32_t columns) {
    cellSize_[0] = cellSize != nullptr ? std::max(cellSize[0], 1) : 1;
    cellSize_[1] = cellSize != nullptr ? std::max(cellSize[1], 1) : 1;
    columns_ = std::max(columns, 1);
    // Only the width is known here; the height depends on the number of items shown and is set by
    // Relayout.
    contentSize_[0] = columns_ * cellSize_[0];
    layoutDirty_ = 1;
    return S_OK;
}

KestBasicList::ItemEntry* KestBasicList::Find(int32_t id) {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second;
}

const KestBasicList::ItemEntry* KestBasicList::Find(int32_t id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : &it->second;
}

// Pass true when the set of items or their content changed, so that Relayout runs the filter
// again; pass false for changes of order or look, which would otherwise be undone by the filter's
// sorting.
void KestBasicList::Changed(bool items) {
    layoutDirty_ = 1;
    if (items) itemsChanged_ = 1;
}

void KestBasicList::TakeOutOfOrder(ItemEntry* entry) {
    auto it = std::find(order_.begin(), order_.end(), entry);
    if (it != order_.end()) order_.erase(it);
}

// Removes the view from the list only while it is a child of the list; a view scrolled out of
// sight has already been taken out by Relayout. The entry keeps its reference.
void KestBasicList::DropView(ItemEntry* entry) {
    if (entry->view.get() != nullptr && entry->view->GetParent() == this) entry->view->RemoveFromParent();
}

// Setting a filter leaves the order untouched for now; Relayout rebuilds it from items_ when it
// sees itemsChanged_. Clearing the filter rebuilds the order at once, so a display order from
// before the filter does not come back.
HRESULT KestBasicList::SetFilter(KestBasicListFilter* filter) {
    if (filter != nullptr) {
        filter_ = ref_ptr<KestBasicListFilter>(filter);
        itemsChanged_ = 1;
    } else if (filter_.get() != nullptr) {
        // Every entry comes back, in id order.
        order_.clear();
        for (auto& [id, entry] : items_) order_.push_back(&entry);
        filter_.release();
    }
    layoutDirty_ = 1;
    return S_OK;
}

// An id that is already present keeps its picture, view and enabled flag and only moves to the end
// of the order; SetItem is the call that changes a picture.
HRESULT KestBasicList::AddItem(int32_t id, IKBg* picture) {
    if (ItemEntry* entry = Find(id)) {
        TakeOutOfOrder(entry);
        order_.push_back(entry);
    } else {
        // order_ holds plain pointers into items_. This works because a std::map does not move its
        // elements when others are inserted or erased; a container that relocates them would leave
        // order_ dangling.
        ItemEntry& added = items_[id];
        added.id = id;
        added.picture = ref_ptr<IKBg>(picture);
        order_.push_back(&added);
    }
    Changed(true);
    return S_OK;
}

// The new picture shows at the next layout: the view is dropped and made again there.
HRESULT KestBasicList::SetItem(int32_t id, IKBg* picture) {
    ItemEntry* entry = Find(id);
    if (entry == nullptr) return AddItem(id, picture);
    entry->picture = ref_ptr<IKBg>(picture);
    DropView(entry);
    entry->view.release();
    Changed(true);
    return S_OK;
}

// The index is the position the item has afterwards, since it is taken out before the insertion:
// moving A to 2 in A B C D gives B C A D. An index past the end puts the item last, and an item
// that is unknown or filtered out is left alone.
HRESULT KestBasicList::MoveItem(int32_t id, uint32_t index) {
    ItemEntry* entry = Find(id);
    if (entry == nullptr || std::find(order_.begin(), order_.end(), entry) == order_.end()) return S_OK;
    TakeOutOfOrder(entry);
    index = std::min<uint32_t>(index, static_cast<uint32_t>(order_.size()));
    order_.insert(order_.begin() + index, entry);
    Changed(false);
    return S_OK;
}

HRESULT KestBasicList::RemoveItem(int32_t id) {
    ItemEntry* entry = Find(id);
    if (entry == nullptr) return S_OK;
    DropView(entry);
    // The pointer has to leave order_ before the erase below destroys the entry it points to.
    TakeOutOfOrder(entry);
    items_.erase(id);
    if (selectId_ == id) selectId_ = -1;
    if (confirmId_ == id) confirmId_ = -1;
    Changed(true);
    return S_OK;
}

HRESULT KestBasicList::RemoveAllItems() {
    for (auto& [id, entry] : items_) DropView(&entry);
    order_.clear();
    items_.clear();
    Changed(true);
    return S_OK;
}

// Returns the item count, not -1, when the id is unknown or filtered out, so callers compare the
// result with order_.size().
uint32_t KestBasicList::GetItemIndex(int32_t id) const {
    for (size_t i = 0; i < order_.size(); ++i) {
        if (order_[i]->id == id) return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(order_.size());
}

IKBg* KestBasicList::GetItem(int32_t id) {
    ItemEntry* entry = Find(id);
    return entry != nullptr ? entry->picture.get() : nullptr;
}

int32_t KestBasicList::GetItemId(uint32_t index) const { return index < order_.size() ? order_[index]->id : -1; }

KestSpriteParts* KestBasicList::GetItemView(int32_t id) {
    ItemEntry* entry = Find(id);
    return entry != nullptr ? entry->view.get() : nullptr;
}

HRESULT KestBasicList::SetItemEnabled(int32_t id, bool enabled) {
    ItemEntry* entry = Find(id);
    if (entry == nullptr) return E_FAIL;
    entry->enabled = enabled ? 1 : 0;
    Changed(false);
    return S_OK;
}

bool KestBasicList::IsItemEnabled(int32_t id) const {
    const ItemEntry* entry = Find(id);
    return entry != nullptr && entry->enabled;
}

bool KestBasicList::GetSelectItem(int32_t* id) const {
    if (id != nullptr) *id = selectId_;
    return selectId_ != -1;
}

bool KestBasicList::GetConfirmItem(int32_t* id) const {
    if (id != nullptr) *id = confirmId_;
    return confirmId_ != -1;
}

// An id not in items_, or -1, clears the selection. The test looks at items_ and not at order_, so
// an item hidden by the filter is accepted. OnItemSelected is not called from here.
HRESULT KestBasicList::SetSelectItem(int32_t id) {
    selectId_ = HasItem(id) ? id : -1;
    Changed(false);
    return S_OK;
}

// Passing -1 clears the choice, which also lets OnInput handle the mouse and keys again: it
// ignores both while an item is confirmed.
HRESULT KestBasicList::SetConfirmItem(int32_t id) {
    confirmId_ = HasItem(id) ? id : -1;
    Changed(false);
    return S_OK;
}

HRESULT KestBasicList::SetItemText(int32_t id, const char* text) {
    const char* value = text != nullptr ? text : "";
    if (id == -1) {
        listText_ = value;
        return S_OK;
    }
    ItemEntry* entry = Find(id);
    if (entry == nullptr) return E_FAIL;
    entry->tip = value;
    return S_OK;
}

const char* KestBasicList::GetItemText(int32_t id) const {
    if (id == -1) return listText_.c_str();
    const ItemEntry* entry = Find(id);
    return entry != nullptr ? entry->tip.c_str() : nullptr;
}

HRESULT KestBasicList::SwapItemsAt(uint32_t a, uint32_t b) {
    if (order_.empty()) return S_OK;
    const uint32_t last = static_cast<uint32_t>(order_.size()) - 1;
    // Positions past the end are clamped to the last item, unlike the ids in SwapItems, where an
    // unknown one cancels the swap.
    std::swap(order_[std::min(a, last)], order_[std::min(b, last)]);
    Changed(false);
    return S_OK;
}

HRESULT KestBasicList::SwapItems(int32_t a, int32_t b) {
    const uint32_t ia = GetItemIndex(a);
    const uint32_t ib = GetItemIndex(b);
    if (ia == order_.size() || ib == order_.size()) return S_OK;
    return SwapItemsAt(ia, ib);
}

// Stores ids rather than entry pointers, so an item removed during a drag leaves nothing dangling
// in the saved order.
void KestBasicList::SaveOrder() {
    savedOrder_.clear();
    for (const ItemEntry* entry : order_) savedOrder_.push_back(entry->id);
}

// Ids removed since the save are skipped.
void KestBasicList::RestoreOrder() {
    if (savedOrder_.empty()) return;
    std::vector<ItemEntry*> restored;
    restored.reserve(order_.capacity());
    for (int32_t id : savedOrder_) {
        ItemEntry* entry = Find(id);
        if (entry != nullptr && std::find(order_.begin(), order_.end(), entry) != order_.end()) restored.push_back(entry);
    }
    // With 1 2 3 saved, removing 2 leaves two items on both sides and the order 1 3 is restored;
    // adding 4 instead gives three restored against four shown, and restoring would lose the new
    // item.
    if (restored.size() != order_.size()) return;  // the set changed meanwhile: keep the current order
    order_.swap(restored);
    Changed(false);
}

void KestBasicList::EndReorder(bool restore) {
    if (restore) RestoreOrder();
    // RestoreOrder alone keeps the saved order, so a drag can fall back on it repeatedly; this is
    // what ends its use.
    savedOrder_.clear();
}

// --- Views ---

HRESULT KestBasicList::CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t, IKBg* picture, const int32_t* cellSize) {
    auto* view = new BasicListDefaultParts(cellSize);
    *out = ref_ptr<KestSpriteParts>(view);
    view->SetImage(picture);
    return S_OK;
}

HRESULT KestBasicList::CreateItemParts(ref_ptr<KestSpriteParts>* out, int32_t id, const int32_t* cellSize) {
    // Looks up the picture and passes it on, so a derived list that needs only the picture
    // overrides CreateItemView, while one that builds its view from the id can override this
    // method.
    return CreateItemView(out, id, GetItem(id), cellSize);
}

HRESULT KestBasicList::CreateDragSprite(ref_ptr<KestSprite>* out, int32_t id, const int32_t* cellSize) {
    // The drag sprite is a second view of the item, made the same way as the one in the grid,
    // which stays in its cell during the drag.
    ref_ptr<KestSpriteParts> parts;
    const HRESULT hr = CreateItemParts(&parts, id, cellSize);
    *out = parts;
    return hr;
}

// The four hooks do nothing by default. They are called from the input handling; the setters and
// MoveItem do not call them, so code that changes the list itself gets no notice.
void KestBasicList::OnItemConfirmed(int32_t) {}
void KestBasicList::OnItemSelected(int32_t) {}
void KestBasicList::OnItemMoved(int32_t) {}
void KestBasicList::OnItemRefused(int32_t) {}

// --- Layout ---

uint32_t KestBasicList::StepIndex(uint32_t index, int32_t direction, bool wrap) const {
    const uint32_t c = static_cast<uint32_t>(columns_);
    const uint32_t n = static_cast<uint32_t>(order_.size());
    if (n == 0) return index;
    switch (direction) {
    case 8:
        if (index >= c) return index - c;
        if (!wrap) return index;
        {
            // Wrapping up lands on the lowest item of the same column: from 0 this gives 0 + 3 * 2
            // = 6, which exists; from 1 it gives 7, which does not, so one row is taken off and
            // the result is 4.
            const uint32_t last = index + c * (n / c);
            return last < n ? last : last - c;
        }
    case 2: {
        // From 4 the cell below would be 7, past the last item, so the step wraps to 4 % 3 = 1, or
        // stays at 4 without wrapping. It does not slide sideways to item 6.
        const uint32_t k = std::min(index + c, n);
        if (k < n) return k;
        return wrap ? index % c : index;
    }
    case 4:
        if (index % c != 0) return index - 1;
        if (!wrap) return index;
        // Wrapping left goes to the end of the same row, from 3 to 5, or to the last item if the
        // row is short.
        return index + c - 1 < n ? index + c - 1 : n - 1;
    case 6:
        if (index % c == c - 1) return wrap ? index - c + 1 : index;
        // In a short last row the step right stays put even with wrapping, because the last item
        // is not in the last column.
        return index + 1 < n ? index + 1 : index;
    default:
        return index;
    }
}

// With cells of 100 by 50 in 3 columns, the point (250, 60) is row 1, column 2, so index 5. An x
// past the last column would count into the next row, so the callers first check the point against
// contentSize_. Negative points are refused up front because division rounds toward zero and would
// put them in the first cell.
uint32_t KestBasicList::IndexAtPoint(int32_t x, int32_t y) const {
    if (x < 0 || y < 0) return static_cast<uint32_t>(order_.size());
    const uint64_t index = static_cast<uint64_t>(y / cellSize_[1]) * static_cast<uint64_t>(columns_) +
                           static_cast<uint64_t>(x / cellSize_[0]);
    return static_cast<uint32_t>(std::min<uint64_t>(index, order_.size()));
}

// Rebuilds the filtered order, then the content size, then the views, and follows the selection
// last, because that needs the cell positions computed here. Views are made the first time an item
// is laid out, even outside the visible part, and kept afterwards.
KestBasicList* KestBasicList::Relayout(bool disabledLook) {
    if (filter_.get() != nullptr && itemsChanged_) {
        std::vector<ItemEntry*> kept;
        kept.reserve(order_.capacity());
        for (auto& [id, entry] : items_) {
            if (filter_->IsExcluded(id)) {
                if (entry.view.get() != nullptr) entry.view->SetVisible(false);
            } else {
                kept.push_back(&entry);
            }
        }
        KestBasicListFilter* filter = filter_.get();
        // The entries come from the map in id order, and the stable sort keeps that order for
        // items the filter ranks as equal.
        std::stable_sort(kept.begin(), kept.end(),
                         [filter](const ItemEntry* a, const ItemEntry* b) { return filter->IsBefore(a->id, b->id); });
        order_.swap(kept);
        itemsChanged_ = 0;
    }
    // The content follows the filtered order (counted after the filter ran).
    const int32_t count = static_cast<int32_t>(order_.size());
    contentSize_[0] = columns_ * cellSize_[0];
    // Rounds up to whole rows: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    contentSize_[1] = (count + columns_ - 1) / columns_ * cellSize_[1];

    const int32_t viewW = ViewSize()[0];
    const int32_t viewH = ViewSize()[1];
    const bool focused = HasFocus();
    const RECT clip{0, 0, viewW, viewH};
    for (int32_t i = 0; i < count; ++i) {
        ItemEntry* entry = order_[i];
        if (entry->view.get() == nullptr) CreateItemParts(&entry->view, entry->id, cellSize_);
        KestSpriteParts* view = entry->view.get();
        // A derived list may fail to supply a view; the item then keeps its place in the grid but
        // shows nothing, and creation is tried again at the next layout.
        if (view == nullptr) continue;
        entry->cellX = i % columns_ * cellSize_[0];
        entry->cellY = i / columns_ * cellSize_[1];
        // The cell must overlap the view by at least one pixel: at scroll 100, a cell from 50 to
        // 100 only touches the edge and is taken out.
        const bool inView = entry->cellX < scrollPos_.x + viewW && scrollPos_.x < entry->cellX + cellSize_[0] &&
                            entry->cellY < scrollPos_.y + viewH && scrollPos_.y < entry->cellY + cellSize_[1];
        if (!inView) {
            if (view->GetParent() == this) view->RemoveFromParent();
            view->SetVisible(false);
            continue;
        }
        AddChild(view, 0);
        view->SetVisible(true);
        view->SetClipRect(&clip);
        view->SetPosition(entry->cellX - scrollPos_.x, entry->cellY - scrollPos_.y, 0);
        const bool select = entry->id == selectId_;
        const bool confirm = entry->id == confirmId_;
        const char* state;
        // An item's own disabling comes first and hides a confirmed state. Of the items in a
        // focused list, only the selected and the confirmed one get "focus"; the others have an
        // empty state.
        if (!entry->enabled) {
            state = select ? "disable|select" : "disable";
        } else if (disabledLook) {
            state = confirm ? "confirm|disable" : select ? "disable|select" : "disable";
        } else if (!focused) {
            state = confirm ? "confirm" : select ? "select" : "";
        } else {
            state = confirm           ? "focus|confirm"
                    : !select         ? ""
                    : inputState_ == 3 ? "focus|select|keyselect"
                                       : "focus|select";
        }
        view->SetState(state);
    }
    FollowSelection();
    return this;
}

// Scrolls so that the selected cell keeps the margin inside the view; a cell too large for
// both margins does not move.
void KestBasicList::FollowSelection() {
    // Acts only on a new selection or on request through followNow_. Otherwise each layout would
    // pull the list back to the selection and the wheel could not scroll away from it.
    if (selectId_ != -1 && (selectId_ != lastFollowedId_ || followNow_)) {
        const ItemEntry* entry = Find(selectId_);
        if (entry != nullptr && entry->view.get() != nullptr &&
            std::find(order_.begin(), order_.end(), entry) != order_.end()) {
            const int32_t* viewSize = entry->view->GetSize();
            const int32_t cell[2] = {entry->cellX, entry->cellY};
            const int32_t scroll[2] = {scrollPos_.x, scrollPos_.y};
            int32_t delta[2] = {0, 0};
            for (int axis = 0; axis < 2; ++axis) {
                const int32_t x = cell[axis];
                const int32_t v = viewSize[axis];
                const int32_t s = scroll[axis];
                const int32_t m = scrollMargin_;
                const int32_t edge = s + ViewSize()[axis] - m;
                // With a view 200 high, margin 20 and scroll 0, a cell at 180 that is 50 high ends
                // at 230, past the edge 180, so the list scrolls down by 50. At scroll 100 a cell
                // at 50 starts above 120, so the list scrolls by -70 and the cell then sits 20
                // below the top. ScrollTo clamps the result at the ends of the content.
                if (s + m <= x) {
                    delta[axis] = x + v <= edge ? 0 : x + v - edge;
                } else {
                    delta[axis] = x + v <= edge ? x - (s + m) : 0;
                }
            }
            if (delta[0] != 0 || delta[1] != 0) ScrollBy(delta[0], delta[1], true);
        }
    }
    lastFollowedId_ = selectId_;
    followNow_ = 0;
}

// --- Scrolling ---

void KestBasicList::SetScrollAnimation(int32_t timeMs, int32_t jumpDistance) {
    scrollTime_ = timeMs;
    jumpDistance_ = jumpDistance;
}

void KestBasicList::SetScrollAxes(bool x, bool y) {
    scrollAxis_[0] = x ? 1 : 0;
    scrollAxis_[1] = y ? 1 : 0;
}

HRESULT KestBasicList::ScrollBy(int32_t dx, int32_t dy, bool animate) {
    // The offset counts from the position shown now, not from the target of an animation still
    // running.
    const POINT p{scrollPos_.x + dx, scrollPos_.y + dy};
    return ScrollTo(&p, animate);
}

HRESULT KestBasicList::ScrollTo(const POINT* point, bool animate) {
    // An axis switched off by SetScrollAxes keeps its present position, whatever was asked for.
    int32_t next[2] = {scrollAxis_[0] ? point->x : scrollPos_.x, scrollAxis_[1] ? point->y : scrollPos_.y};
    const int32_t current[2] = {scrollPos_.x, scrollPos_.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (next[axis] < 0) next[axis] = 0;
        // With content 400 and view 200 the furthest position is 200, so a request for 300 becomes
        // 200. Content smaller than the view gives a negative room and stays at 0.
        const int32_t room = contentSize_[axis] - ViewSize()[axis];
        if (next[axis] + ViewSize()[axis] > contentSize_[axis]) next[axis] = room < 0 ? 0 : room;
    }
    // A jump distance of 0 means that every animated request is animated; otherwise a move longer
    // than the distance on either axis is made at once.
    const bool near = std::abs(next[0] - current[0]) <= jumpDistance_ && std::abs(next[1] - current[1]) <= jumpDistance_;
    if (animate && (jumpDistance_ == 0 || near)) {
        // Starting from the present position lets a new request take over from a running animation
        // without a visible jump.
        scrollStart_ = scrollPos_;
        scrollTarget_ = POINT{next[0], next[1]};
        scrollTimer_.Reset(0);
    } else {
        // All three points are set together so that StepScrollAnimation finds nothing left to do.
        scrollPos_ = scrollStart_ = scrollTarget_ = POINT{next[0], next[1]};
        layoutDirty_ = 1;
    }
    return S_OK;
}

HRESULT KestBasicList::ScrollToItem(int32_t id, bool animate) {
    const uint32_t i = GetItemIndex(id);
    if (i == order_.size()) return S_OK;
    const uint32_t c = static_cast<uint32_t>(columns_);
    const int32_t column = static_cast<int32_t>(i % c);
    const int32_t row = static_cast<int32_t>(i / c);
    // Aims the centre of the cell at the centre of the view; scrollPos_ is subtracted because
    // ScrollBy adds it again. For a cell 50 high in row 2 and a view 200 high, the new position is
    // 100 + 25 - 100 = 25.
    return ScrollBy(column * cellSize_[0] + cellSize_[0] / 2 - ViewSize()[0] / 2 - scrollPos_.x,
                    row * cellSize_[1] + cellSize_[1] / 2 - ViewSize()[1] / 2 - scrollPos_.y, animate);
}

// f = 1 - (t - T)^2 / T^2: fast at first, easing into the target.
void KestBasicList::StepScrollAnimation() {
    if (scrollPos_.x == scrollTarget_.x && scrollPos_.y == scrollTarget_.y) return;
    if (scrollTime_ == 0) {
        scrollPos_ = scrollTarget_;
    } else {
        const int32_t e = scrollTimer_.GetTime();
        const int32_t start[2] = {scrollStart_.x, scrollStart_.y};
        const int32_t target[2] = {scrollTarget_.x, scrollTarget_.y};
        int32_t pos[2];
        for (int axis = 0; axis < 2; ++axis) {
            if (target[axis] != start[axis] && e < scrollTime_) {
                if (e < 0) {
                    pos[axis] = start[axis];
                } else {
                    const double t = std::clamp(e, 0, scrollTime_);
                    const double T = scrollTime_;
                    // With T = 230 and t = 115 this is 1 - 0.25 = 0.75, so a scroll from 0 to 100
                    // stands at 75 after half the time.
                    const double f = 1.0 - (t - T) * (t - T) / (T * T);
                    pos[axis] = static_cast<int32_t>((1.0 - f) * start[axis] + f * target[axis]);
                }
            } else {
                // Once the time is up the exact target is used, not the rounded formula, so the
                // comparison at the top ends the animation.
                pos[axis] = target[axis];
            }
        }
        scrollPos_ = POINT{pos[0], pos[1]};
    }
    layoutDirty_ = 1;
}
