/*
 * Fits stretched frames around list cells and around the whole list. SetBoxPictures makes the two
 * item frames, and CreateItemView hands them to a new view, so views made from the same boxes also
 * share the built pictures. Sizes are pushed down in OnFrame: a view gives its size to the box for
 * its state, and the list gives its own size to the cursor sprite, whose box rebuilds when the
 * size differs. SetBoxPictures has to run before items are added, because a view keeps the boxes
 * it was created with.
 */
#include "game/avg_list.h"

#include "render/bg.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

namespace {

// Margins of layer 0 of a frame picture's layer: left, top, then the distances of the right
// and bottom edges from the picture's; 0 without such a layer.
RECT LayerMargins(IKBg* picture, const char* layer) {
    RECT r{0, 0, 0, 0};
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, layer, 0, &r))) return RECT{0, 0, 0, 0};
    const SIZE* size = picture->GetSize();
    const int32_t w = size != nullptr ? size->cx : 0;
    const int32_t h = size != nullptr ? size->cy : 0;
    // For a 100 by 80 picture with the layer at 10, 8, 90, 70 this gives 10, 8, 10, 10. Distances
    // from the edges can be applied to a frame of another size, which the layer's coordinates
    // could not.
    return RECT{r.left, r.top, w - r.right, h - r.bottom};
}

}  // namespace

// --- AvgSelectBox ---

AvgSelectBox::AvgSelectBox(IKBg* framePicture) : frame_(framePicture) {
    zoom_ = LayerMargins(framePicture, "%zoom");
    select_ = LayerMargins(framePicture, "%select");
}

AvgSelectBox::~AvgSelectBox() = default;

bool AvgSelectBox::SetSize(const SIZE& content) {
    // The stored size starts at 0 by 0, so a first request for 0 by 0 counts as unchanged and
    // leaves the picture null.
    if (content.cx == size_.cx && content.cy == size_.cy) return false;
    size_ = content;
    ++builds_;
    // Content of 200 by 40 with margins 10, 8, 10, 10 asks for a 220 by 58 frame, which leaves the
    // content area at the requested size.
    built_ = KestCreateBgFromParts(frame_.get(), nullptr, content.cx + select_.left + select_.right,
                                   content.cy + select_.top + select_.bottom);
    return true;
}

// --- AvgSelectSprite ---

AvgSelectSprite::AvgSelectSprite(IKBg* framePicture) : box_(new AvgSelectBox(framePicture)) {
    for (auto& piece : pieces_) {
        piece = KestCreateSpriteBg();
        AddChild(piece.get(), 0);
    }
}

AvgSelectSprite::~AvgSelectSprite() = default;

void AvgSelectSprite::OnFrame() {
    KestSprite::OnFrame();
    const int32_t* size = GetSize();
    // The box reports a new size once, and the pieces are refitted on that report. A SetSize made
    // through GetBox would use it up and leave the pieces at the old size.
    if (!box_->SetSize(SIZE{size[0], size[1]})) return;
    IKBg* p = box_->GetPicture();
    const SIZE* built = p != nullptr ? p->GetSize() : nullptr;
    const int32_t a = built != nullptr ? built->cx : 0;
    const int32_t c = built != nullptr ? built->cy : 0;
    const RECT& z = box_->GetZoomMargins();
    const RECT& s = box_->GetSelectMargins();
    // Top and bottom own the corners, so the pieces meet without overlapping. A 220 by 58 frame
    // with zoom margins of 12 gives a left piece of 0, 12, 12, 46 and a right piece of 208, 12,
    // 220, 46.
    const RECT rects[4] = {
        {0, 0, a, z.top},                          // top
        {0, c - z.bottom, a, c},                   // bottom
        {0, z.top, z.left, c - z.bottom},          // left
        {a - z.right, z.top, a, c - z.bottom},     // right
    };
    for (int32_t i = 0; i < 4; ++i) {
        pieces_[i]->SetBgCell(p);
        if (p == nullptr) continue;
        pieces_[i]->SetSourceRect(&rects[i]);
        // Subtracting the select margins puts the content corner at the sprite's origin, so a left
        // margin of 10 starts the frame at x = -10.
        pieces_[i]->SetPosition(rects[i].left - s.left, rects[i].top - s.top, 0);
    }
}

// --- AvgListParts ---

AvgListParts::AvgListParts(AvgSelectBox* selectFrame, AvgSelectBox* confirmFrame)
    : frameSprite_(KestCreateSpriteBg()), confirmFrame_(confirmFrame), selectFrame_(selectFrame) {
    AddChild(frameSprite_.get(), kOrderFrame);
}

AvgListParts::~AvgListParts() = default;

HRESULT AvgListParts::SetImage(IKBg* picture) {
    if (picture == nullptr) {
        if (pictureSprite_) pictureSprite_->RemoveFromParent();
        pictureSprite_ = ref_ptr<KestSpriteBg>();
        picture_ = ref_ptr<IKBg>();
        return 0;
    }
    picture_ = ref_ptr<IKBg>(picture);
    if (!pictureSprite_) {
        pictureSprite_ = KestCreateSpriteBg();
        AddChild(pictureSprite_.get(), kOrderPicture);
    }
    // A repeated image shows the new picture, as the engine's default item view does.
    pictureSprite_->SetBgCell(picture);
    return 0;
}

void AvgListParts::OnFrame() {
    KestBasicListItem::OnFrame();
    const int32_t* size = GetSize();
    // Confirm wins when an item has both states. A null box, as in a view made before
    // SetBoxPictures, hides the frame.
    AvgSelectBox* box = HasState("confirm") ? confirmFrame_.get() : HasState("select") ? selectFrame_.get() : nullptr;
    if (box != nullptr) {
        box->SetSize(SIZE{size[0], size[1]});
        // The cell is set on each framed pass, whatever SetSize returned, because another view
        // sharing the box may have done the rebuild.
        frameSprite_->SetBgCell(box->GetPicture());
        frameSprite_->SetVisible(true);
        const RECT& s = box->GetSelectMargins();
        frameSprite_->SetPosition(-s.left, -s.top, 0);
    } else {
        frameSprite_->SetVisible(false);
    }
    if (HasState("disable")) {
        if (!dimBox_) {
            dimBox_ = KestCreateSpriteBox();
            if (dimBox_) {
                dimBox_->SetColor(KestColor{0, 0, 0, 127});
                AddChild(dimBox_.get(), kOrderDim);
            }
        }
        if (dimBox_) {
            dimBox_->SetSize(size[0], size[1]);
            dimBox_->SetVisible(true);
        }
    } else if (dimBox_) {
        dimBox_->SetVisible(false);
    }
    if (pictureSprite_) {
        const int32_t* own = pictureSprite_->GetSize();
        // A 120 by 60 picture in a 200 by 100 cell lands at 40, 20; a larger picture gets negative
        // offsets and overhangs both sides.
        pictureSprite_->SetPosition((size[0] - own[0]) / 2, (size[1] - own[1]) / 2, 0);
    }
}

// --- AvgList ---

AvgList::AvgList(const int32_t* cellSize, int32_t columns) : KestBasicList(cellSize, columns) {}

AvgList::~AvgList() = default;

HRESULT AvgList::SetBoxPictures(IKBg* selectFrame, IKBg* confirmFrame, IKBg* cursor) {
    if (cursor_) cursor_->RemoveFromParent();
    if (cursor != nullptr) {
        cursor_ = ref_ptr<AvgSelectSprite>(new AvgSelectSprite(cursor));
        cursor_->SetVisible(false);
        AddChild(cursor_.get(), kOrderCursor);
    } else {
        // This cursor stays out of the child list but keeps cursor_ non-null, so GetCursor and
        // OnFrame need no special case.
        ref_ptr<IKBg> empty = KestCreateBg();
        cursor_ = ref_ptr<AvgSelectSprite>(new AvgSelectSprite(empty.get()));
    }
    ref_ptr<IKBg> emptySelect = selectFrame == nullptr ? KestCreateBg() : ref_ptr<IKBg>();
    selectFrame_ = ref_ptr<AvgSelectBox>(new AvgSelectBox(selectFrame != nullptr ? selectFrame : emptySelect.get()));
    ref_ptr<IKBg> emptyConfirm = confirmFrame == nullptr ? KestCreateBg() : ref_ptr<IKBg>();
    confirmFrame_ =
        ref_ptr<AvgSelectBox>(new AvgSelectBox(confirmFrame != nullptr ? confirmFrame : emptyConfirm.get()));
    return 0;
}

HRESULT AvgList::CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t, IKBg* picture, const int32_t* cellSize) {
    ref_ptr<AvgListParts> view(new AvgListParts(selectFrame_.get(), confirmFrame_.get()));
    view->SetSizeFrom(cellSize);
    view->SetImage(picture);
    *out = ref_ptr<KestSpriteParts>(view.get());
    return 0;
}

void AvgList::OnFrame() {
    KestBasicList::OnFrame();
    if (!cursor_) return;
    if (HasFocus()) {
        // The size is passed on while the list has the focus; a resize without it is caught up on
        // the next focused pass.
        cursor_->SetSizeFrom(GetSize());
        cursor_->SetVisible(true);
    } else {
        cursor_->SetVisible(false);
    }
}
