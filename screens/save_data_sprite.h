// The views of the save screen: AVGSaveDataSprite draws one save list item (number, face,
// thumbnail, date, chapter title) from the item picture "pic/parts/save/data.pgx" and its
// layers "%num", "%thumb" and "%info" 0 and 1; SaveDataPreview is the panel that shows the
// selected save larger, with the text of its saved page, from the layers "%info",
// "%info_num", "%info_thumb", "%info_title" and "%info_text" of the screen picture.
//
//   ref_ptr<SaveDataPreview> preview(new SaveDataPreview(screenPicture));
//   preview->SetData(entry->info.get(), entry->number, entry->thumbnail.get());
#pragma once
#include <cstdint>
#include <string>

#include "data/cdb.h"
#include "game/avg_list.h"
#include "game/number_sprite.h"
#include "platform/filetime.h"
#include "render/bg.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"

class AVGSaveDataInfo;

// The slot's date, "<month>月<day>日<hour>時<minute>分" of the write time in local time
// (CP932); empty when the time cannot be converted.
std::string AvgSaveDateText(kp::FileTime time);
// The chapter title's look by its length in bytes: 0 (16 bytes or fewer, the large font, at
// the top), 1 (17 to 22, the medium font, 2 pixels lower) or 2 (longer, the small font, 6
// lower).
struct AvgSaveTitleStyle {
    int32_t size;      // 0 large, 1 medium, 2 small
    int32_t offset;    // pixels below the layer's top
    const char* font;  // "F16", "F12", "F10"
};
AvgSaveTitleStyle AvgSaveTitleStyleFor(size_t bytes);
// The chapter title of a save's info tree ("" without one).
std::string AvgSaveChapterTitle(IKCDBNode* info);

class AVGSaveDataSprite : public AvgListParts {
public:
    // Clears the entry's exists flag when its file is gone.
    AVGSaveDataSprite(IKBg* itemPicture, AVGSaveDataInfo& entry, AvgSelectBox* itemBox, AvgSelectBox* focusedBox);
    ~AVGSaveDataSprite() override;

    // The face follows the item's states; no frame box and no dim shade.
    void OnFrame() override;

    KestSpritePatternEx* GetFace() { return face_.get(); }
    KestSpriteBg* GetThumbnailSprite() { return thumbnail_.get(); }
    KestTextSprite* GetDateText() { return date_.get(); }
    KestTextSprite* GetTitleText() { return title_.get(); }
    NumberSprite* GetNumber() { return number_.get(); }

private:
    ref_ptr<KestSpritePatternEx> face_;
    ref_ptr<KestSpriteBg> thumbnail_;
    ref_ptr<KestTextSprite> date_;
    ref_ptr<KestTextSprite> title_;
    ref_ptr<NumberSprite> number_;
    ref_ptr<AvgSelectBox> itemBox_;
    ref_ptr<AvgSelectBox> focusedBox_;
};

class SaveDataPreview : public KestSprite {
public:
    explicit SaveDataPreview(IKBg* screenPicture);
    ~SaveDataPreview() override;

    // A null tree hides every part and takes it off the panel; otherwise the parts show the
    // save and are attached.
    void SetData(IKCDBNode* info, int32_t number, IKBg* thumbnail);

    KestSpriteBg* GetFrame() { return frame_.get(); }
    NumberSprite* GetNumber() { return number_.get(); }
    KestSpriteBg* GetThumbnailSprite() { return thumbnail_.get(); }
    KestTextSprite* GetTitleText() { return title_.get(); }
    KestTextSprite* GetPageText() { return text_.get(); }
    IKCDBNode* GetInfo() { return info_.get(); }

private:
    ref_ptr<KestSpriteBg> frame_;
    ref_ptr<NumberSprite> number_;
    ref_ptr<KestSpriteBg> thumbnail_;
    ref_ptr<KestTextSprite> text_;
    ref_ptr<KestTextSprite> title_;
    ref_ptr<IKCDBNode> info_;
};
