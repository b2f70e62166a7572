// The frames `scenario play` writes of its choice menus: one per menu, "menu-0001.png",
// "menu-0002.png", ... in the order the menus open, each the frame presented once the menu has
// opened whole (its opening fade over), before an --answers id or the script's input decides
// it. Both forms of the run (plain and --game) use it around their frames:
//
//   menus.Opened();                        // the director starts a choice menu
//   std::string file = menus.Due(window);  // before each frame: the picture owed now, or ""
#pragma once
#include <cstdint>
#include <string>

class KestScMenuWindow;

namespace kesttool {

class MenuFrames {
public:
    // A choice menu starts: its frame is owed.
    void Opened() {
        ++count_;
        owed_ = true;
    }
    // The file name of the owed frame once the window stands open and undecided (the frame last
    // presented shows it whole), else "" (still owed until then; a menu decided before it ever
    // stood open owes nothing more once the next one opens).
    std::string Due(KestScMenuWindow* window);

private:
    uint32_t count_ = 0;
    bool owed_ = false;
};

}  // namespace kesttool
