// Shared helpers of the game's popup menu, dialogs and toolbar (see common_parts.h).
#include "game/common_parts.h"

#include <string>

#include "core/report.h"
#include "game/layer_needs.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "sprite/bg_info.h"

// A failed load is logged and still returned as a null reference; AvgWholeRect and AvgLayerRect
// both accept it, so measuring code needs no test of its own.
ref_ptr<IKBg> AvgLoadPartsPicture(const char* name) {
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    if (picture.get() == nullptr) KestSystemLog().Print(std::string("picture missing: ") + name);
    AvgLogPictureGaps(name, picture.get());
    return picture;
}

RECT AvgWholeRect(IKBg* picture) {
    if (picture == nullptr || picture->GetRect() == nullptr) return RECT{0, 0, 0, 0};
    return *picture->GetRect();
}

RECT AvgLayerRect(IKBg* picture, const char* name, int32_t n) {
    RECT r{0, 0, 0, 0};
    // Cleared again on failure, so that nothing a failed read may have left in r reaches the
    // caller's size sums.
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, n, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

KestFontSetPair AvgLabelPair(const KestGUID& text, const KestGUID& ruby) {
    KestFontSetPair pair;
    pair.Set(text.guid, ruby.guid, 0, 10);
    return pair;
}
