// Inside the platform only: the font a memory device context holds, shared between the bitmap
// family (which owns the context) and the glyph family (which owns the font).
#pragma once
#include "platform/bitmap.h"

struct KpFontObject;

// The font selected into a context (null for none or a null context).
KpFontObject* KpDcFont(HDC dc);
// Stores the font in a non-null context and returns the one held before.
KpFontObject* KpDcSetFont(HDC dc, KpFontObject* font);
// Told when a context that holds the font goes away.
void KpFontUnselected(KpFontObject* font);
