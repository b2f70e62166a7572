// The system log's words for a save the player did not write, with its cause
// (IKScPlayer::GetSaveFailure): every place that saves (the quick save, the slot screen, the
// debug save test) says them the same way.
//
//   if (FAILED(player->SaveToFile(path, nullptr))) KestScLogUnwrittenSave(player, path, "quick save");
//   KestScLogHistoryCopy(player, player->SaveToFolder("history"), "quick save");
#pragma once
#include <string>

#include "platform/types.h"

class IKScPlayer;

// "<who>: cannot write <path>: <cause>".
void KestScLogUnwrittenSave(IKScPlayer* player, const std::string& path, const char* who);
// The "history" copy in the save folder ("savestream/path"), which the load screen's "history"
// page lists, after `copied` = SaveToFolder("history"): one that was not written is logged with
// why ("<who>: the "history" copy was not written: <cause>"). The player answers S_FALSE without
// writing when it has no save folder (the name is taken by a file) or the title keeps no saves.
void KestScLogHistoryCopy(IKScPlayer* player, HRESULT copied, const char* who);
