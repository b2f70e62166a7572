// The game's list widgets: AvgList is the engine's grid list with item views that mark the
// selected and the confirmed item with a stretchable frame and dim disabled items, plus a
// cursor frame around the whole list while it has the focus. AvgSelectBox grows a nine-slice
// frame picture (its "%zoom" layer) around a content size (its "%select" layer marks the
// content area); AvgSelectSprite draws only the border of such a frame.
//
//   ref_ptr<AvgList> list(new AvgList(cell, 1));
//   list->SetBoxPictures(selectFrame, confirmFrame, cursorFrame);   // any may be null
//   list->AddItem(0, picture);
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"
#include "sprite/basic_list.h"
#include "sprite/sprite_box.h"

class IKBg;

class AvgSelectBox : public KestUnknown<IUnknown> {
public:
    explicit AvgSelectBox(IKBg* framePicture);
    ~AvgSelectBox() override;

    // Builds the frame around a content of that size; false (and nothing built) when the size
    // is the one of the last build.
    bool SetSize(const SIZE& content);
    IKBg* GetPicture() { return built_.get(); }
    const RECT& GetZoomMargins() const { return zoom_; }      // left, top, right, bottom
    const RECT& GetSelectMargins() const { return select_; }  // left, top, right, bottom
    int32_t GetBuildCount() const { return builds_; }

private:
    ref_ptr<IKBg> frame_;
    ref_ptr<IKBg> built_;
    SIZE size_{0, 0};
    RECT zoom_{0, 0, 0, 0};
    RECT select_{0, 0, 0, 0};
    int32_t builds_ = 0;
};

// The border of a frame around the sprite's own rectangle: four pieces, the centre undrawn.
class AvgSelectSprite : public KestSprite {
public:
    explicit AvgSelectSprite(IKBg* framePicture);
    ~AvgSelectSprite() override;

    void OnFrame() override;

    AvgSelectBox* GetBox() { return box_.get(); }
    // 0 top, 1 bottom, 2 left, 3 right.
    KestSpriteBg* GetPiece(int32_t n) { return pieces_[n].get(); }

private:
    ref_ptr<AvgSelectBox> box_;
    ref_ptr<KestSpriteBg> pieces_[4];
};

class AvgListParts : public KestBasicListItem {
public:
    static constexpr int32_t kOrderPicture = 0;
    static constexpr int32_t kOrderDim = 10;
    static constexpr int32_t kOrderFrame = 20;

    AvgListParts(AvgSelectBox* selectFrame, AvgSelectBox* confirmFrame);
    ~AvgListParts() override;

    void OnFrame() override;
    // Null drops the picture and its sprite. A new picture replaces the one shown.
    HRESULT SetImage(IKBg* picture) override;
    IKBg* GetImage() override { return picture_.get(); }

    KestSpriteBg* GetPictureSprite() { return pictureSprite_.get(); }
    KestSpriteBg* GetFrameSprite() { return frameSprite_.get(); }
    KestSpriteBox* GetDimBox() { return dimBox_.get(); }

private:
    ref_ptr<IKBg> picture_;
    ref_ptr<KestSpriteBg> pictureSprite_;
    ref_ptr<KestSpriteBg> frameSprite_;
    ref_ptr<AvgSelectBox> confirmFrame_;
    ref_ptr<AvgSelectBox> selectFrame_;
    ref_ptr<KestSpriteBox> dimBox_;
};

class AvgList : public KestBasicList {
public:
    static constexpr int32_t kOrderCursor = 10;

    AvgList(const int32_t* cellSize, int32_t columns);
    ~AvgList() override;

    void OnFrame() override;
    HRESULT CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t id, IKBg* picture, const int32_t* cellSize) override;

    // Each may be null: a null frame is built on an empty picture; without a cursor picture
    // no cursor is put in the list.
    HRESULT SetBoxPictures(IKBg* selectFrame, IKBg* confirmFrame, IKBg* cursor);

    AvgSelectSprite* GetCursor() { return cursor_.get(); }
    AvgSelectBox* GetSelectFrame() { return selectFrame_.get(); }
    AvgSelectBox* GetConfirmFrame() { return confirmFrame_.get(); }

private:
    ref_ptr<AvgSelectBox> selectFrame_;
    ref_ptr<AvgSelectBox> confirmFrame_;
    ref_ptr<AvgSelectSprite> cursor_;
};
