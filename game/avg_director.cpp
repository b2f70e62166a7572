// AvgDirector: windows, the game's requests and the save information (see avg_director.h).
#include "game/avg_director.h"

#include <string>

#include "core/frame_wait.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/avg_stand_ins.h"
#include "game/stand_in_log.h"

AvgDirector::AvgDirector(bool testMode) : testMode_(testMode) {}

// The windows go before the engine director's part.
AvgDirector::~AvgDirector() {
    avgMenuWindow_.release();
    avgTextWindow_.release();
}

HRESULT AvgDirector::Init(IKScPlayer* player) {
    KestScDirector::Init(player);
    if (player == nullptr) return 0;
    // "system" through the virtual ShowSystemMenu; each callback is held only for its
    // registration (the player keeps its own reference).
    {
        ref_ptr<KestScRequestHandler> handler(
            new KestClassCallBackProc_mr3<AvgDirector, KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(
                this, &AvgDirector::HandleSystemRequest));
        player->RegisterRequest("system", handler.get());
    }
    using Handler = KEST_SC_SEQ_RESULT (*)(const char*, const char*, IKScPlayer*);
    const struct {
        const char* name;
        Handler handler;
    } requests[] = {
        {"save", AvgHandleRequestSave},     {"load", AvgHandleRequestLoad},
        {"config", AvgHandleRequestConfig}, {"volume", AvgHandleRequestVolume},
        {"return", AvgHandleRequestReturn}, {"RCsys", AvgHandleRequestRCsys},
        {"qsave", AvgHandleRequestQuickSave}, {"qload", AvgHandleRequestQuickLoad},
    };
    for (const auto& request : requests) {
        ref_ptr<KestScRequestHandler> handler(
            new KestClassCallBackProc_gr3<KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(request.handler));
        player->RegisterRequest(request.name, handler.get());
    }
    return 0;
}

KEST_SC_SEQ_RESULT AvgDirector::HandleSystemRequest(const char* name, const char* param, IKScPlayer* player) {
    return ShowSystemMenu(name, param, player);
}

KEST_SC_SEQ_RESULT AvgDirector::ShowSystemMenu(const char*, const char*, IKScPlayer*) {
    AvgOpenSystemMenuAtBar();
    return KEST_SC_SEQ_CONTINUE;
}

HRESULT AvgDirector::FillSaveInfo(IKCDBNode* info) {
    IKScPlayer* player = GetPlayer();
    if (info == nullptr || player == nullptr) return 0;
    if (IKCDBNode* page = info->CreateNode("page")) {
        if (IKCDBNode* current = player->GetPageNode()) page->CopyFrom(current);
    }
    if (IKCDBNode* chaptor = info->CreateNode("chaptor")) {
        IKCDBNode* local = player->GetLocalNode();
        // A save made before any "$set_title" still carries the (empty) chapter node.
        if (IKCDBNode* source = local != nullptr ? local->CreateNode("/system/chaptor") : nullptr) {
            chaptor->CopyFrom(source);
        }
    }
    return 0;
}

// The game's command words are not built yet: every word continues, as an unknown one does.
KEST_SC_SEQ_RESULT AvgDirector::ExecCommand(IKCDBNode* command) {
    IKCDBDataString* word = command != nullptr ? command->FindString("sequence/command") : nullptr;
    AvgRecordStandIn(std::string("ExecCommand ") + (word != nullptr ? word->Get() : ""));
    return KEST_SC_SEQ_CONTINUE;
}

HRESULT AvgDirector::CreateDefaultLayers() {
    KestScDirector::CreateDefaultLayers();
    KestRunFrame();
    avgTextWindow_ = ref_ptr<AVG_TextWindow>(new AVG_TextWindow(this));
    SetTextWindow(avgTextWindow_.get());
    avgTextWindow_->SetVisible(false);
    avgMenuWindow_ = ref_ptr<AVG_MenuWindow>(new AVG_MenuWindow(this));
    SetMenuWindow(avgMenuWindow_.get());
    return 0;
}

HRESULT AvgDirector::RemoveDefaultLayers() {
    if (AVG_TextWindow* window = avgTextWindow_.get()) window->SetVisible(false);
    SetTextWindow(nullptr);
    SetMenuWindow(nullptr);
    KestScDirector::RemoveDefaultLayers();
    return 0;
}
