// KestFontSetPair: the font choice of a text attribute: the font sets of the main text and of
// its ruby, a fixed pitch (0: proportional) and the line spacing added below every line that
// holds a character of the pair. Two pairs are equal when both ints and both font sets are.
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"

class KestFontSetPair {
public:
    // The engine's default text and ruby font sets, pitch 0, line spacing 10.
    KestFontSetPair();
    // Stores the four values; both face names become "ＭＳ Ｐ明朝". Returns 0.
    HRESULT Set(const GUID& fontSet, const GUID& rubyFontSet, int32_t pitch, int32_t lineSpacing);

    bool operator==(const KestFontSetPair& other) const {
        return pitch == other.pitch && lineSpacing == other.lineSpacing && fontSet == other.fontSet &&
               rubyFontSet == other.rubyFontSet;
    }
    bool operator!=(const KestFontSetPair& other) const { return !(*this == other); }

    int32_t pitch = 0;
    int32_t lineSpacing = 10;
    KestGUID fontSet;
    KestGUID rubyFontSet;
    std::string faceName;      // CP932
    std::string rubyFaceName;  // CP932
};
