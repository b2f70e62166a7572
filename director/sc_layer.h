// A plane of the stage: IKScLayer is the scene layer as the director's layer table and the
// stand manager see it (the engine's KestScLayer implements it), KestPlaneInfo the placement
// record that positions, fades and zooms the sprite a layer shows.
//
// IKScLayer is a sprite: a layer is a child in the job tree under the director's root sprite,
// and its four operations follow those of KestSprite in slot order.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "sprite/sprite_base.h"

class IKCDBNode;

// Five signed 32-bit integers: x; y, the offset of the sprite's bottom edge from the bottom of
// the 800 x 600 design screen (a sprite of height h goes to top y - h + 600); alpha (its low
// byte); horizontal and vertical zoom, 4096 meaning 1.0.
struct KestPlaneInfo {
    int32_t x = 0;
    int32_t y = 0;
    int32_t alpha = 255;
    int32_t zoomX = 4096;
    int32_t zoomY = 4096;
};

// Reads a placement record without creating values: "pos" (a long array: elements 0 and 1,
// else 0, 0), "alpha" (a long: its low 8 bits, else 255), "zoom" (a long array: elements 0 and
// 1, else 4096, 4096). A value of another type counts as missing; a null node reads the
// defaults; a null out is not written. 0.
HRESULT KestReadPlaneInfo(IKCDBNode* node, KestPlaneInfo* out);

class IKScLayer : public KestSprite {
public:
    // Shows the sprite (null: nothing), at once when fadeMs is 0, else cross-faded. 0.
    virtual HRESULT SetSprite(KestSprite* sprite, int32_t fadeMs) = 0;
    // Ends a running cross-fade at once. 0.
    virtual HRESULT FinishFade() = 0;
    virtual bool IsFading() = 0;
    // Keeps the record and applies it to the current sprite. 0.
    virtual HRESULT SetPlaneInfo(const KestPlaneInfo* info) = 0;
};
