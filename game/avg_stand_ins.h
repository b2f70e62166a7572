// Stand-ins of the game's pieces that are not built yet, under their final names: the system
// request handlers, the system menu at the toolbar, the toolbar and the fin
// sequence. Each records its call (game/stand_in_log.h) and does the least its callers rely on.
#pragma once
#include <cstdint>

#include "scenario/sc_player.h"
#include "sprite/sprite_base.h"

// The game's request handlers ("save", "load", "config", "volume", "return", "RCsys", "qsave",
// "qload"): continue the sequence and do nothing.
KEST_SC_SEQ_RESULT AvgHandleRequestSave(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestLoad(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestConfig(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestVolume(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestReturn(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestRCsys(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestQuickSave(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestQuickLoad(const char* name, const char* param, IKScPlayer* player);

// The system menu placed at the toolbar: returns at once.
void AvgOpenSystemMenuAtBar();

// The toolbar: an empty sprite.
class AvgToolBar : public KestSprite {
public:
    AvgToolBar();
};

// The fin sequence: the screen is frozen and it returns.
void AvgRunFinSequence();
