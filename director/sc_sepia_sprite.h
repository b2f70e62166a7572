// KestScSepiaSprite: a sprite that draws nothing of its own but recolours what lies beneath
// it, each pixel replaced by the entry of a 256-colour table at its mean brightness. The table
// comes from a small picture (sepia, monochrome) or is a grey ramp.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "sprite/sprite_base.h"

class IKBg;

class KestScSepiaSprite : public KestSprite {
public:
    explicit KestScSepiaSprite(IKBg* picture = nullptr);
    ~KestScSepiaSprite() override;

    // Ignored: the filter never takes a transform of its own.
    HRESULT SetMatrix(const float* m) override;
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override;
    // Reports a change also when the table changed since the last composition.
    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override;

    // The grey ramp, its first entries replaced by the picture's first pixels (at most 256,
    // rows from the top, alpha cleared). 0.
    virtual HRESULT SetTable(IKBg* picture);

    const uint32_t* GetTable() const { return table_; }

private:
    uint32_t table_[256];
    uint32_t bySum_[766];  // table_[sum / 3] for every sum of three bytes: no division per pixel
    bool tableChanged_ = false;
};
