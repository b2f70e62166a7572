// Small helpers shared by the game's popup menu, dialogs and toolbar: loading their layout
// pictures (a missing one is logged and leaves the caller without a frame) and reading
// rectangles from them, where a missing or bad layer reads {0, 0, 0, 0}.
#pragma once
#include <cstdint>

#include "core/guids.h"
#include "core/object.h"
#include "platform/types.h"
#include "render/bg.h"
#include "sprite/font_set_pair.h"

// KestLoadBg with the game's flags 5; one line in "log_system.txt" when nothing loads, and the
// layers the game reads and the picture lacks (AvgLogPictureGaps, once per run).
ref_ptr<IKBg> AvgLoadPartsPicture(const char* name);
// The picture's whole rectangle; {0, 0, 0, 0} without a picture.
RECT AvgWholeRect(IKBg* picture);
// Layer rectangle n of the picture; {0, 0, 0, 0} when the picture or the layer is missing or bad
// (a missing layer the game reads is named where the picture loads, a bad one by the reader).
RECT AvgLayerRect(IKBg* picture, const char* name, int32_t n = 0);
// The font-set pair of the game's labels: the two font sets, pitch 0, line spacing 10.
KestFontSetPair AvgLabelPair(const KestGUID& text, const KestGUID& ruby);
