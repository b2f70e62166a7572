// Picture builders: a nine-slice frame built to any size from a parts picture, the same frame
// laid out by the picture's own "%zoom" layer, and the shortcuts the game's screens use to
// make pictures from parts pictures. (The box-filtered reduction, KestShrinkBg, is a surface
// helper in render/bg.h.)
//
//   IKBg* frame = nullptr;
//   if (SUCCEEDED(KestBuildZoomBg(parts, nullptr, 320, 120, &frame))) ...   // one reference
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"

class IKBg;

// A picture of width x height (alpha exactly when the source has it, fully transparent) made
// from the source area (sourceRect, or the whole source): the four corners at their own size,
// then the top, bottom, left and right edges, then the centre, each stretched to its area or
// tiled from the area's top-left corner. Pieces without pixels are skipped. E_FAIL without a
// source, for a negative border, or when the result cannot be created (*out untouched).
HRESULT KestBuildFrameBg(IKBg* source, const RECT* sourceRect, int32_t width, int32_t height, int32_t left,
                         int32_t top, int32_t right, int32_t bottom, bool stretchEdges, bool stretchCentre,
                         IKBg** out);

// How KestBuildZoomBg reads a source's description.
struct KestZoomLayout {
    bool hasZoomLayer = false;  // "LayerInfo/%zoom/0/rect" is a rectangle of four
    int32_t border[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool stretchEdges = true;
    bool stretchCentre = true;
};
// The layout of the source's "%zoom" layer: borders l, t, dw - r, dh - b, where dw and dh
// are "PgxInfo/width" and "/height" (the picture's own size when 0), and the option
// "<edges>;<centre>" in which "false" (in any case) tiles. Without a "%zoom" rectangle the
// whole area stretches. E_FAIL without a description, or when the rectangle does not lie in
// dw x dh or dw x dh does not fit the picture (fault then describes it).
HRESULT KestReadZoomLayout(IKBg* source, KestZoomLayout* out, std::string* fault = nullptr);

// KestBuildFrameBg with the layout of the source's "%zoom" layer. E_FAIL as
// KestReadZoomLayout (a bad layout is logged to "log_system.txt") or KestBuildFrameBg.
HRESULT KestBuildZoomBg(IKBg* source, const RECT* sourceRect, int32_t width, int32_t height, IKBg** out);

// KestBuildZoomBg as a reference; empty when it fails.
ref_ptr<IKBg> KestCreateBgFromParts(IKBg* parts, const RECT* area, int32_t width, int32_t height);
