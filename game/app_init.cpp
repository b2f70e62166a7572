// AppClass::InitGame: everything the game prepares before the title, in a fixed order.
#include <string>
#include <vector>

#include "core/config_info.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "data/seal_stream.h"
#include "data/stream_mng.h"
#include "game/addon_mount.h"
#include "game/app_class.h"
#include "game/app_icons.h"
#include "game/stand_in_log.h"
#include "platform/icon.h"
#include "platform/message.h"
#include "scenario/sc_scenario.h"

namespace {

// The "parts" folder under the picture folder. An empty picture folder would make it the
// absolute "/parts/"; it then names the "pic" folder of the game folder instead.
std::string PartsFolder(const std::string& pic) { return pic.empty() ? std::string("pic/parts/") : pic + "/parts/"; }

// The minigame flags set from the global read marks.
struct BattleFlag {
    const char* variable;
    const char* mark;
};
constexpr BattleFlag kBattleFlags[] = {
    {"%%battle1_clear", "labels/0003.won"},
    {"%%battle2_clear", "labels/battle2_game.won"},
    {"%%battle3_clear", "labels/battle3_game.won"},
    {"%%battle4_clear", "labels/battle4_game.won"},
    {"%%battle5_clear", "labels/battle5_game.won"},
};

}  // namespace

std::vector<std::string> AppClass::MinigameFlagVariables() {
    std::vector<std::string> names;
    for (const BattleFlag& flag : kBattleFlags) names.emplace_back(flag.variable);
    return names;
}

void AppClass::SetMinigameFlags() {
    IKScPlayer* player = player_.get();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global == nullptr) return;
    for (const BattleFlag& flag : kBattleFlags) {
        if (player->GetVariable(flag.variable) == 0 && global->FindLong(flag.mark) != nullptr) {
            player->SetVariable(flag.variable, 1);
        }
    }
}

int32_t AppClass::InitGame(bool endWithoutScript) {
    // 1-2. Settings file and the picture folders.
    ConfigInfo config("config.cfg");
    const std::string pic = config.ReadSetting("archive/pic");
    if (IKStreamMng* streams = KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng)) {
        streams->SetPath("pic", pic.c_str());
        streams->SetPath("parts", PartsFolder(pic).c_str());
    }

    // 3. Fonts, glyph pictures and font sets.
    SetupFonts();

    // 4. Icons: 101 the big one, 102 the small one.
    if (IKWindow* window = GetWindow()) {
        const HWND hwnd = window->GetHandle();
        kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_BIG, AvgLoadIcon(AVG_ICON_BIG));
        kp::SendMessagePtr(hwnd, kp::WM_SETICON, kp::ICON_SMALL, AvgLoadIcon(AVG_ICON_SMALL));
    }

    // 5-6. The scenario player (a second registration is ignored).
    KestRegisterScenarioFactory();
    player_.release();
    KestCreateInstance<IKScPlayer>(CLSID_KestScenario, player_);
    IKScPlayer* player = player_.get();
    if (player == nullptr) return E_FAIL;

    // 7. The settings node, in this order.
    ref_ptr<IKCDBNode> settings = KestCreateCDBNode();
    if (settings.get() == nullptr) return E_FAIL;
    settings->GetString("app/name")->Set(AVG_APP_NAME);
    settings->GetLong("savedata/thumbnail")->Set(1);
    settings->GetLong("savedata/thumbnail_size_cx")->Set(128);
    settings->GetLong("savedata/thumbnail_size_cy")->Set(96);
    settings->GetString("savestream/path")->Set("savestream");
    settings->GetString("global_savedata/filename")->Set("save/data0000.sav");
    settings->GetString("folder/scenario")->Set(config.ReadSetting("archive/scenario").c_str());
    settings->GetString("folder/pic")->Set(pic.c_str());
    settings->GetString("folder/se")->Set(config.ReadSetting("archive/se").c_str());
    settings->GetString("folder/voice")->Set(config.ReadSetting("archive/voice").c_str());
    settings->GetString("folder/music")->Set(config.ReadSetting("archive/music").c_str());
    settings->GetString("folder/parts")->Set(PartsFolder(pic).c_str());
    settings->GetString("folder/score")->Set(config.ReadSetting("archive/score").c_str());

    // 8-10. The player's set-up (its result is the step's), a fresh play, the logo.
    const int32_t result = player->Initialize(settings.get(), true);
    // The new game's first label missing is named at the start (a load fault, so the script
    // check names it too); the title stays reachable: saves, the gallery and the configuration
    // need no label. A project of which no script loaded ends the game's start (MainProcedure).
    if (auto* scenario = dynamic_cast<KestScenario*>(player); scenario != nullptr && scenario->HasLoadedScript()) {
        scenario->NoteStartLabel(AVG_START_LABEL, "where a new game starts");
    }
    // Nothing could be played: the start ends here, before the logo and the reads of variables
    // that no table declares (boxes that would say nothing of the cause). Tables that did not
    // load end it in MainProcedure, after the step.
    if (const int32_t ends = StartEnds(player, result); endWithoutScript && result >= 0 && ends < 0) return ends;
    player->Restart(nullptr);
    ShowLogo();

    // 11. Add-ons, each under the alias its "alias" member names.
    AvgMountAddOns(config.ReadSetting("archive/add"));

    // 12. First run: no global save data yet, so no name was entered before.
    {
        ref_ptr<KestSealStream> global(new KestSealStream());
        const char* file = settings->GetString("global_savedata/filename")->Get();
        if (!global->Open(file, true)) {
            if (IKCDBNode* node = player->GetGlobalNode()) {
                node->GetString("namemod/last_enter/first")->Set("");
                node->GetString("namemod/last_enter/last")->Set("");
            }
        }
    }

    // 13-15. System sounds, the replay variable, the minigame flags.
    RegisterSystemSounds();
    player->SetVariable("%memory%", 0);
    SetMinigameFlags();
    return result;
}
