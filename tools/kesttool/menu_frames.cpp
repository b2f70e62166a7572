// See menu_frames.h.
#include "tools/kesttool/menu_frames.h"

#include "game/sc_window.h"

namespace kesttool {

std::string MenuFrames::Due(KestScMenuWindow* window) {
    if (!owed_ || window == nullptr || window->GetParent() == nullptr || window->IsBusy() || window->IsDecided()) {
        return "";
    }
    owed_ = false;
    std::string number = std::to_string(count_);
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    return "menu-" + number + ".png";
}

}  // namespace kesttool
