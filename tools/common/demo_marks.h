// The marks the demo's fonts draw instead of a few character codes: a heart for "▼" at each
// font size, a dot for the ruby "●", and eight small face marks of manga lettering (surprise,
// anger, sweat, tears, blush, a smile, a downcast face, a dash). Each is white, the text colour,
// so that the text's edge and glow frame it like any glyph; its outline is sampled four by four
// per pixel with plain arithmetic, so every run draws the same bytes. The outermost pixel row
// and column on every side stay clear.
//
//   KestDemoPicture heart = KestDemoMarkPicture("heart24.pgx", 24);
#pragma once
#include <cstdint>

#include "tools/common/demo_picture.h"

// The mark of a glyph picture's name (its name under "parts/gaiji/"), `size` pixels square; an
// unknown name draws a clear picture.
KestDemoPicture KestDemoMarkPicture(const char* name, int32_t size);
