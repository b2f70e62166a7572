// KestBasicList: the engine's grid list. Items are keyed by int ids and shown in a display
// order, laid out in cells of one size in a number of columns, scrolled smoothly inside the
// sprite's rectangle, with one selected item (the cursor) and one confirmed item (the
// choice). Each frame its OnInput handles hover selection and click confirmation, drag
// reordering, key moves inside the grid (handing the focus to a neighbour where the
// selection cannot move), page keys, the wheel, and the attached scroll buttons and sliders.
// Menus and data lists derive from it and supply their own item views (CreateItemView).
//
//   ref_ptr<KestBasicList> list(new KestBasicList(cell, 3));
//   list->SetSize(300, 200);
//   list->AddItem(7, picture);
//   int32_t id;
//   if (list->GetConfirmItem(&id)) ...
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/object.h"
#include "sprite/sprite_base.h"
#include "render/bg.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_parts.h"
#include "sprite/ui_button.h"

// Decides which items a list shows and in which order. The engine has no implementation
// (an owner derives from KestUnknown<KestBasicListFilter>).
class KestBasicListFilter : public IUnknown {
public:
    virtual bool IsExcluded(int32_t id) = 0;
    virtual bool IsBefore(int32_t a, int32_t b) = 0;
    virtual ~KestBasicListFilter() {}
};

// An item view: a parts sprite that shows one item's picture.
class KestBasicListItem : public KestSpriteParts {
public:
    virtual HRESULT SetImage(IKBg* picture) = 0;
    virtual IKBg* GetImage() = 0;
};

// The default item view: the picture centred in the cell, its alpha by the view's states.
class BasicListDefaultParts : public KestBasicListItem {
public:
    // cellSize: {width, height}.
    explicit BasicListDefaultParts(const int32_t* cellSize);
    ~BasicListDefaultParts() override;

    void OnFrame() override;
    HRESULT SetImage(IKBg* picture) override;
    IKBg* GetImage() override;
    KestSpriteBg* GetPictureSprite() { return child_.get(); }

private:
    ref_ptr<IKBg> picture_;
    ref_ptr<KestSpriteBg> child_;
};

class KestBasicList : public KestUISprite {
public:
    struct ItemEntry {
        int32_t id = 0;
        uint8_t enabled = 1;
        ref_ptr<IKBg> picture;
        ref_ptr<KestSpriteParts> view;  // made on demand by the layout
        int32_t cellX = 0;              // content coordinates
        int32_t cellY = 0;
        std::string tip;
    };
    struct ScrollButtonLink {
        ref_ptr<KestUIButton> button;
        int32_t rows = 0;
        int32_t pages = 0;
        int32_t columns = 0;
    };
    struct ScrollSliderLink {
        ref_ptr<KestBasicSlider> slider;
        uint8_t vertical = 0;
        uint8_t changedLastFrame = 0;
    };

    // cellSize: {width, height} or null; a size below 1 becomes 1, as do columns below 1.
    KestBasicList(const int32_t* cellSize, int32_t columns);
    ~KestBasicList() override;

    // --- Job and interface-sprite overrides (basic_list_input.cpp) ---
    void OnAttachedToRoot() override;
    void OnDetach() override;
    // Stores the record as the outside record and turns keys on; null turns keys off.
    HRESULT SetKeyNavigation(const KeyNavigation* record) override;
    const char* GetTipText(int32_t level) override;
    HRESULT SetTipText(const char* text) override;
    bool OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input) override;

    // --- Items ---
    HRESULT SetCellLayout(const int32_t* cellSize, int32_t columns);
    HRESULT SetFilter(KestBasicListFilter* filter);
    HRESULT AddItem(int32_t id, IKBg* picture);
    HRESULT SetItem(int32_t id, IKBg* picture);
    HRESULT MoveItem(int32_t id, uint32_t index);
    HRESULT RemoveItem(int32_t id);
    HRESULT RemoveAllItems();
    int32_t GetItemCount() const { return static_cast<int32_t>(order_.size()); }
    uint32_t GetItemIndex(int32_t id) const;
    IKBg* GetItem(int32_t id);
    int32_t GetItemId(uint32_t index) const;
    bool HasItem(int32_t id) const { return items_.count(id) != 0; }
    HRESULT SetItemEnabled(int32_t id, bool enabled);
    bool IsItemEnabled(int32_t id) const;
    bool GetSelectItem(int32_t* id) const;
    bool GetConfirmItem(int32_t* id) const;
    HRESULT SetSelectItem(int32_t id);
    HRESULT SetConfirmItem(int32_t id);
    void SetReorderable(bool on) { reorderable_ = on ? 1 : 0; }
    bool IsReorderable() const { return reorderable_ != 0; }
    bool IsKeySelecting() const { return inputState_ == 3; }
    // id -1 addresses the list itself; null stores "".
    HRESULT SetItemText(int32_t id, const char* text);
    const char* GetItemText(int32_t id) const;
    HRESULT SwapItemsAt(uint32_t a, uint32_t b);
    HRESULT SwapItems(int32_t a, int32_t b);
    // The view of an item (null before the layout made one).
    KestSpriteParts* GetItemView(int32_t id);

    // --- Scrolling ---
    HRESULT ScrollBy(int32_t dx, int32_t dy, bool animate);
    HRESULT ScrollTo(const POINT* point, bool animate);
    HRESULT ScrollToItem(int32_t id, bool animate);
    void SetScrollAnimation(int32_t timeMs, int32_t jumpDistance);
    int32_t GetScrollTime() const { return scrollTime_; }
    int32_t GetScrollJumpDistance() const { return jumpDistance_; }
    void SetScrollMargin(int32_t margin) { scrollMargin_ = margin; }
    int32_t GetScrollMargin() const { return scrollMargin_; }
    void SetScrollAxes(bool x, bool y);
    void SetWrapAround(bool on) { wrapAround_ = on ? 1 : 0; }
    bool GetWrapAround() const { return wrapAround_ != 0; }
    POINT GetScrollPosition() const { return scrollPos_; }
    POINT GetScrollTarget() const { return scrollTarget_; }
    const int32_t* GetContentSize() const { return contentSize_; }

    // --- Attached controls ---
    HRESULT AttachScrollButton(KestUIButton* button, int32_t rows, int32_t pages, int32_t columns);
    HRESULT AttachSlider(KestBasicSlider* slider, bool vertical);
    HRESULT DetachControls();
    void SetWheelRows(int32_t rows) { wheelRows_ = rows; }
    int32_t GetWheelRows() const { return wheelRows_; }

    // --- Views (derived lists override CreateItemView) ---
    virtual HRESULT CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture, const int32_t* cellSize);
    virtual HRESULT CreateItemParts(ref_ptr<KestSpriteParts>* out, int32_t id, const int32_t* cellSize);
    virtual HRESULT CreateDragSprite(ref_ptr<KestSprite>* out, int32_t id, const int32_t* cellSize);
    virtual void OnItemConfirmed(int32_t id);
    virtual void OnItemSelected(int32_t id);
    virtual void OnItemMoved(int32_t id);
    virtual void OnItemRefused(int32_t id);
    // Lays the items out; disabledLook shows every item disabled.
    virtual KestBasicList* Relayout(bool disabledLook);

    // The grid step of index in direction 8, 2, 4 or 6 (other directions: index).
    uint32_t StepIndex(uint32_t index, int32_t direction, bool wrap) const;
    // The display index at a content point (the count past the last item).
    uint32_t IndexAtPoint(int32_t x, int32_t y) const;
    void SaveOrder();
    void RestoreOrder();
    void EndReorder(bool restore);
    KestSprite* GetDragSprite() { return dragSprite_.get(); }
    const KeyNavigation& GetHandedOutRecord() const { return keyRecord_; }

protected:
    ItemEntry* Find(int32_t id);
    const ItemEntry* Find(int32_t id) const;
    void TakeOutOfOrder(ItemEntry* entry);
    void DropView(ItemEntry* entry);
    void Changed(bool items);
    void StepScrollAnimation();
    void FollowSelection();
    void ReleaseCapture();
    void InputPressed(IKMouse* mouse, int32_t px, int32_t py);
    void InputDragging(IKMouse* mouse, int32_t cx, int32_t cy);
    void InputIdleMouse(IKMouse* mouse, int32_t px, int32_t py, int32_t cx, int32_t cy);
    void InputIdleKeys(IKInput* input);
    void UpdateControls();
    const int32_t* ViewSize() { return GetSize(); }

    int32_t inputState_ = 0;
    std::string listText_;
    uint8_t itemsChanged_ = 0;
    ref_ptr<KestBasicListFilter> filter_;
    uint8_t layoutDirty_ = 0;
    int32_t lastLockBits_ = 0;
    std::map<int32_t, ItemEntry> items_;
    std::vector<ItemEntry*> order_;
    int32_t columns_ = 1;
    int32_t cellSize_[2] = {1, 1};
    int32_t contentSize_[2] = {0, 0};
    POINT scrollPos_{0, 0};
    POINT scrollTarget_{0, 0};
    POINT scrollStart_{0, 0};
    int32_t scrollTime_ = 230;
    int32_t jumpDistance_ = 0;
    int32_t scrollMargin_ = 20;
    int32_t wheelRows_ = 3;
    KestTimeCounter scrollTimer_;
    uint8_t reorderable_ = 0;
    uint8_t wrapAround_ = 0;
    int32_t confirmId_ = -1;
    int32_t selectId_ = -1;
    int32_t lastFollowedId_ = -1;
    std::vector<ScrollButtonLink> scrollButtons_;
    std::vector<ScrollSliderLink> scrollSliders_;
    POINT pressPoint_{0, 0};
    std::vector<int32_t> savedOrder_;
    ref_ptr<KestSprite> dragSprite_;
    uint8_t focusedLastFrame_ = 0;
    uint8_t keysEnabled_ = 1;
    KeyNavigation keyRecord_{-1, -1, -1, -1, 0};
    KeyNavigation outsideRecord_{-1, -1, -1, -1, 0};
    uint8_t followNow_ = 1;
    uint8_t scrollAxis_[2] = {1, 1};
};
