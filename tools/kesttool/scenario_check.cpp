// kesttool scenario check <game folder>
// kesttool scenario pack <game folder> <archive name>
//
// check sets up as `scenario play --game` does (the game's application and init step, with
// its archives and add-ons) and runs the script checker with the game's director, answering
// its closing key wait itself; pack sets the player up as `scenario play` does (headless
// application started as the game's, the project loaded through StartScenarioPlayer).
//
// check: first one "kesttool: <file>(<row>): <cause>" line on standard error for every fault
// of a table or script that did not load whole (a listed script missing, a project listing
// none, a file cut by a zero byte among them; a row so named also gives its line as an editor
// counts it); then "debug.txt" is written into the game folder as the game writes it (one
// attempt to open it); its text is printed in UTF-8 with "\r\n" as "\n", the on-screen summary
// goes to standard error. The report ends with one line on standard output:
//   <n> findings (<g> about words the game runs itself, <n - g> others)
// or, when files did not load whole (<f> faults, counted in <n>; the report is of the rest):
//   <n> findings (<g> about words the game runs itself, <o> others, <f> load faults); the project did not load whole
// A check that cannot be set up (its copy of the saves cannot be made, say) says
// "kesttool: the check did not run: <why>".
// The checker runs without the game's director, so it reports the game's own command words
// as unknown ("未定義のシーケンスコマンドかも知れません:<word>") and a word the menu block reads
// ("$menu_disable") as not allowed in it and as unknown on its own row. Each line of the
// report's script section is one finding (a row with two causes is two), and each missing file
// of its existence section; a line of those kinds, for a word the game's table or a menu block
// really takes, is counted in <g>. Status 1 when there are other findings in the script or the
// existence section (unused entries alone give 0), when a file did not load whole, or when the
// project does not load or "debug.txt" cannot be opened.
// After the count line, one "load fault: <file>(<row>): <cause>" per load fault (as on standard
// error), then one "other: <line>" per other finding, so that <n - g> counts these lines: the
// report's lines of script rows that are not about the game's own words and its missing files,
// as the report gives them with their place and word; then the findings the report does not hold
// (scenario_check_writer.h: header cells, undeclared variables, empty %line% rows that end a
// label, unknown define marks, parameters past a game word's count, what the game's own code
// needs of the tables, every error box the run showed), which the count line counts among the
// others; last the warnings, not counted and no cause for status 1: one
// "warning: <file>(<row>): <cause>" per table that reads as code page 932 and as UTF-8 alike
// (read as code page 932), one "warning: <place> <cause>" per script header cell between '%'
// signs that is near no column name (the game ignores it), and one "warning: scenario/<table>:
// <cause>" per project table that is missing (the game goes on without it, without a word).
//
// pack: builds the data archive at the archive name (a name inside the game folder: another
// is refused with status 2 before the project is loaded) and
// prints one "<member> <bytes>" line per member ("tabledata" first, then the project's
// scripts), then "<archive>: <n> members".
#include "tools/kesttool/scenario_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/face_marks.h"
#include "core/report.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "data/file_stream.h"
#include "director/kest_sc_director.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "game/screen_fade.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/scenario_check_pictures.h"
#include "tools/kesttool/scenario_check_writer.h"
#include "tools/kesttool/scenario_check_written.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

void PrintUtf8(std::FILE* out, const std::string& cp932) {
    std::string text = KestTextForPerson(cp932);
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

class DevToolApp : public KestApp {
public:
    explicit DevToolApp(std::string archive) : archive_(std::move(archive)) {}

    void Main() override {
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> created;
        if (FAILED(KestCreateInstance(CLSID_KestScenario, created)) || created.get() == nullptr) {
            status_ = Fail("the scenario player cannot be created");
            return;
        }
        player_ = ref_ptr<KestScenario>(static_cast<KestScenario*>(created.get()));
        status_ = StartScenarioPlayer(player_.get(), std::string(), false);
        if (status_ == 0) status_ = Pack();
        player_->Terminate();
    }

    int Status() const { return status_; }

protected:
    // The game's modules are asked what the game asks of them: a module that is another one
    // ends the start at the game's fatal box, not at pictures that then do not load.
    std::vector<KestModuleNeed> RequiredModuleClasses(bool secure) const override {
        return AppClass::GameModuleClasses(secure);
    }

private:
    int Pack() {
        if (FAILED(player_->BuildDataArchive(archive_.c_str()))) return Fail("the archive was not built: " + NotBuiltWhy());
        ref_ptr<KestFileStream> file(new KestFileStream());
        ref_ptr<KestArchive2> archive(new KestArchive2());
        if (!file->Open(archive_.c_str(), "rb") || FAILED(archive->Open(file.get()))) {
            return Fail("the archive cannot be read back");
        }
        std::vector<std::string> names{"tabledata"};
        IKCDBData* list = player_->GetTableNode()->GetData("project/files");
        if (list != nullptr && list->GetType() == KEST_CDB_STRINGARRAY) {
            auto* entries = static_cast<IKCDBDataStringArray*>(list);
            for (int32_t i = 0; i < entries->GetCount(); ++i) names.emplace_back(entries->GetAt(i));
        }
        for (const std::string& name : names) {
            IKStream* raw = nullptr;
            if (FAILED(archive->OpenFile(name.c_str(), &raw)) || raw == nullptr) {
                return Fail("the archive lacks the member " + KestTextForPerson(name));
            }
            ref_ptr<IKStream> member;
            member.attach(raw);
            std::printf("%s %u\n", KestTextForPerson(name).c_str(), member->GetSize());
        }
        std::printf("%s: %zu members\n", KestTextForPerson(archive_).c_str(), names.size());
        return 0;
    }

    // Why BuildDataArchive failed, as far as the tool can see it (the player logs the rest).
    std::string NotBuiltWhy() const {
        const std::string shown = KestTextForPerson(archive_);
        std::string host;
        if (!kp::MapPath(archive_, host)) return shown + " is not a name inside the game folder";
        const size_t slash = host.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
        if (kp::GetHostPathKind(folder) != kp::PathKind::Directory) return shown + ": its folder does not exist";
        if (kp::GetHostPathKind(host) == kp::PathKind::Directory) return shown + " is a folder";
        return shown + " (log_system.txt of the game folder names the cause)";
    }

    std::string archive_;
    ref_ptr<KestScenario> player_;
    int status_ = 0;
};

// True once the check's summary is complete: its closing key wait follows.
bool SummaryComplete(KestScenario* player) {
    const std::string& summary = player->GetCheckSummary();
    const std::string end = kp::Lit("終了\n");
    return summary.size() >= end.size() && summary.compare(summary.size() - end.size(), end.size(), end) == 0;
}

// The game's own application for the check, which answers the closing key wait as a user
// would: the wait first runs frames until no key is active, then until a key is pressed. Once
// the summary is complete, Return goes down while no key is active and up again as soon as
// the input has seen it, until the check returns. A key held down for good would keep the
// first half of the wait active for ever, and whether the key is read at once depends on how
// long the window has been active, which grows with the script's length.
class CheckGameApp : public AppClass {
public:
    // No logo: the set-up ends at once.
    void ShowLogo() override { AvgFreezeScreen(); }
    HRESULT Step() override {
        auto* player = dynamic_cast<KestScenario*>(AvgGetScPlayer());
        if (player != nullptr && SummaryComplete(player)) {
            IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
            const bool active = input != nullptr && input->AnyActivity();
            if (keyDown == active) {
                if (!keyDown) kp::headless::SetForeground(true);
                keyDown = !keyDown;
                kp::headless::InjectKey(kp::VK_RETURN, keyDown);
            }
        }
        return AppClass::Step();
    }
    bool keyDown = false;
};

// Tells the report lines about words the game runs itself: "[<position>] <message><word>"
// with the unknown-word message and a word of the game's table, or the menu block's message
// and a word the menu block reads. Such a menu word is also reported as unknown on its own row,
// after the menu's row: that finding counts apart once per time a menu block named the word, so
// the same word outside any menu (which nothing runs) stays a finding.
class GameWordLines {
public:
    GameWordLines() : gameWords_(AvgDirector::CommandWords()), menuWords_(KestScMenuBlockWords()) {}

    bool IsGameWord(const std::string& line) {
        if (line.empty() || line[0] != '[') return false;
        std::string word;
        if (WordAfter(line, kp::Lit("未定義のシーケンスコマンドかも知れません:"), word)) {
            if (Listed(gameWords_, word)) return true;
            auto credit = menuCredit_.find(word);
            if (credit == menuCredit_.end() || credit->second == 0) return false;
            --credit->second;
            return true;
        }
        if (WordAfter(line, kp::Lit("$menu_begin...$menu_end 使用できないコマンドが存在します("), word) &&
            !word.empty() && word.back() == ')') {
            word.pop_back();
            if (!Listed(menuWords_, word)) return false;
            ++menuCredit_[word];
            return true;
        }
        return false;
    }

private:
    static bool WordAfter(const std::string& line, const std::string& message, std::string& word) {
        const std::string marker = "] " + message;
        const size_t at = line.find(marker);
        if (at == std::string::npos) return false;
        word = line.substr(at + marker.size());
        return true;
    }
    static bool Listed(const std::vector<std::string>& words, const std::string& word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    }

    std::vector<std::string> gameWords_;
    std::vector<std::string> menuWords_;
    std::map<std::string, int32_t> menuCredit_;
};

// The lines of the report's script section that are about a word the game runs itself (see
// GameWordLines). Each line under a "■" row is one finding, so that the count line counts what
// the "other:" lines list: a row with three causes is three findings. `others`, when given, gets
// every other line.
int32_t CountGameWordFindings(const std::string& report, std::vector<std::string>* others = nullptr) {
    GameWordLines lines;
    const std::string rowMark = kp::Lit("■[");
    const std::string nextSection = kp::Lit("§");
    int32_t count = 0;
    bool inRow = false;
    size_t start = report.find("\r\n");  // past the section's heading
    start = start == std::string::npos ? report.size() : start + 2;
    while (start < report.size()) {
        size_t end = report.find("\r\n", start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 2;
        if (line.compare(0, nextSection.size(), nextSection) == 0) break;
        if (line.compare(0, rowMark.size(), rowMark) == 0) {
            inRow = true;
        } else if (inRow && !line.empty()) {
            // Every line is looked at in order, so that a menu's credit is counted even in a
            // row that has another finding too.
            if (lines.IsGameWord(line)) {
                ++count;
            } else if (others != nullptr) {
                others->push_back(line);
            }
        } else {
            inRow = false;  // the blank lines that end the section
        }
    }
    return count;
}

// The check as the game runs it (its set-up, its archives and add-ons, its director), so that
// "debug.txt" comes out as the game writes it.
int RunGameCheck(const std::string& folder) {
    const size_t boxesBefore = kp::headless::MessageBoxes().size();
    // Settings that give the game no start key are named first, as the game names them; the
    // check still reads a project written without them, but not a folder with no project at all.
    const bool unsettled = !SettingsFault().empty();
    if (unsettled) Fail(SettingsFault());
    KestGameSetup game(folder, [] { return new CheckGameApp(); });
    std::string error;
    if (!game.Start(error)) return Fail("the check did not run: " + error);
    if (unsettled) {
        if (const int status = RefuseWhatTheGameEnds(AvgGetScPlayer(), game.InitResult())) return status;
    }
    // The check runs on the folder (what did not load is among its findings): its log is
    // written from here on.
    KeepFolderLogs();
    auto* player = dynamic_cast<KestScenario*>(AvgGetScPlayer());
    if (game.InitResult() < 0 || player == nullptr) {
        PrintLoadFaults(player);
        return Fail("the project does not load in " + folder);
    }
    // What did not load comes first: the report that follows is of the rest only.
    const size_t faults = PrintLoadFaults(player);
    auto* app = static_cast<CheckGameApp*>(game.App());
    player->SetReportOpenAttempts(1);
    HRESULT result = E_FAIL;
    try {
        ref_ptr<AvgDirector> director(new AvgDirector(true));
        director->Start();
        result = player->CheckScripts(director.get());
        director->Stop();
    } catch (KestAppQuitException&) {
        return Fail("the check was interrupted");
    }
    if (app->keyDown) kp::headless::InjectKey(kp::VK_RETURN, false);
    PrintUtf8(stderr, player->GetCheckSummary());
    // The check's one failure: its report not written (the engine's line names the cause).
    if (FAILED(result)) {
        const std::string fault = KestLastFileFault();
        return Fail(fault.empty() ? "debug.txt cannot be written" : KestTextForPerson(fault));
    }
    ref_ptr<KestFileStream> report(new KestFileStream());
    if (!report->Open("debug.txt", "rb")) return Fail("debug.txt cannot be read back");
    std::string text(report->GetSize(), '\0');
    if (!text.empty()) report->Read(text.data(), static_cast<uint32_t>(text.size()));
    PrintUtf8(stdout, text);
    // One finding per line listed: the game's own words, then every "other:" line below.
    std::vector<std::string> others;
    const int32_t gameWords = CountGameWordFindings(text, &others);
    for (const std::string& line : MissingFileLines(text)) others.push_back(line);
    std::vector<std::string> warnings;
    const std::vector<std::string> writer = PictureFindings(WriterFindings(*player, boxesBefore, &warnings));
    const int32_t findings = gameWords + static_cast<int32_t>(others.size() + writer.size());
    if (faults == 0) {
        std::printf("%d findings (%d about words the game runs itself, %d others)\n", findings, gameWords,
                    findings - gameWords);
    } else {
        std::printf("%d findings (%d about words the game runs itself, %d others, %zu load faults); "
                    "the project did not load whole\n",
                    findings + static_cast<int32_t>(faults), gameWords, findings - gameWords, faults);
    }
    // The load faults first: what follows them (labels not found, the loader's box) is mostly
    // what a file that stopped loading leaves out. Then the other findings again, each with its
    // place and word, so that none has to be looked for among the game's own words; then what
    // the report itself does not hold; last the warnings, which are no findings.
    for (const std::string& line : player->GetLoadFaults()) std::printf("load fault: %s\n", KestTextForPerson(line).c_str());
    for (const std::string& line : others) {
        std::printf("other: %s\n", KestTextForPerson(ShowWritten(*player, line)).c_str());
    }
    for (const std::string& line : writer) std::printf("other: %s\n", line.c_str());
    for (const std::string& line : player->GetLoadWarnings()) std::printf("warning: %s\n", KestTextForPerson(line).c_str());
    for (const std::string& line : warnings) std::printf("warning: %s\n", line.c_str());
    for (const std::string& line : MissingTableWarnings(*player)) std::printf("warning: %s\n", line.c_str());
    FlushPrinted();
    return faults > 0 || findings > gameWords ? 1 : 0;
}

int RunDevTool(const std::string& folderArg, bool pack, const std::string& archiveArg) {
    std::string archive;
    if (pack) {
        bool ok = false;
        archive = HostToCp932(archiveArg, ok);
        if (!ok) return Misuse("the archive name has characters without a code page 932 form");
        // The archive is written as the game writes its files: by a name inside the folder.
        std::vector<std::string> segments;
        if (!kp::SplitResourcePath(archive, segments)) {
            return Misuse("the archive name must name a file inside the game folder (no leading separator, no \".\" "
                          "or \"..\" segment, no colon): " + archiveArg);
        }
    }
    // The backend is chosen at the first platform call: headless, and no input script.
    if (!UseHeadless()) return Fail("scenario check runs on the headless platform only");
    std::string folder;
    if (const int status = EnterScenarioFolder(folderArg, folder, false)) return status;

    if (!pack) return RunGameCheck(folder);
    KeepFolderLogs();
    ref_ptr<DevToolApp> app(new DevToolApp(archive));
    return RunToolApp(app.get(), "kesttool scenario pack");
}

}  // namespace

int RunScenarioCheck(const Args& args) {
    if (args.size() != 2) return UsageError("scenario");
    return RunDevTool(args[1], false, std::string());
}

int RunScenarioPack(const Args& args) {
    if (args.size() != 3) return UsageError("scenario");
    return RunDevTool(args[1], true, args[2]);
}

}  // namespace kesttool
