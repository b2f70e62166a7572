// The log's words for a save that was not written (see sc_save_log.h).
#include "scenario/sc_save_log.h"

#include "core/report.h"
#include "data/cdb.h"
#include "platform/files.h"
#include "platform/path.h"
#include "scenario/sc_player.h"

namespace {

// Why the player's last save was not written, in words.
std::string SaveFailure(IKScPlayer* player) {
    const std::string why = player != nullptr ? player->GetSaveFailure() : std::string();
    return why.empty() ? "the save could not be written" : why;
}

KestScLostWrites g_lostWrites;

// The line in the log, and in the record.
void LogLost(const std::string& line) {
    KestSystemLog().Print(line);
    KestScNoteLostWrite(line);
}

}  // namespace

const KestScLostWrites& KestScLostWriteRecord() { return g_lostWrites; }

void KestScNoteLostWrite(const std::string& line) {
    if (g_lostWrites.count++ == 0) g_lostWrites.first = line;
}

void KestScLogUnwrittenSave(IKScPlayer* player, const std::string& path, const char* who) {
    // A preview's write into its throw-away copy of the saves loses nothing of the folder: said
    // as such.
    LogLost(std::string(who) + ": cannot write " + path + (kp::LiesInSavesCopy(path) ? " in the preview's copy of the saves" : "") +
            ": " + SaveFailure(player));
}

void KestScLogUnwrittenFolderSave(IKScPlayer* player, const char* who) {
    LogLost(std::string(who) + ": the save was not written: " + SaveFailure(player));
}

void KestScLogHistoryCopy(IKScPlayer* player, HRESULT copied, const char* who) {
    std::string why;
    if (FAILED(copied)) {
        why = SaveFailure(player);
    } else if (copied == S_FALSE && player != nullptr) {
        IKCDBNode* settings = player->GetSettingsNode();
        IKCDBData* value = settings != nullptr ? settings->GetData("savestream/path") : nullptr;
        const std::string folder =
            value != nullptr && value->GetType() == KEST_CDB_STRING ? static_cast<IKCDBDataString*>(value)->Get() : "";
        if (folder.empty() || kp::IsDirectory(folder)) return;
        why = "the save folder \"" + folder + "\" is not a folder";
    } else {
        return;
    }
    LogLost(std::string(who) + ": the \"history\" copy was not written: " + why);
}
