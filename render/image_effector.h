// IKImageEffector: decorates a picture (typically rendered text or a sign with an alpha
// channel) by making a new, larger picture that holds a drop shadow, an outline grown around the
// shape, and the picture itself, each optionally painted with a flat colour or a vertical
// two-colour gradient. Keeps no state; every Apply makes a new picture. KestImageEffector
// implements it; create one by CLSID_KestImageEffector.
//
//   KestImageEffectParams p{};  p.edgeMode = 1;  p.edgeWidth = 2;  p.edgeColour1 = {0, 0, 0, 255};
//   IKBg* out = nullptr;  if (effector->Apply(&p, picture, &out) == 0) { ...; out->Release(); }
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBg;

// A colour as four bytes red, green, blue, alpha.
struct KestEffectColour {
    uint8_t r, g, b, a;
};

// Modes: 0 none (the body: unchanged), 1 colour 1, 2 gradient from colour 1 (top) to colour 2.
struct KestImageEffectParams {
    int32_t bodyMode;
    KestEffectColour bodyColour1;
    KestEffectColour bodyColour2;
    int32_t edgeMode;
    int32_t edgeWidth;  // pixels the outline grows around the shape; below 0 counts as 0
    KestEffectColour edgeColour1;
    KestEffectColour edgeColour2;
    int32_t shadowMode;
    int32_t shadowX;  // offset of the shadow, may be negative
    int32_t shadowY;
    KestEffectColour shadowColour1;
    KestEffectColour shadowColour2;
};

class IKImageEffector : public IUnknown {
public:
    // 0 and a new picture with one reference in *out; KEST_E_EFFECTOR_NO_PICTURE (out not
    // written) for a null source, a source without pixels, or a result that cannot be created.
    virtual HRESULT Apply(const KestImageEffectParams* params, IKBg* source, IKBg** out) = 0;
    virtual ~IKImageEffector() {}
};

class KestImageEffector : public KestUnknown<IKImageEffector> {
public:
    HRESULT Apply(const KestImageEffectParams* params, IKBg* source, IKBg** out) override;
};

// The grown silhouette of a w x h alpha plane (pitch in pixels): (w + 2d) x (h + 2d) bytes, each
// the sum of the alpha over the (2d + 1)-square ending at it (source x - 2d .. x, y - 2d .. y),
// capped at 255; for d = 0 the alpha itself. Running sums keep the cost independent of d.
void KestGrowAlphaMask(uint8_t* mask, const uint32_t* pixels, int32_t pitchPixels, int32_t w, int32_t h, int32_t d);
