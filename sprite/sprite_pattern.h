// KestSpritePattern: the look of a button or of any sprite that changes with its owner's state
// names. One picture holds every look as a cell of its strip; each frame the sprite shows the
// cell of the names "on", "off", "focus" and "disable" the owner has set (KestSpriteParts).
//
//   const int32_t cells[6] = {0, 1, 2, 3, 4, 5};   // normal, on, focus, on+focus, disabled, disabled+on
//   ref_ptr<KestSpritePattern> look(new KestSpritePattern(picture, 0, cells));
//   ref_ptr<KestBasicButton> button(new KestBasicButton(look.get(), KestUIButton::kPush, false));
//
// A cell entry of -1 falls back to another look (focus and disabled to normal, on to normal,
// on with focus and disabled with on to on). The optional layer "%parts" (rectangle number =
// the parts index) picks the same part of every cell. The picture's description is outside
// input: a cell index past the last cell shows the last one (logged once per sprite), and a
// part that leaves the picture is cut to it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "platform/types.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_parts.h"


class KestSpritePattern : public KestSpriteParts {
public:
    KestSpritePattern(IKBg* picture, int32_t partsIndex, const int32_t cells[6]);
    ~KestSpritePattern() override;

    void OnFrame() override;

    // The cell the owner's state asks for: -1 when no state name is set (nothing changes).
    int32_t CellForState();
    // The cell shown now (the first one until a state arrives).
    int32_t GetShownCell() const { return shown_; }
    // The six cells after the fallbacks.
    const int32_t* GetCells() const { return cells_; }
    const std::vector<RECT>& GetCellRects() const { return cellRects_; }
    KestSpriteBg* GetShownSprite() { return sprite_.get(); }

protected:
    // Shows cell rectangle i; -1 is skipped, an index past the last cell shows the last.
    void ShowCell(int32_t i);
    // i itself, or the last cell when i lies past it (logged once per sprite).
    int32_t ClampCell(int32_t i);

    int32_t cells_[6];
    ref_ptr<IKBg> picture_;
    ref_ptr<KestSpriteBg> sprite_;
    std::vector<RECT> cellRects_;

    int32_t shown_ = 0;

private:
    bool loggedRange_ = false;
};

// KestSpritePatternEx: a pattern sprite that either crops its cells (crop flag set) or shows
// each cell as a nine-slice frame stretched to the sprite's own size. In stretch mode the first
// "%zoom" layer lying inside the part gives the frame's inner box, and its option
// "<edges>;<centre>" ("false" in any case) leaves that piece unstretched. A normal cell of -1
// is taken as 0. The frame is built only when the shown cell or the sprite's size changes.
//
//   ref_ptr<KestSpritePatternEx> look(new KestSpritePatternEx(picture, 0, cells, false));
//   look->SetSize(320, 48);   // the next frame builds a 320 x 48 frame
class KestSpritePatternEx : public KestSpritePattern {
public:
    KestSpritePatternEx(IKBg* picture, int32_t partsIndex, const int32_t cells[6], bool crop);
    ~KestSpritePatternEx() override;

    void OnFrame() override;

    bool IsCropMode() const { return crop_; }
    // The stretch layout: borders left, top, right, bottom and the two fill flags.
    const int32_t* GetBorders() const { return borders_; }
    bool FillsEdges() const { return fillEdges_; }
    bool FillsCentre() const { return fillCentre_; }
    // Frames built so far (stretch mode).
    int32_t GetBuildCount() const { return builds_; }
    int32_t GetCurrentCell() const { return current_; }

private:
    bool crop_;
    ref_ptr<IKBg> frame_;
    bool fillEdges_ = true;
    bool fillCentre_ = true;
    int32_t borders_[4] = {0, 0, 0, 0};
    int32_t current_ = -1;
    int32_t builds_ = 0;
};
