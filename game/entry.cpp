// The program's entry (see entry.h), step by step.
#include "game/entry.h"

#include "core/app.h"
#include "core/app_config.h"
#include "core/interface_mng.h"
#include "game/app_class.h"
#include "platform/files.h"
#include "platform/process.h"
#include "scenario/sc_scenario.h"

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
                app->SetAppConfig(&config, nullptr);
                app->LoadSettings(AVG_CONFIG_FILE);
                KestRegisterScenarioFactory();
                app->SetCommandLine(commandLine);
                app->Run();
                app->SaveSettings(AVG_CONFIG_FILE);
            }
            // 13. The lock goes before the application and the record.
            if (lock != nullptr) kp::ReleaseNamedLock(lock);
            lock = nullptr;
            // 14. The application, then the record.
        }
        // 15. The interface manager.
    }
    return 0;
}
