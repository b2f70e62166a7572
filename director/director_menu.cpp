// KestScDirector::RunChoiceMenu: the automatic save at the choice, then the menu window on the
// stage (order 110 under the root sprite, above the text window) from "open" through the
// reader's decision or a request that ends the run, to "close". The window belongs to the game
// (KestScMenuWindow); between menus the director holds it off the stage.
#include <string>

#include "core/app.h"
#include "core/frame_wait.h"
#include "core/report.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "scenario/sc_player.h"
#include "scenario/sc_save_log.h"

namespace {

int32_t LongOrZero(IKCDBNode* node, const char* path) {
    if (node == nullptr) return 0;
    IKCDBDataLong* value = node->FindLong(path);
    return value != nullptr ? value->Get() : 0;
}

// Frames while the window runs a state; false when no frame can run (no application).
bool WaitWhileBusy(KestScMenuWindow* window) {
    while (window->IsBusy()) {
        if (FAILED(KestRunFrame())) return false;
    }
    return true;
}

}  // namespace

KEST_SC_SEQ_RESULT KestScDirector::RunChoiceMenu(IKCDBNode* menu) {
    IKScPlayer* player = player_.get();
    // A save at the choice lets the reader come back to it; loading that save brings the
    // reader here again at the line the load resumed, which must not save once more, and a
    // scene replayed from the gallery is never saved.
    if (player != nullptr) {
        const int32_t line = LongOrZero(player->GetPageNode(), "/exec_ptr/lineno");
        const int32_t loaded = LongOrZero(player->GetLocalNode(), "/autosave/lastload_lineno");
        if (line != loaded && LongOrZero(player->GetSettingsNode(), "avg/memory/ismemory") == 0 &&
            FAILED(player->SaveToFolder("autosave"))) {
            KestScLogUnwrittenFolderSave(player, "autosave");
        }
    }

    ref_ptr<KestScMenuWindow> window(GetMenuWindow());
    KestSprite* root = GetRootSprite();
    if (window.get() == nullptr || root == nullptr) {
        KestSystemLog().Print(window.get() == nullptr ? "KestScDirector: a choice menu without a menu window ends the run"
                                                      : "KestScDirector: a choice menu before Start ends the run");
        return KEST_SC_SEQ_END;
    }

    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_CONTINUE;
    try {
        window->SetMenu(menu);
        root->AddChild(window.get(), 110);
        window->SetState("open");
        if (WaitWhileBusy(window.get())) {
            for (;;) {
                if (window->IsDecided()) {
                    result = KEST_SC_SEQ_CONTINUE;
                    break;
                }
                const KEST_SC_SEQ_RESULT r = player != nullptr ? player->ProcessRequest() : KEST_SC_SEQ_CONTINUE;
                if (r == KEST_SC_SEQ_END) {
                    result = KEST_SC_SEQ_END;
                    break;
                }
                if (FAILED(KestRunFrame())) {
                    result = KEST_SC_SEQ_END;
                    break;
                }
            }
        }
        window->SetState("close");
        WaitWhileBusy(window.get());
        window->RemoveFromParent();
        KestRunFrame();
    } catch (const KestAppQuitException&) {
        // The window leaves the stage first; the cleanup frame may throw the quit exception
        // again, and the quit leaves the call either way.
        window->RemoveFromParent();
        KestRunFrame();
        throw;
    }
    return result;
}
