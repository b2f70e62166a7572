// The game's handlers of the named system requests that the toolbar, the system menu and the
// hot keys post: the system menu at the pointer ("RCsys"), the return to the title
// ("return"), the save and load screen ("save", "load"), the two configuration pages
// ("config", "volume"), and quick save and quick load ("qsave", "qload"). The director
// registers them; each answers 1 to continue the running sequence or 2 to end it.
#pragma once
#include <string>

#include "scenario/sc_player.h"

// The quick-save file, an ordinary save of the player's format.
inline constexpr const char* AVG_QUICK_SAVE_PATH = "save/quick.sav";

KEST_SC_SEQ_RESULT AvgHandleRequestSave(const char* name, const char* param, IKScPlayer* player);
// 2 when the screen loaded a save, 1 when it was left without one.
KEST_SC_SEQ_RESULT AvgHandleRequestLoad(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestConfig(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestVolume(const char* name, const char* param, IKScPlayer* player);
// Asks whether to leave (the recollection during a gallery replay); 2 on yes.
KEST_SC_SEQ_RESULT AvgHandleRequestReturn(const char* name, const char* param, IKScPlayer* player);
KEST_SC_SEQ_RESULT AvgHandleRequestRCsys(const char* name, const char* param, IKScPlayer* player);
// "need_conf" asks first (no: nothing happens, a pending request stays). The notice says
// whether the quick-save file was written; the "history" copy is best effort.
KEST_SC_SEQ_RESULT AvgHandleRequestQuickSave(const char* name, const char* param, IKScPlayer* player);
// Without the quick-save file: nothing. Else asks; yes parks the file as the return stream
// and ends the sequence (2), once the whole save has been read and checked (a damaged one, or
// one that does not fit the loaded scripts, shows the load failure message and the play goes
// on where it was: 1).
KEST_SC_SEQ_RESULT AvgHandleRequestQuickLoad(const char* name, const char* param, IKScPlayer* player);

// The quick-save file as a stream; null when there is none. Anything there that is not a
// regular file (a pipe, a device) counts as none and is reported once in the system log.
ref_ptr<IKStream> AvgOpenQuickSave();

// Reads and checks the whole save in `stream` before the session is left for it, as the load
// itself will (IKScPlayer::CheckSaveLoads: header, blocks, body, and the call stack's script
// positions resolving in the loaded scripts); the stream is put back where it was. A save that
// would not load shows the load failure message at `order`, writes "load refused: <name>:
// <cause>; the play goes on" to the system log and answers false: the caller stays where the
// player was.
bool AvgSaveLoadsHere(IKScPlayer* player, IKStream* stream, const std::string& name, int32_t order);
