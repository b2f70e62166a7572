// The program's entry (see entry.h), step by step.
#include "game/entry.h"

#include <string>

#include "core/app.h"
#include "core/app_config.h"
#include "core/config_info.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "game/app_class.h"
#include "platform/files.h"
#include "platform/process.h"
#include "scenario/sc_scenario.h"

namespace {

// The keys without which the game cannot find its modules and data. A settings file that
// names none of them was cut or is not the game's.
constexpr const char* kStartKeys[] = {"system/module", "archive/pic",   "archive/scenario", "archive/se",
                                      "archive/voice", "archive/music", "archive/score"};

// Says once, before the settings are read, when "config.cfg" is missing or holds none of the
// start keys: the boxes that follow (a missing module, missing pictures) do not name it.
// True when there is a settings file to rewrite at exit.
bool CheckSettingsFile() {
    const kp::PathKind kind = kp::GetPathKind(AVG_CONFIG_FILE);
    if (kind != kp::PathKind::File) {
        KestReportFileFault(std::string("settings: \"") + AVG_CONFIG_FILE + "\" " +
                            (kind == kp::PathKind::Missing ? "is missing" : "is a folder") +
                            ": no module folder and no archive folder is set, so the game looks for them in the "
                            "game folder itself; the file is not created at exit");
        return false;
    }
    const ConfigInfo config(AVG_CONFIG_FILE);
    for (const char* key : kStartKeys) {
        if (!config.ReadSetting(key).empty()) return true;
    }
    KestReportFileFault(std::string("settings: \"") + AVG_CONFIG_FILE +
                        "\" is damaged or incomplete: it names no module folder ([system] module) and no archive "
                        "folder ([archive] pic, scenario, se, voice, music, score)");
    return true;
}

// The folders of the saves the game writes (the init step names them: "save/data0000.sav",
// the slots and the quick save in "save", the "history" and "autosave" saves in "savestream").
constexpr const char* kSaveFolders[] = {"save", "savestream"};

// Removes the temporary files that writes killed before their rename left in the save folders.
// A replace removes those of its own target only, and a "history" save's name carries its
// time, so its leftovers would pile up. Run only where the instance lock is held: a write of
// another copy of the game could otherwise lose its temporary file before its rename.
void RemoveSaveLeftovers() {
    for (const char* folder : kSaveFolders) {
        const size_t removed = kp::RemoveReplaceLeftovers(folder);
        if (removed == 0) continue;
        const char* files = removed == 1 ? " temporary file" : " temporary files";
        KestSystemLog().Print("removed " + std::to_string(removed) + files + " of interrupted writes from " + folder);
    }
}

}  // namespace

int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine) {
    // 1. Another copy runs: leave without a window, a file or a word.
    if (kp::IsNamedLockHeld(AVG_INSTANCE_LOCK)) return 0;

    // 2. No minigame settings yet: the settings program writes them (started without a
    // shell from the game folder only, and waited for). Missing or refused, the game goes on
    // with the defaults.
    if (!kp::PathExists(AVG_GAME_INI)) kp::RunProgramAndWait(AVG_SETTINGS_PROGRAM);

    // 3. The lock is held until the settings are saved. A copy that took it in the meantime
    // (while the settings program ran) does not stop this one: both would have run.
    kp::NamedLock* lock = kp::AcquireNamedLock(AVG_INSTANCE_LOCK);
    if (lock != nullptr) RemoveSaveLeftovers();
    int status = 0;
    {
        // 4. The interface manager outlives everything below.
        KestInterfaceMng mng;
        {
            // 5. The start-up record.
            KestAppConfig config;
            config.windowClass = AVG_WINDOW_CLASS;
            config.title = AVG_WINDOW_TITLE;
            config.confirmClose = true;

            // 6-12. The application, its settings and its run.
            ref_ptr<KestApp> app(makeApp());
            if (app.get() != nullptr) {
                // A missing settings file is not made at exit: the game cannot know the module
                // and archive folders it named, and a file of the window's place alone would make
                // the next start fail the same way without this report.
                const bool rewrite = CheckSettingsFile();
                app->SetAppConfig(&config, nullptr);
                app->LoadSettings(AVG_CONFIG_FILE);
                KestRegisterScenarioFactory();
                app->SetCommandLine(commandLine);
                app->Run();
                if (rewrite) app->SaveSettings(AVG_CONFIG_FILE);
                // A game that ended before its title because its scripts or tables could not
                // be loaded is a failed run for whoever started it (a script, a launcher).
                if (const auto* game = dynamic_cast<const AppClass*>(app.get()); game != nullptr && game->MainResult() < 0) {
                    status = 1;
                }
            }
            // 13. The lock goes before the application and the record.
            if (lock != nullptr) kp::ReleaseNamedLock(lock);
            lock = nullptr;
            // 14. The application, then the record.
        }
        // 15. The interface manager.
    }
    return status;
}
