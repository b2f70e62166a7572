// TEMPORARY until the popup menu lands: a menu that is never open.
#pragma once
#if __has_include("game/common_menu.h")
#include "game/common_menu.h"
#else
#include "core/object.h"
#include "sprite/sprite_base.h"
class AvgCommonMenu : public KestSprite {
public:
    void SetFontSets(const KestGUID&, const KestGUID&) {}
    void AddItem(int32_t, const char*) {}
    void Layout() {}
    void SetInitialFocus(int32_t) {}
    void SetState(const char*) {}
    bool IsBusy() { return false; }
    bool IsCancelled() { return true; }
    int32_t GetResult() { return -1; }
};
#endif
