// The system log's words for a save the player did not write, with its cause
// (IKScPlayer::GetSaveFailure): every place that saves (the quick save, the slot screen, the
// automatic save at a choice, the debug save test) says them the same way, and every such line
// is noted, with the global save data's failed writes, in the process's record of lost writes
// (KestScLostWrites): a tool that keeps what its run writes fails the run on any.
//
//   if (FAILED(player->SaveToFile(path, nullptr))) KestScLogUnwrittenSave(player, path, "quick save");
//   KestScLogHistoryCopy(player, player->SaveToFolder("history"), "quick save");
#pragma once
#include <string>

#include "platform/types.h"

class IKScPlayer;

// "<who>: cannot write <path>: <cause>".
void KestScLogUnwrittenSave(IKScPlayer* player, const std::string& path, const char* who);
// "<who>: the save was not written: <cause>" (the automatic save into a folder, SaveToFolder).
void KestScLogUnwrittenFolderSave(IKScPlayer* player, const char* who);
// The "history" copy in the save folder ("savestream/path"), which the load screen's "history"
// page lists, after `copied` = SaveToFolder("history"): one that was not written is logged with
// why ("<who>: the "history" copy was not written: <cause>"). The player answers S_FALSE without
// writing when it has no save folder (the name is taken by a file) or the title keeps no saves.
void KestScLogHistoryCopy(IKScPlayer* player, HRESULT copied, const char* who);

// The writes of saves and of the global save data (its settings among them) that failed in this
// process, in its whole life (a new session does not clear it): how many, and the line that
// named the first (CP932, as the log has it).
struct KestScLostWrites {
    uint32_t count = 0;
    std::string first;
};
const KestScLostWrites& KestScLostWriteRecord();
// Notes one failed write named by `line`.
void KestScNoteLostWrite(const std::string& line);
