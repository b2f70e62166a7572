// KestSpriteBox: a sprite that fills its area with one colour. Screens use it for list-item
// backgrounds and for translucent or opaque backdrops. Usage:
//     ref_ptr<KestSpriteBox> box(new KestSpriteBox());
//     box->SetSize(800, 600);
//     box->SetColor(KestColor{0, 0, 0, 128});
//     root->AddChild(box.get(), order);
// Colour and fill type are applied at the next composition. An upright box fills its
// rectangle (FillArea), any other transformed box its projected quadrilateral (FillPolygon);
// the drawn opacity is the colour's alpha scaled by the world alpha.
#pragma once
#include <cstdint>

#include "core/small_types.h"
#include "platform/types.h"
#include "sprite/sprite_base.h"

class KestSpriteBox : public KestSprite {
public:
    // Opaque white, fill type 0, job flags 3 (drawable and drawn).
    KestSpriteBox();
    ~KestSpriteBox() override;

    // Takes over the pending colour and fill type; a change of either reports a change.
    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override;
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override;

    // The box's own operations, in slot order after those of KestSprite.
    virtual HRESULT SetColor(KestColor colour);
    // The pending colour (what SetColor last stored).
    virtual HRESULT GetColor(KestColor* out);
    // Handed to the fills unchanged: 0 and 2 normal, 1 additive.
    virtual HRESULT SetFillType(int32_t type);
    virtual int32_t GetFillType();

protected:
    KestColor colour_{255, 255, 255, 255};
    int32_t fillType_ = 0;
    KestColor pendingColour_{255, 255, 255, 255};
    int32_t pendingFillType_ = 0;
};

// A new box made by its class identifier through the interface manager; an empty reference when
// the class is not registered.
ref_ptr<KestSpriteBox> KestCreateSpriteBox();
