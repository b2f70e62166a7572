// The program's entry (see entry.h), step by step.
#include "game/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/app_config.h"
#include "core/config_info.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "core/setting_value.h"
#include "game/app_class.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "scenario/sc_global_record.h"
#include "scenario/sc_scenario.h"

namespace {

// The keys without which the game cannot find its modules and data. A settings file that
// names none of them was cut or is not the game's.
constexpr const char* kStartKeys[] = {"system/module", "archive/pic",   "archive/scenario", "archive/se",
                                      "archive/voice", "archive/music", "archive/score"};

// The same keys by section, with what the start does without them. A file cut before a section
// (or in it) lacks its keys: an empty value names the game folder on purpose, a missing key does
// not.
struct StartSection {
    const char* section;
    std::vector<const char*> keys;
    const char* without;
};
const std::vector<StartSection>& StartSections() {
    static const std::vector<StartSection> sections = {
        {"system", {"module"}, "the modules are looked for in the game folder itself"},
        {"archive",
         {"pic", "scenario", "se", "voice", "music", "score"},
         "the game looks for those folders' files in the game folder itself"},
    };
    return sections;
}

// A fault that keeps the game from starting: said on standard error, where a player who
// started it from a console sees it before the fatal box that follows (which names only the
// step that failed), and in "log_system.txt" (where it can be written).
void ReportStartFault(const std::string& line) {
    KestTellUser(line);
    KestTrace().Print(line);
}

// Names each section the start needs that the file lacks, or the keys a present one lacks,
// before the faults they lead to (missing fonts and pictures, no script file).
void CheckStartSections(const std::string& named, std::vector<std::string>& faults) {
    for (const StartSection& s : StartSections()) {
        const std::string section = std::string("[") + s.section + "]";
        if (!kp::ProfileHasKey(s.section, "", AVG_CONFIG_FILE)) {
            faults.push_back(named + "has no " + section + " section (" + KestSettingWordList(s.keys) + "): " + s.without);
            continue;
        }
        std::vector<const char*> lacking;
        for (const char* key : s.keys) {
            if (!kp::ProfileHasKey(s.section, key, AVG_CONFIG_FILE)) lacking.push_back(key);
        }
        if (lacking.empty()) continue;
        faults.push_back(named + section + " lacks " + (lacking.size() == 1 ? "the key " : "the keys ") +
                         KestSettingWordList(lacking) + ": " + s.without);
    }
}

// The game folder (KEST_GAME_DIR, else the program's own folder) must be a folder: with nothing
// there, nothing of the game can be read, the log cannot be written and the start ends in the
// missing module's box. False (said on standard error) when it is not.
bool CheckGameFolder() {
    const std::string& folder = kp::GameDir();
    const kp::PathKind kind = kp::GetHostPathKind(folder);
    if (kind == kp::PathKind::Directory) return true;
    const char* env = std::getenv("KEST_GAME_DIR");
    const std::string named = "the game folder \"" + folder + "\"" +
                              (env != nullptr && *env != '\0' ? " (KEST_GAME_DIR)" : " (the program's own folder)");
    // The path is the host's own (UTF-8) text, and no log can be written in a folder that is not
    // there: standard error alone says it.
    KestHostErrorLine(named + (kind == kp::PathKind::Missing ? " does not exist" : " is not a folder") +
                      ": nothing of the game can be read");
    return false;
}

}  // namespace

AvgSettingsFileCheck AvgCheckSettingsFile() {
    AvgSettingsFileCheck check;
    const std::string named = std::string("settings: \"") + AVG_CONFIG_FILE + "\" ";
    const std::string why = kp::WhyNotARegularFile(AVG_CONFIG_FILE);
    if (!why.empty()) {
        check.faults.push_back(named + why +
                               ": no module folder and no archive folder is set, so the game looks for them in the game "
                               "folder itself; the file is not created at exit");
        return check;
    }
    check.regular = true;
    // The first bytes tell an empty file and a byte-order mark.
    std::string host;
    char head[3] = {};
    size_t got = 0;
    if (kp::MapPath(AVG_CONFIG_FILE, host)) {
        if (std::FILE* file = kp::OpenRegularFile(host)) {
            got = std::fread(head, 1, sizeof head, file);
            std::fclose(file);
        }
    }
    const char* noKeys =
        ": it names no module folder ([system] module) and no archive folder ([archive] pic, scenario, se, voice, "
        "music, score)";
    if (got == 0) {
        check.faults.push_back(named + "is empty" + noKeys);
        return check;
    }
    if (got == sizeof head && std::memcmp(head, "\xEF\xBB\xBF", sizeof head) == 0) {
        check.byteOrderMark = named + "starts with a UTF-8 byte-order mark: the mark is read past, the rest as code page 932";
    }
    // A file the reader refuses (past its size bound) or cuts (a zero byte) is named for that
    // cause, not for the keys that it then seems to lack.
    const std::string fault = kp::ProfileFault(AVG_CONFIG_FILE);
    if (!fault.empty()) check.faults.push_back(named + fault);
    const ConfigInfo config(AVG_CONFIG_FILE);
    for (const char* key : kStartKeys) {
        if (config.ReadSetting(key).empty()) continue;
        check.givesKeys = true;
        if (fault.empty()) CheckStartSections(named, check.faults);
        return check;
    }
    if (fault.empty()) check.faults.push_back(named + "is damaged or incomplete" + noKeys);
    return check;
}

namespace {

// Says once, before the settings are read, when "config.cfg" cannot give the game its module
// and archive folders: missing (a link to nothing too), not a regular file, empty, or holding
// none of the start keys (AvgCheckSettingsFile). The boxes that follow (a missing module,
// missing pictures) do not name it. A byte-order mark is read past and named in the log. True
// when there is a settings file to rewrite at exit.
bool CheckSettingsFile() {
    const AvgSettingsFileCheck check = AvgCheckSettingsFile();
    if (!check.byteOrderMark.empty()) KestSystemLog().Print(check.byteOrderMark);
    for (const std::string& line : check.faults) ReportStartFault(line);
    return check.regular;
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

// Says once at start when a save folder's name is taken by something that is not a folder (a
// file left there): every save in it then can be neither read nor written, and the reads that
// look through the name would otherwise call it a damaged archive or say nothing.
void CheckSaveFolders() {
    for (const char* folder : kSaveFolders) {
        if (kp::GetPathKind(folder) != kp::PathKind::File) continue;
        KestReportFileFault(std::string("save folder: \"") + folder +
                            "\" is a file, not a folder: the saves kept there can be neither read nor written");
    }
}

// Says once at start when "game.ini" (the minigame settings, which the settings program writes)
// is still missing or is no file the game can read: the minigames then run on their defaults.
void CheckGameIni() {
    const kp::PathKind kind = kp::GetPathKind(AVG_GAME_INI);
    const char* what = kind == kp::PathKind::Missing     ? "is missing (the settings program did not write it)"
                       : kind == kp::PathKind::Directory ? "is a folder"
                       : kp::IsSpecialFile(AVG_GAME_INI) ? "is not a regular file (a FIFO or a device)"
                                                         : nullptr;
    if (what == nullptr) return;
    KestReportFileFault(std::string("settings: \"") + AVG_GAME_INI + "\" " + what +
                        ": the minigame settings are not read; their defaults apply");
}

// A copy that leaves because another runs fails where nothing would show it: headless (a
// scripted check must not pass having done nothing) or with a backend that would be refused.
// A copy started for a window ends with 0, as it always has.
int SecondCopyStatus() {
    const char* platform = std::getenv("KEST_PLATFORM");
    const std::string choice = platform != nullptr ? platform : "";
    const bool display = (std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0') ||
                         (std::getenv("WAYLAND_DISPLAY") != nullptr && *std::getenv("WAYLAND_DISPLAY") != '\0');
    return choice == "sdl" || (choice.empty() && display) ? 0 : 1;
}

}  // namespace

bool AvgTakeInstanceLock(kp::NamedLock*& lock, int& status) {
    status = 0;
    bool held = false;
    lock = kp::AcquireNamedLock(AVG_INSTANCE_LOCK, &held);
    if (lock != nullptr || !held) return true;
    std::fprintf(stderr, "halvenne: another copy of the game is running (it holds the lock \"%s\"); this one leaves\n",
                 AVG_INSTANCE_LOCK);
    status = SecondCopyStatus();
    return false;
}

int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine) {
    kp::NamedLock* lock = nullptr;
    int status = 0;
    if (!AvgTakeInstanceLock(lock, status)) return status;
    return KestGameEntry(makeApp, commandLine, lock);
}

int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine, kp::NamedLock* lock) {
    // 1 and 3. The lock was taken where it was checked (AvgTakeInstanceLock), in one step: two
    // copies started together cannot both pass a check before either takes it. It is held
    // until the settings are saved, also while the settings program runs.

    // Without a game folder nothing below finds a file: that one line is said, and the start
    // goes on to the box of the module it cannot load.
    const bool gameFolder = CheckGameFolder();

    // 2. No minigame settings yet: the settings program writes them (started without a
    // shell from the game folder only, and waited for). Missing or refused, the game goes on
    // with the defaults, and says so once.
    if (gameFolder) {
        if (!kp::PathExists(AVG_GAME_INI)) kp::RunProgramAndWait(AVG_SETTINGS_PROGRAM);
        CheckGameIni();
        CheckSaveFolders();
        if (lock != nullptr) RemoveSaveLeftovers();
    }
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
                const bool rewrite = gameFolder && CheckSettingsFile();
                app->SetAppConfig(&config, nullptr);
                app->LoadSettings(AVG_CONFIG_FILE);
                KestRegisterScenarioFactory();
                app->SetCommandLine(commandLine);
                app->Run();
                if (rewrite) app->SaveSettings(AVG_CONFIG_FILE);
                // A game that ended before its title because its scripts or tables could not
                // be loaded is a failed run for whoever started it (a script, a launcher).
                // So is a headless run that its script left running.
                if (const auto* game = dynamic_cast<const AppClass*>(app.get());
                    game != nullptr && (game->MainResult() < 0 || game->ScriptRanOut())) {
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
    // The player's last write of the global data happens as it is let go of (above): a run
    // whose last write failed lost the progress of this run, and ends as a failed run.
    const KestScGlobalSaveRecord& saves = KestScGlobalSaves();
    if (saves.lastFailed) {
        const std::string line = "global save data: the last write of " + saves.file +
                                 " failed; the progress of this run is lost (" + std::to_string(saves.failures) +
                                 (saves.failures == 1 ? " failed write)" : " failed writes)");
        KestTellUser(line);
        status = 1;
    }
    return status;
}
