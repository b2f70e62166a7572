// kesttool scenario trace <game folder> [--label <label>] [--answers <n,n,...>]
//                         [--save-at <n> <out.sav>] [--load <file.sav>]
//
// Loads the game folder's modules it holds and its project as the game does (a module that is
// not the one its name stands for ends the trace at the game's fatal box; then the tables,
// script files, global node) and
// runs it from the label (default: the first big label, lowest file index, then lowest row)
// with the recording director, printing its lines as they come (UTF-8):
//
//   init / label start / page start:1 [name] [text] / command $word [param] / menu ... -> 2
//   note: $lg_DetermineRoute is the game's own word; the trace does not run it, so a route it
//     decides is not the game's (scenario play --game runs it)
//                                      (after the first row of each of the game's own words:
//                                      the trace runs none of them and goes on at the next row)
//   ended at $exit normal after 3 pages
//                                      (the run ended at that `$exit`, its word and code as the
//                                      script wrote them; "ended after <n> pages at
//                                      <file>(<row>): <why>" where the label ran out, see
//                                      EndedLine in run_end.h)
//   stopped after 10000 pages          (the page limit ended the run: status 1)
//   stopped in a loop at page start:2 after 1000 pages and menus that showed no new row; a story that counts its rounds may still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)
//                                      (the rows of a story that loops back by itself, menus
//                                      answered with their first entry included: status 1,
//                                      PageLoopWatch in run_end.h)
//   stopped at main(12): a loop of commands without a page
//                                      (a million rows without a page: the run ends, status 1)
//   stopped at main(7): the choice menu offers no entry to choose
//                                      (each entry's condition false or each one disabled: the
//                                      player ends the run there, as the game does, status 1)
//   stopped at main(4): the call stack is full (10000 frames)
//                                      ($gosub or macro calls too deep: the run ends, status 1)
//   flag local <name> <value>          (sorted by name; then the global ones)
//
// Command rows run through the player's interpreter: only the words it does not know reach the
// director and print as "command" lines. Choice menus and the debug menu of a jump table print
// as "menu" lines, answered from --answers in order, then with the first selectable item (an
// answer the menu does not offer, no entry of that id or one not shown or not selectable, ends
// the run at that menu: "menu ... -> none", then "kesttool: the choice menu in <file>(<row>)
// offers no entry <id>", status 1). Names resolve inside the game folder; the folder's config.cfg "archive/..." keys map the
// resource folders; no save data is read or written. Page text past the page bound is cut as
// the game's director cuts it, with the same report. Messages of the player go to standard
// error as message boxes do headless. Status 0 when the run ended, 1 when the project or the
// label did not load (each table or listed script that did not load named on its own line; a
// project the game's own start ends on before its title, as when no listed script loaded
// whole, ends with the game's lines, "kesttool: the game ends before its title: ..." last),
// the loop rule, the page limit, a loop of command rows without a page, ten errors without a page or a full
// call stack stopped the run ("kesttool: the run stopped ..."; such a stop inside a page's
// macro ends only the macro's run and is no stop), an answer was refused, or the run showed
// error boxes (a script error such as a `$go` to a missing label: the run goes on past it as
// the game's does; a box while the tables load counts too), and its last line is then
// "kesttool: the run showed <n> error box(es)").
//
// --save-at writes the player's save point after the n-th page into a save file (no
// thumbnail; the run goes on); --load starts the run from a save instead of a label, so that
// a save made from any script can be checked to resume where it was made. Saves carry the
// game's application name, so the game's own saves load and the game loads these. Both need
// the cipher module (the game folder's, else kesttool's own game folder's). A save that does
// not load gives status 1 and "the save did not load: <file>: <cause>": damaged, another
// application's, or not fitting the scripts (a call-stack label or line is gone), decided by
// the check the game makes before it loads.
#include "tools/kesttool/scenario_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/app.h"
#include "core/config_info.h"
#include "core/face_marks.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/data_keys.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "data/mem_stream.h"
#include "director/kest_sc_director.h"
#include "game/app_class.h"
#include "game/entry.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_scenario.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/play_wait.h"
#include "tools/kesttool/run_end.h"
#include "tools/kesttool/scenario_words.h"

namespace kesttool {

namespace {

// The settings node the game's start-up makes, without save data: the game's application
// name (which saves carry) and the resource folders of config.cfg.
ref_ptr<IKCDBNode> TraceSettings() {
    ref_ptr<IKCDBNode> settings = KestCreateCDBNode();
    settings->GetString("app/name")->Set(AVG_APP_NAME);
    const ConfigInfo config("config.cfg");
    for (const char* key : {"scenario", "pic", "se", "voice", "music", "score"}) {
        const std::string value = config.ReadSetting((std::string("archive/") + key).c_str());
        settings->GetString((std::string("folder/") + key).c_str())->Set(value.c_str());
    }
    const std::string pic = config.ReadSetting("archive/pic");
    settings->GetString("folder/parts")->Set(pic.empty() ? "" : (pic + "/parts/").c_str());
    return settings;
}

// The first big label written in the scripts: lowest file index, then lowest row; a file's
// implicit label only when no big label is written anywhere.
const KestScLabel* DefaultLabel(const KestScenario& player) {
    const KestScLabel* best = nullptr;
    auto implicit = [](const KestScLabel& l) { return l.key == KestFormatMessage("__label_%d__", l.fileIndex); };
    for (const auto& [key, label] : player.GetLabels()) {
        if (label.type != KEST_SC_LABEL_BIG) continue;
        if (best == nullptr ||
            std::make_tuple(implicit(label), label.fileIndex, label.startRow) <
                std::make_tuple(implicit(*best), best->fileIndex, best->startRow)) {
            best = &label;
        }
    }
    return best;
}

// "flag <kind> <name> <value>" for every Long of the node's "flags" group, sorted by name.
void PrintFlags(IKCDBNode* node, const char* kind) {
    IKCDBNode* flags = node != nullptr ? node->FindNode("flags") : nullptr;
    if (flags == nullptr) return;
    std::vector<std::pair<std::string, int32_t>> values;
    KestCDBDataEnum* position = flags->BeginDataEnum();
    while (IKCDBData* value = flags->NextData(position)) {
        if (value->GetType() != KEST_CDB_LONG) continue;
        values.emplace_back(KestTextForPerson(value->GetName()), static_cast<IKCDBDataLong*>(value)->Get());
    }
    flags->EndEnum(position);
    std::sort(values.begin(), values.end());
    for (const auto& [name, value] : values) {
        PrintUtf8(std::string("flag ") + kind + " " + name + " " + std::to_string(value));
    }
}

// The recording director that also writes the player's save point after one page, and cuts
// each page's text as the game's director does before it plays the page.
class SavingDirector : public KestRecordingDirector {
public:
    KEST_SC_SEQ_RESULT PlayPage() override {
        if (end.PageStops(player, "page " + PagePosition(player->GetPageNode()), 0)) return KEST_SC_SEQ_END;
        KestCutPlayedPageText(player, player->GetPageNode());
        const KEST_SC_SEQ_RESULT result = KestRecordingDirector::PlayPage();
        if (savePage > 0 && GetPageCount() == savePage) {
            // The save goes to a host path named on the command line, outside the game folder's
            // names: it is built in memory by the player and written here.
            ref_ptr<KestMemStream> bytes(new KestMemStream());
            std::vector<uint8_t> out;
            if (SUCCEEDED(player->SaveToStream(bytes.get(), nullptr))) {
                out.resize(bytes->GetSize());
                bytes->Seek(0);
                bytes->Read(out.data(), static_cast<uint32_t>(out.size()));
            }
            if (out.empty()) return result;
            saved = WriteFile(savePath, out.data(), out.size());
            if (!saved) writeError = CannotWrite(savePath);
        }
        return result;
    }

    // The next --answers id decides the menu when the menu offers it (an entry shown and
    // selectable). One it does not offer is refused as `scenario play --game` refuses it: the
    // line names the menu's row, the status is 1, and the run ends at the menu instead of
    // going on with another entry than the one asked for.
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override {
        // Past the list the first entry decides: a menu that leads back to itself would be
        // answered for ever but for the row rule.
        if (end.MenuStops(player, !answers.empty())) return KEST_SC_SEQ_END;
        // A menu that offers no entry to choose never comes here: the player ends the run there.
        if (answers.empty()) return KestRecordingDirector::RunChoiceMenu(menu);
        const int32_t id = answers.front();
        answers.pop_front();
        if (KestMenuOffers(menu, id)) {
            QueueMenuChoice(id);
            return KestRecordingDirector::RunChoiceMenu(menu);
        }
        PrintUtf8("menu" + KestTextForPerson(KestMenuItemsText(menu)) + " -> none");
        refusedAnswer = Fail(RefusedAnswer(player, id));
        return KEST_SC_SEQ_END;
    }

    // The game's own words reach this director unrun: the first of each in a run is followed by
    // a note saying so, since what they decide (a route) is not the game's past them.
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* page) override {
        const KEST_SC_SEQ_RESULT result = KestRecordingDirector::ExecCommand(page);
        const std::string word = KestNodeValueText(page, "sequence/command");
        if (noted.insert(word).second) {
            if (const std::string note = GameWordTraceNote(word); !note.empty()) PrintUtf8(note);
        }
        return result;
    }

    KestScenario* player = nullptr;
    std::set<std::string> noted;  // the command words seen so far
    std::deque<int32_t> answers;  // the --answers ids not used yet
    int refusedAnswer = 0;        // 1 once an answer was refused
    int32_t savePage = 0;
    std::string savePath;
    bool saved = false;
    std::string writeError;  // why the save file could not be written
    RunEnd end{RunEnd::kTrace};  // the row rule of a story that loops back by itself, the end lines
};

// The folder's modules, as the game's start loads them (the module folder of its config.cfg,
// else module/): each one the folder holds is loaded and must give what the game asks of it, or
// the trace ends at the game's fatal box with the module named in the log, as the game does.
// One the folder lacks is not needed: the trace draws nothing, archives aside (whose cipher the
// folder's own module gives), and the other runs take the modules built beside kesttool.
void LoadFolderModules() {
    std::string moduleFolder = ConfigInfo("config.cfg").ReadSetting(KEST_KEY_MODULE);
    if (moduleFolder.empty()) moduleFolder = KestAppConfig().moduleFolder;
    KestAddPathSeparator(moduleFolder);
    for (const bool secure : {false, true}) {
        std::string host;
        const bool named = kp::MapPath(moduleFolder + (secure ? kKestSecureModule : kKestLoaderModule), host);
        std::error_code ec;
        // A name the platform refuses (a folder outside the game folder) ends as the game's does.
        if (named && !std::filesystem::exists(host, ec)) continue;
        KestLoadRequiredModule(moduleFolder, secure, AppClass::GameModuleClasses(secure));
    }
}

}  // namespace

int32_t RunPageLimit() {
    return static_cast<int32_t>(EnvBound("KEST_TOOL_PAGE_LIMIT", static_cast<uint32_t>(kRunPageLimit), static_cast<uint32_t>(kRunPageLimit)));
}

namespace {

// Why the entered folder's config.cfg gives the game none of its start keys (the line the game's
// start names it with), else empty.
std::string g_settingsFault;

}  // namespace

const std::string& SettingsFault() { return g_settingsFault; }

int EnterScenarioFolder(const std::string& folderArg, std::string& hostFolder, bool needsSettings) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(folderArg, ec);
    if (ec || !fs::is_directory(folder, ec)) return Fail("not a folder: " + folderArg);
    hostFolder = folder.string();
    kp::SetGameDir(hostFolder);
    // Nothing is written into the folder until the command runs on it (error_boxes.h).
    HoldFolderLogs();
    // Settings that give the game none of its start keys end the game's start at its first line
    // (then its modules' box): that line, before anything else of the folder is read. The
    // scenario runs and the check play such a folder on their own defaults (a project being
    // written, a test's folder) and name it first (SettingsFault).
    const AvgSettingsFileCheck settings = AvgCheckSettingsFile();
    g_settingsFault = settings.givesKeys || settings.faults.empty() ? std::string() : KestTextForPerson(settings.faults.front());
    if (needsSettings && !g_settingsFault.empty()) return Fail(g_settingsFault);
    if (!KestLoadDataKeysFromConfig()) return Fail("config.cfg holds a malformed archive/ or seal/ key");
    return 0;
}

int ReadScenarioLabel(const std::string& arg, std::string& label) {
    bool ok = false;
    label = HostToCp932(arg, ok);
    return ok ? 0 : Misuse("the label has characters without a code page 932 form");
}

int ReadMenuAnswers(const std::string& arg, std::vector<int32_t>& answers) {
    size_t start = 0;
    while (start <= arg.size()) {
        const size_t comma = std::min(arg.find(',', start), arg.size());
        uint32_t id = 0;
        if (!ParseU32(arg.substr(start, comma - start), id) || id > 0x7FFFFFFFu) {
            return Misuse("--answers takes menu item ids separated by commas");
        }
        answers.push_back(static_cast<int32_t>(id));
        start = comma + 1;
    }
    return 0;
}

size_t PrintLoadFaults(const KestScenario* player) {
    if (player == nullptr) return 0;
    const std::vector<std::string> faults = player->GetLoadFaults();
    for (const std::string& fault : faults) Fail(KestTextForPerson(fault));
    return faults.size();
}

int LoadScenarioProject(KestScenario* player) {
    ref_ptr<IKCDBNode> settings = TraceSettings();
    // The tables and the project's scripts load as at the game's start, which then decides
    // whether there is a game to play. Settings that gave no start key are named first when it
    // does not load, as the game names them first.
    const int32_t initialized = player->Initialize(settings.get(), true);
    if (!g_settingsFault.empty() && (AppClass::StartEnds(player, initialized) < 0 || !player->GetLoadFaults().empty())) {
        Fail(g_settingsFault);
    }
    if (const int status = RefuseWhatTheGameEnds(player, initialized)) return status;
    // A table or a listed script that did not load would leave a run that silently starts or
    // goes on elsewhere: each is named, and the project is refused.
    const size_t faults = PrintLoadFaults(player);
    if (faults != 0) return Fail("the project did not load whole");
    // The project is the game's: the run on the folder begins, and its log with it.
    KeepFolderLogs();
    return 0;
}

int StartScenarioPlayer(KestScenario* player, std::string label, bool labelGiven) {
    if (const int status = LoadScenarioProject(player)) return status;
    if (!labelGiven) {
        const KestScLabel* first = DefaultLabel(*player);
        if (first == nullptr) return Fail("the project has no label to start from");
        label = first->key;
    }
    if (FAILED(player->Restart(label.c_str()))) return Fail("the label did not load: " + KestTextForPerson(label));
    return 0;
}

int RunScenarioTrace(const Args& args) {
    if (args.size() < 2) return UsageError("scenario");
    std::string label;
    bool labelGiven = false;
    std::vector<int32_t> answers;
    int32_t savePage = 0;
    std::string savePath;
    std::string loadPath;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--label" && i + 1 < args.size()) {
            if (const int status = ReadScenarioLabel(args[++i], label)) return status;
            labelGiven = true;
        } else if (args[i] == "--answers" && i + 1 < args.size()) {
            if (const int status = ReadMenuAnswers(args[++i], answers)) return status;
        } else if (args[i] == "--save-at" && i + 2 < args.size()) {
            uint32_t n = 0;
            if (!ParseU32(args[++i], n) || n == 0 || n > 0x7FFFFFFFu) return Misuse("--save-at takes a page number from 1");
            savePage = static_cast<int32_t>(n);
            savePath = args[++i];
        } else if (args[i] == "--load" && i + 1 < args.size()) {
            loadPath = args[++i];
        } else {
            return UsageError("scenario");
        }
    }
    if (labelGiven && !loadPath.empty()) return Misuse("--label and --load exclude each other");
    std::vector<uint8_t> loadBytes;
    // A save's bound, checked by the file's size before a byte of it is read.
    if (!loadPath.empty() && !ReadFile(loadPath, loadBytes, {KEST_SAVE_MAX_FILE, kKestSaveBoundName})) {
        return Fail(CannotRead(loadPath));
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // Saves need a cipher module even for a folder that has none of its own.
    if ((savePage > 0 || !loadPath.empty()) &&
        !fs::is_regular_file(fs::weakly_canonical(args[1], ec) / "module" / "secure.dll", ec)) {
        std::string error;
        if (!PrepareDataKeys(error, true)) return Fail(error);
    }
    std::string folder;
    if (const int status = EnterScenarioFolder(args[1], folder, false)) return status;
    LoadFolderModules();

    // Frames of the scenario call the current application's Step; this one only counts them.
    ref_ptr<KestAppBase> app(new KestAppBase());
    KestRegisterCurrentApp(app.get());
    KestRegisterScenarioFactory();
    ref_ptr<IKScPlayer> made;
    if (FAILED(KestCreateInstance(CLSID_KestScenario, made)) || made.get() == nullptr) {
        return Fail("the scenario player cannot be created");
    }
    auto* player = static_cast<KestScenario*>(made.get());
    // A box shown while the tables load (a cut title) is the run's fault as much as one of the
    // run itself: counted from before the load.
    const size_t boxesBefore = ErrorBoxCount();
    int status = 0;
    if (loadPath.empty()) {
        status = StartScenarioPlayer(player, label, labelGiven);
    } else {
        ref_ptr<KestMemStream> save(new KestMemStream());
        if (!loadBytes.empty()) save->Write(loadBytes.data(), static_cast<uint32_t>(loadBytes.size()));
        save->Seek(0);
        status = LoadScenarioProject(player);
        std::string cause;
        if (status == 0 && (FAILED(player->CheckSaveLoads(save.get(), &cause)) || FAILED(player->LoadFromStream(save.get())))) {
            if (cause.empty()) cause = "the play could not be restored from it";
            status = Fail("the save did not load: " + loadPath + ": " + KestTextForPerson(cause));
        }
    }
    if (status == 0) {
        ref_ptr<SavingDirector> director(new SavingDirector());
        director->player = player;
        director->savePage = savePage;
        director->savePath = savePath;
        director->SetKeepLines(false);
        director->SetLineSink(PrintUtf8);
        player->SetSpinLimits(KestScenario::kSpinRowsPerFrame, KestScenario::kSpinReportRows, true);
        director->SetPageLimit(director->end.PageLimit());
        director->answers.assign(answers.begin(), answers.end());
        try {
            player->Run(director.get());
        } catch (KestAppQuitException&) {
            // nothing asks to quit; a quit ends the run like its end
        }
        // The page bound ends a run that may have gone on for ever (a story that loops back): a
        // stop like the others. A run that no bound stopped and no refused answer ended says
        // how its story ended.
        if (director->GetPageCount() > director->end.PageLimit()) director->end.PageBoundMet();
        director->end.PrintEnd(player, static_cast<uint32_t>(director->GetPageCount()), director->refusedAnswer != 0);
        PrintFlags(player->GetLocalNode(), "local");
        PrintFlags(player->GetGlobalNode(), "global");
        if (!director->writeError.empty()) {
            status = Fail(director->writeError);
        } else if (savePage > 0 && !director->saved) {
            status = Fail("no save was written at page " + std::to_string(savePage));
        }
        if (director->refusedAnswer != 0) status = director->refusedAnswer;
        if (const int stopped = director->end.FailEnd()) status = stopped;
    }
    // The run went on after its error boxes as the game's would; they are its fault, as are
    // those of a load that refused the run.
    status = StatusAfterErrorBoxes(status, boxesBefore);
    player->Terminate();
    made.release();
    KestRegisterCurrentApp(nullptr);
    return status;
}

}  // namespace kesttool
