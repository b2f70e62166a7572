// See menu_frames.h.
#include "tools/kesttool/menu_frames.h"

#include "game/sc_window.h"
#include "tools/kesttool/play_wait.h"

namespace kesttool {

// A window that is missing, without a parent, busy or decided leaves the frame owed, so a later
// call can still name it.
std::string MenuFrames::Due(KestScMenuWindow* window) {
    if (!owed_ || window == nullptr || window->GetParent() == nullptr || window->IsBusy() || window->IsDecided()) {
        return "";
    }
    owed_ = false;
    return NumberedPng("menu-", count_, 4);
}

}  // namespace kesttool
