// Text style definitions: the style tags that describe a font set, such as
// "<font color=F2F8F9FF><edge size=1 color=1D3663FF>", read into KestTag records and turned
// into a KestFontStyle registered with the font maker.
//
// Grammar: tags `<word name=value name="quoted value" name='value' flag>` separated by blanks
// (space, tab, CR, LF); a backslash in a value takes the next character literally; a name
// without value gets "true". Any syntax fault gives an empty list.
#pragma once
#include <vector>

#include "core/tag.h"
#include "platform/types.h"
#include "sprite/font.h"

// The tags of a style string in text order; empty when the string is not well formed.
std::vector<KestTag> KestParseStyleTags(const char* text);

// The style the tags describe: "font", "shadow", "shadow2", "edge" and "blur" fill their
// fields, a later tag of a word overriding an earlier one; other words are ignored. Colours
// are read as %x reads them (0xRRGGBBAA; six digits give 0x00RRGGBB).
KestFontStyle KestStyleFromTags(const std::vector<KestTag>& tags);

// Parses the tags and registers the font set with the font maker published under
// IID_KestFontMakerInstance. E_FAIL (nothing registered) when the string yields no tag or
// there is no font maker; else 0.
HRESULT KestRegisterFontSet(const GUID& id, IKFont* font, const char* tags);
