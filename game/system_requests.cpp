// The game's system request handlers (see system_requests.h).
#include "game/system_requests.h"

#include <cstring>
#include <string>

#include "core/report.h"
#include "data/stream_mng.h"
#include "game/app_class.h"
#include "game/common_dialog.h"
#include "game/system_menu.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scenario/sc_save_log.h"
#include "scenario/sc_scenario.h"
#include "screens/config_page.h"
#include "screens/save_load_screen.h"

namespace {

// Answers the posted requests that open the save, load and configuration screens, ask about
// leaving the play, and do the quick save and quick load. Handlers that need the player take it
// from AvgGetScPlayer, not from their last parameter, and their result says whether the running
// sequence goes on or ends. Screens run to their end inside the handler, and a request still
// pending is cleared afterwards. A quick load goes through AvgOpenQuickSave and AvgSaveLoadsHere
// before the sequence is given up, so a save that fails the check leaves the play where it was.
constexpr int32_t kQuestionOrder = 100000;
constexpr int32_t kNoticeOrder = 300;
constexpr int32_t kNoticeMs = 4000;

}  // namespace

KEST_SC_SEQ_RESULT AvgHandleRequestSave(const char*, const char*, IKScPlayer*) {
    AVGSaveLoadScreen screen;
    screen.Run(0);
    // The player is fetched after the screen has closed, so no pointer is held across its run; a
    // null player only skips the clearing.
    if (IKScPlayer* player = AvgGetScPlayer()) player->ClearPendingRequest();
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT AvgHandleRequestLoad(const char*, const char*, IKScPlayer*) {
    AVGSaveLoadScreen screen;
    // True means the screen was left without a load, which keeps the sequence; a loaded save must
    // end it instead.
    const bool closedWithoutLoad = screen.Run(1);
    if (IKScPlayer* player = AvgGetScPlayer()) player->ClearPendingRequest();
    return closedWithoutLoad ? KEST_SC_SEQ_CONTINUE : KEST_SC_SEQ_END;
}

KEST_SC_SEQ_RESULT AvgHandleRequestConfig(const char*, const char*, IKScPlayer*) {
    AvgOpenConfigPage("");
    if (IKScPlayer* player = AvgGetScPlayer()) player->ClearPendingRequest();
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT AvgHandleRequestVolume(const char*, const char*, IKScPlayer*) {
    AvgOpenConfigPage("volume");
    if (IKScPlayer* player = AvgGetScPlayer()) player->ClearPendingRequest();
    return KEST_SC_SEQ_CONTINUE;
}

// A yes ends the sequence, a no lets it run on. Without a player the question is the one about the
// title. A pending request is left alone on either answer.
KEST_SC_SEQ_RESULT AvgHandleRequestReturn(const char*, const char*, IKScPlayer*) {
    IKScPlayer* player = AvgGetScPlayer();
    const bool replay = player != nullptr && player->GetVariable("%memory%") != 0;
    // The doubled "を" is the game's own text.
    const char* question = replay ? kp::Lit("回想をを終了します。よろしいですか？") : kp::Lit("タイトルに戻ります。よろしいですか？");
    return AvgAskYesNo(question, 0, kQuestionOrder, nullptr) ? KEST_SC_SEQ_END : KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT AvgHandleRequestRCsys(const char*, const char*, IKScPlayer*) {
    AvgOpenSystemMenuAtMouse();
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT AvgHandleRequestQuickSave(const char*, const char* param, IKScPlayer*) {
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr) return KEST_SC_SEQ_CONTINUE;
    // Only "need_conf" brings the question; a null, empty or other parameter saves at once.
    if (param != nullptr && std::strcmp(param, "need_conf") == 0 &&
        !AvgAskYesNo(kp::Lit("クイックセーブします。よろしいですか？"), 0, kQuestionOrder, nullptr)) {
        return KEST_SC_SEQ_CONTINUE;
    }
    // The save is written to a temporary file and renamed over the old one, so a failure
    // leaves the previous quick save whole; the notice says which happened.
    const HRESULT saved = player->SaveToFile(AVG_QUICK_SAVE_PATH, nullptr);
    // Said before the copy: the player keeps the cause of its last save only.
    if (FAILED(saved)) KestScLogUnwrittenSave(player, AVG_QUICK_SAVE_PATH, "quick save");
    // The result of the copy goes to the log only. The notice below depends on `saved` alone, so a
    // failed copy does not turn a written quick save into a failure.
    KestScLogHistoryCopy(player, player->SaveToFolder("history"), "quick save");
    player->ClearPendingRequest();
    if (SUCCEEDED(saved)) {
        AvgShowMessage(kp::Lit("クイックセーブしました"), 0, kNoticeMs, kNoticeOrder);
    } else {
        AvgShowMessage(kp::Lit("クイックセーブに失敗しました"), 0, kNoticeMs, kNoticeOrder);
    }
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT AvgHandleRequestQuickLoad(const char*, const char*, IKScPlayer*) {
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr) return KEST_SC_SEQ_CONTINUE;
    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_CONTINUE;
    ref_ptr<IKStream> stream = AvgOpenQuickSave();
    // Tried from left to right: without a file there is no question, and after a no the save is
    // not checked, so its failure message cannot appear.
    if (stream.get() != nullptr && AvgAskYesNo(kp::Lit("クイックロードします。よろしいですか？"), 0, kQuestionOrder, nullptr) &&
        AvgSaveLoadsHere(player, stream.get(), AVG_QUICK_SAVE_PATH, kNoticeOrder)) {
        // AvgSaveLoadsHere has put the stream back where it was, so the same stream can be parked
        // for the load.
        player->SetReturnStream(stream.get());
        result = KEST_SC_SEQ_END;
    }
    player->ClearPendingRequest();
    return result;
}

bool AvgSaveLoadsHere(IKScPlayer* player, IKStream* stream, const std::string& name, int32_t order) {
    // A null player or stream answers false quietly, with neither message nor log line.
    if (player == nullptr || stream == nullptr) return false;
    std::string cause;
    if (SUCCEEDED(player->CheckSaveLoads(stream, &cause))) return true;
    KestSystemLog().Print("load refused: " + name + ": " + cause + "; the play goes on");
    AvgShowMessage(kp::Lit("ロードに失敗しました。\nファイルが壊れている可能性があります"), 0, 3000, order);
    return false;
}

ref_ptr<IKStream> AvgOpenQuickSave() {
    // Only a file on the disk: the stream manager would take a file in the save folder's place
    // for an archive to look into.
    ref_ptr<IKStream> stream;
    if (kp::PathExists(AVG_QUICK_SAVE_PATH)) stream = KestOpenStream(AVG_QUICK_SAVE_PATH);
    // Lives as long as the program and is not reset, so another special file found there later
    // goes unreported.
    static bool toldSpecial = false;
    if (stream.get() == nullptr && !toldSpecial && kp::IsSpecialFile(AVG_QUICK_SAVE_PATH)) {
        toldSpecial = true;  // said once: the toolbar asks on every visit
        KestSystemLog().Print(std::string("quick save: ") + AVG_QUICK_SAVE_PATH + " is not a regular file; treated as missing");
    }
    return stream;
}
