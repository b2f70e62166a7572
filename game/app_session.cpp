// The game session: one run of the scenario from the title's new game or load until the
// scenario ends, with the exit counters, and the two developer runs (script check and debug
// receive). A load made inside the session parks its save as the player's return stream and
// ends the sequence; the session then starts its next pass from it without the title.
#include <iterator>
#include <string>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/stream.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "game/common_dialog.h"
#include "game/screen_fade.h"
#include "game/toolbar.h"
#include "game/stand_in_log.h"
#include "platform/text.h"
#include "screens/ending.h"
#include "screens/memory_screen.h"

namespace {

// The gallery's exit code: the chapter was left for the gallery.
constexpr const char* kAbortForGallery = "_AbortSubtitle_for_Memory_";
// The box when the chapter left for the gallery cannot be resumed.
const char* ReturnFailedText() { return kp::Lit("サブタイトルへの復帰に失敗しました。タイトル画面へ戻ります。"); }
// The codes counted under "exitflags/" followed by the code.
constexpr const char* kTrackedCodes[] = {"true"};
constexpr int32_t kCounterLimit = 9999;
constexpr int32_t kToolBarOrder = 40000;
constexpr int32_t kMessageOrder = 300;

void StopMusic(int32_t fadeMs) {
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(fadeMs);
}

ref_ptr<AvgToolBar> AddToolBar() {
    ref_ptr<AvgToolBar> bar(new AvgToolBar());
    if (KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)) {
        root->AddChild(bar.get(), kToolBarOrder);
    }
    return bar;
}

// Releasing the toolbar lets the job tree drop it at the next frame.
void ReleaseToolBar(ref_ptr<AvgToolBar>& bar) {
    if (AvgToolBar* held = bar.get()) held->RemoveFromParent();
    bar.release();
}

void Raise(IKCDBNode* global, const std::string& key) {
    IKCDBDataLong* value = global->GetLong(key.c_str());
    const int32_t old = value->Get();
    value->Set(old >= kCounterLimit ? kCounterLimit : old + 1);
}

// The local values "namemod/default/first" and "/last" emptied; the settings node's
// "namemod" becomes a copy of the local one.
void ClearDefaultNames(IKScPlayer* player) {
    IKCDBNode* local = player->GetLocalNode();
    local->GetString("namemod/default/first")->Set("");
    local->GetString("namemod/default/last")->Set("");
}

void CopyNameModToSettings(IKScPlayer* player) {
    IKCDBNode* source = player->GetLocalNode()->CreateNode("namemod");
    if (IKCDBNode* target = player->GetSettingsNode()->CreateNode("namemod")) target->CopyFrom(source);
}

}  // namespace

std::vector<std::string> AppClass::EndingCodes() {
    std::vector<std::string> codes(std::begin(kTrackedCodes), std::end(kTrackedCodes));
    codes.emplace_back(kAbortForGallery);
    return codes;
}

int32_t AvgGetExitFlagTotal() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global == nullptr) return 0;
    int32_t total = 0;
    for (const char* code : kTrackedCodes) total += global->GetLong((std::string("exitflags/") + code).c_str())->Get();
    return total;
}

void AppClass::ResetNewGameState() {
    IKScPlayer* player = player_.get();
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    if (local == nullptr) return;
    local->GetString("/system/chaptor/title")->Set("");
    local->GetLong("/autosave/lastload_lineno")->Set(0);
    local->GetLong("namemod/enable")->Set(0);
}

void AppClass::RecordExit(const std::string& code) {
    IKScPlayer* player = player_.get();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global == nullptr) return;
    // The code is script data: only a tracked code becomes part of a key.
    for (const char* tracked : kTrackedCodes) {
        if (code == tracked) Raise(global, std::string("exitflags/") + tracked);
    }
    Raise(global, "exitcount");
}

bool AppClass::ResumeFromSave(IKScPlayer* player, IKStream* stream) {
    if (player == nullptr || stream == nullptr) return false;
    player->Restart(nullptr);
    if (FAILED(player->LoadFromStream(stream))) return false;
    // The effects that ran continually at the save point replay as the first page's initial
    // effects.
    IKCDBNode* page = player->GetPageNode();
    IKCDBNode* initial = page != nullptr ? page->CreateNode("effect/initial") : nullptr;
    IKCDBNode* continual = page != nullptr ? page->CreateNode("effect/continual") : nullptr;
    if (initial != nullptr && continual != nullptr) initial->CopyFrom(continual);
    return true;
}

void AppClass::LeavePass(IKScPlayer* player) {
    StopMusic(1000);
    AvgCrossFade(1000);
    if (player != nullptr) player->EnableRequests(true);
}

int32_t AppClass::PlayScenario(IKStream* saveStream) {
    AvgRecordStandIn(saveStream != nullptr ? "PlayScenario stream" : "PlayScenario");
    IKScPlayer* player = player_.get();
    if (player == nullptr) return E_FAIL;
    StopMusic(2000);
    ref_ptr<IKStream> stream(saveStream);
    // Set while the stream is the resume point of a chapter left for the gallery.
    bool resuming = false;
    for (;;) {
        if (IKStream* held = stream.get()) {
            if (!ResumeFromSave(player, held)) {
                if (resuming) {
                    // The chapter cannot be resumed: the title follows, as with no resume point.
                    KestWarning().Print(ReturnFailedText());
                    break;
                }
                AvgShowMessage(kp::Lit("ロードに失敗しました。\nファイルが壊れている可能性があります"), 0, 3000,
                               kMessageOrder);
                player->SaveGlobalData();
                return E_FAIL;
            }
        } else {
            player->Restart(AVG_START_LABEL);
            ResetNewGameState();
        }
        stream.release();

        // Held by references: the quit exception leaving Run releases both.
        ref_ptr<AvgDirector> director(new AvgDirector(false));
        director->Start();
        ref_ptr<AvgToolBar> bar = AddToolBar();
        IKCDBNode* settings = player->GetSettingsNode();
        settings->GetString("exit/code")->Set("");
        player->Run(director.get());
        IKCDBDataString* written = settings->FindString("exit/code");
        const std::string code = written != nullptr ? written->Get() : "";
        AvgFreezeScreen();
        // A chapter left for the gallery is saved as it stood, before the restart below
        // forgets its save point.
        resuming = false;
        if (code == kAbortForGallery) director->KeepResumePoint(player);
        ref_ptr<IKStream> resume = director->GetResumeStream();
        director->Stop();
        director.release();

        if (code == kAbortForGallery) {
            AvgCrossFade(700);
            player->Restart(nullptr);
            ref_ptr<AVGMemoryScreen> gallery(new AVGMemoryScreen());
            gallery->Open(0);
            gallery->Run();
            if (resume.get() != nullptr && resume->GetSize() != 0) {
                player->SetReturnStream(resume.get());
                resuming = true;
            } else {
                KestWarning().Print(ReturnFailedText());
            }
        } else if (code.empty()) {
            LeavePass(player);
        } else {
            RecordExit(code);
            AvgRunFinSequence();
            player->EnableRequests(true);
            ReleaseToolBar(bar);
            break;
        }
        // A load inside the session: its save starts the next pass.
        if (player->HasReturnStream()) {
            IKStream* raw = nullptr;
            if (SUCCEEDED(player->GetReturnStream(&raw)) && raw != nullptr) {
                stream.attach(raw);  // the reference GetReturnStream added
                player->ClearReturnStream();
                ReleaseToolBar(bar);
                continue;
            }
        }
        ReleaseToolBar(bar);
        break;
    }
    player->SaveGlobalData();
    return 0;
}

int32_t AppClass::RunScriptCheck() {
    AvgRecordStandIn("RunScriptCheck");
    IKScPlayer* player = player_.get();
    if (player == nullptr) return 0;
    ref_ptr<AvgDirector> director(new AvgDirector(true));
    director->Start();
    player->CheckScripts(director.get());
    director->Stop();
    return 0;
}

void AppClass::RunDebugReceiveLoop(bool nameEntryFirst) {
    AvgRecordStandIn(std::string("RunDebugReceiveLoop ") + (nameEntryFirst ? "1" : "0"));
    IKScPlayer* player = player_.get();
    if (player == nullptr) return;
    for (bool first = true;; first = false) {
        ref_ptr<AvgDirector> director(new AvgDirector(true));
        director->Start();
        ref_ptr<AvgToolBar> bar = AddToolBar();
        if (nameEntryFirst) {
            if (first) {
                ClearDefaultNames(player);
                ref_ptr<IKCDBNode> command = KestCreateCDBNode();
                if (IKCDBNode* node = command.get()) {
                    node->GetString("sequence/command")->Set("$name_entry");
                    director->ExecCommand(node);
                }
                CopyNameModToSettings(player);
            }
        } else {
            ClearDefaultNames(player);
            IKCDBNode* global = player->GetGlobalNode();
            global->GetString("namemod/last_enter/first")->Set("");
            global->GetString("namemod/last_enter/last")->Set("");
            CopyNameModToSettings(player);
        }
        // The receiver returns when its channel closes; the loop then opens it again, and only
        // the quit exception leaves. A receiver that cannot run still runs one frame per pass.
        if (FAILED(player->RunDebugReceiver(director.get()))) KestRunFrame();
        director->Stop();
        ReleaseToolBar(bar);
    }
}
