// AppClass: construction, the process-wide pointer, the player's end, the system sounds and
// the message routing to an open modeless dialog.
#include "game/app_class.h"

#include <map>

#include "audio/se_mng.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"

namespace {

AppClass* theApp = nullptr;

struct DialogEntry {
    AvgDialogReceiver receiver;
    void* context;
};

std::map<int32_t, DialogEntry>& Dialogs() {
    static std::map<int32_t, DialogEntry> dialogs;
    return dialogs;
}

}  // namespace

AppClass::AppClass() { theApp = this; }

std::vector<KestModuleNeed> AppClass::GameModuleClasses(bool secure) {
    if (secure) return {{&CLSID_KestSecureMng, "cipher manager"}};
    return {{&CLSID_KestLoaderPgx, ".pgx loader"},
            {&CLSID_KestLoaderBmp, ".bmp loader"},
            {&CLSID_KestLoaderJpg, ".jpg loader"},
            {&CLSID_KestLoaderPng, ".png loader"}};
}

AppClass::~AppClass() {
    // The pointer goes first: nothing may reach a player that is being let go of.
    if (theApp == this) theApp = nullptr;
    player_.release();
}

AppClass* AvgGetApp() { return theApp; }

IKScPlayer* AvgGetScPlayer() { return theApp != nullptr ? theApp->GetPlayer() : nullptr; }

void AvgRegisterDialog(int32_t id, AvgDialogReceiver receiver, void* context) {
    if (receiver == nullptr) {
        AvgUnregisterDialog(id);
        return;
    }
    Dialogs()[id] = DialogEntry{receiver, context};
}

void AvgUnregisterDialog(int32_t id) { Dialogs().erase(id); }

void AppClass::TranslateAndDispatch(kp::MSG* msg) {
    // Both values are read without creating them: the settings node is saved with nothing
    // the name entry did not put there.
    if (IKScPlayer* player = player_.get(); player != nullptr && msg != nullptr) {
        if (IKCDBNode* settings = player->GetSettingsNode()) {
            IKCDBDataLong* active = settings->FindLong("win_dialog/active");
            IKCDBDataLong* id = settings->FindLong("win_dialog/hwnd");
            if (active != nullptr && active->Get() != 0 && id != nullptr && id->Get() != 0) {
                auto it = Dialogs().find(id->Get());
                if (it != Dialogs().end() && it->second.receiver(it->second.context, msg)) return;
            }
        }
    }
    KestApp::TranslateAndDispatch(msg);
}

int32_t AppClass::StopPlayer() {
    if (IKScPlayer* player = player_.get()) player->Terminate();
    player_.release();
    return 0;
}

int32_t AppClass::RegisterSystemSounds() {
    // Without a sound device the manager is not published; the game runs silent.
    if (IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance)) {
        se->Register(0, "se/se_select01.wav", 1);
        se->Register(1, "se/se_confirm01.wav", 1);
    }
    return 0;
}
