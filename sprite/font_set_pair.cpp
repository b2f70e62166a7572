// KestFontSetPair: construction and Set.
#include "sprite/font_set_pair.h"

#include "core/guids.h"
#include "platform/text.h"

KestFontSetPair::KestFontSetPair() { Set(FONTSET_DefaultText, FONTSET_DefaultRuby, 0, 10); }

HRESULT KestFontSetPair::Set(const GUID& set, const GUID& rubySet, int32_t pitchValue, int32_t spacing) {
    fontSet = set;
    rubyFontSet = rubySet;
    pitch = pitchValue;
    lineSpacing = spacing;
    // Each call overwrites both face names, so a name assigned directly to the pair is lost when
    // Set runs again.
    faceName = kp::Lit("ＭＳ Ｐ明朝");
    rubyFaceName = faceName;
    return S_OK;
}
