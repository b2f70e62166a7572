// Reading a placement record from a page's node (shared by the planes and the stand manager).
#include "data/cdb.h"
#include "director/sc_layer.h"

// A null node or a missing field leaves the record's defaults, and the result is 0 either way.
HRESULT KestReadPlaneInfo(IKCDBNode* node, KestPlaneInfo* out) {
    KestPlaneInfo info;
    if (node != nullptr) {
        IKCDBData* pos = node->GetData("pos");
        // The type is checked first because the cast below is unchecked; another type counts as
        // absent.
        if (pos != nullptr && pos->GetType() == KEST_CDB_LONGARRAY) {
            auto* array = static_cast<IKCDBDataLongArray*>(pos);
            info.x = array->GetAt(0);
            info.y = array->GetAt(1);
        }
        // Keeps the low byte, so 256 becomes 0 and -1 becomes 255.
        if (IKCDBDataLong* alpha = node->FindLong("alpha")) info.alpha = alpha->Get() & 0xFF;
        IKCDBData* zoom = node->GetData("zoom");
        if (zoom != nullptr && zoom->GetType() == KEST_CDB_LONGARRAY) {
            auto* array = static_cast<IKCDBDataLongArray*>(zoom);
            info.zoomX = array->GetAt(0);
            info.zoomY = array->GetAt(1);
        }
    }
    // Replaces the whole record, so no earlier values of the caller's survive.
    if (out != nullptr) *out = info;
    return 0;
}
