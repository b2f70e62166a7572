// kesttool scenario play <game folder> <out-folder> [--label <label>] [--script <input script>]
//                        [--frames-every <n>] [--check] [--answers <id,id,...>] [--auto]
//                        [--events] [--game]
//
// Plays the game folder's project as the game will, on the headless backend whatever
// KEST_PLATFORM says: an application started as the game's is (window, display with its scene
// fader, root job, input, mouse, the default font sets, the sound device; the folder needs its
// module/ as the game does) whose Main sets the player up as `scenario trace` does (the same
// settings node, no save data, the same default label), mounts the add-ons that "config.cfg"
// names ("archive/add") as the game's start-up does, and runs it with a PlayDirector (Start,
// Run, Stop). Input comes from the script alone (the platform's grammar, times in
// engine milliseconds since the start; KEST_SCRIPT is not read). Prints one UTF-8 line per page
//
//   page <n> <label>:<lineno> <ms> ms -> <result> [<name>] [<text>] music <no> <sub-volume> voice on|off wait <ms>
//
// (<name>, <text>: as the page shows them, the text marks applied, see ShownText in
// play_wait.h)
// (<n>: pages are numbered in the order they show: a macro called from a page's effect cell
// plays its pages before the calling page's planes and text come up, so they come before it in
// number and in the output (tools/kesttool/shown_pages.h); <ms>: how long the page played, the
// pages played inside it left out; <result>: what the page answered, 1 go on, 2 end; the sound
// part as the page stood when its frame was captured, see tools/common/page_sound_line.h; a
// page that showed its text when a close or the idle end ended the run gets its line too, with
// the result "none") and writes into the out-folder page-0001.png, ...: the page as the reader
// sees it once its text stands whole (its wait mark shows), no scene fade runs and its stands
// have ended their slides and walks; a page left before then (a walk longer than the page, auto
// play or skipping first) as it was left: the last frame that showed its text, else its last
// frame (one rule for both forms, tools/kesttool/page_picture.h), menu-0001.png, ... for each
// choice menu once it stands open whole, before it is answered (tools/kesttool/menu_frames.h);
// with --frames-every N (from 1) also every N-th presented frame as frame-000030.png, ....
// With --check every page the run reaches goes to the director's CheckPage before it plays,
// and each line it reports is printed as "check <line>" (with the player's position prefix).
// Choice menus show a PlainMenuWindow; with --answers each menu decides the next id one frame
// after "open", and once the list is used up the entries wait for input. An id the menu does
// not offer (not shown, or shown disabled) is told as --game tells it ("kesttool: the choice
// menu in <file>(<row>) offers no entry <id>"), makes the status 1 and leaves the menu to the
// input.
// With --auto the run starts with auto play enabled and on ("avg/auto_play/enable" and
// "avg/auto_play/state" 1). With --events it writes the out-folder's events.txt, one line per
// event in the tools' event grammar "<ms> <keyword> <args...>" (virtual ms):
//
//   <ms> post <name>                    a request was posted (hot key, script)
//   <ms> request <name> <result>        a system request's handler answered
//   <ms> effect <entry> <command> start|update|restart|end
//                                       a page's continual effect entry against the running ones
//   <ms> duck <phase>                   the music ducking's phase changed (0 idle, 1 low,
//                                       2 lowering, 3 restoring)
//   <ms> menu [<id>:<show>:<text>] ... -> <id>|none
//                                       a choice menu, stamped when it opened
//
// in time order (the director's part in tools/kesttool/play_events.h).
// The run ends with one of
//
//   ended at $exit [<code>] after <n> pages
//                                         the scenario ended at that `$exit` (word and code
//                                         as the script wrote them)
//   ended after <n> pages at <file>(<row>): <why>
//                                         the story's label ran out at that row (its %line%
//                                         cell empty, the next label, the file's last row:
//                                         EndedLine in run_end.h)
//   ended after <n> pages                 the scenario ended otherwise
//   stopped in a loop at <ms> ms: page <n> <label>:<lineno> repeats page <m>
//                                         a page row came again with the same state and no
//                                         input between (a story that loops back on --auto;
//                                         PageLoopWatch in run_end.h); the page is not
//                                         played; status 1
//   stopped in a loop at <ms> ms: page <n> <label>:<lineno> after 1000 pages and menus that showed no new row; a story that counts its rounds may still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)
//   stopped in a loop at <ms> ms: the choice menu in <file>(<row>) after 1000 pages ...
//                                         a loop whose state changes every round: the page
//                                         or menu is not shown; status 1 (KEST_TOOL_LOOP_LIMIT
//                                         lowers or raises the bound, see run_end.h)
//   stopped after 10000 pages             the page bound ended the run (a story that goes on
//                                         without repeating itself); status 1
//                                         (KEST_TOOL_PAGE_LIMIT may lower the bound, see
//                                         scenario_trace.h)
//   stopped at <file>(<row>): <bound>     the player's own bound stopped the play (a loop of
//                                         rows without a page, ten errors without a page, a
//                                         full call stack); status 1
//   closed at <ms> ms                     the script's close
//   stopped waiting at <screen> in <file>(<row>)
//                                         no script line left (or the script held by a wait
//                                         that has not come) and for 60 virtual seconds
//                                         neither a page ended nor a script line ran (the
//                                         screen and row as tools/kesttool/play_wait.h says)
//
// and status 0 for the story's end and for the end of a run its input script drove; on --auto
// every end but the story's is a stop: "stopped waiting ..." and a close that no input script
// gave end with "kesttool: the run stopped waiting at <screen> in <file>(<row>)" or "kesttool:
// the run stopped: closed at <ms> ms before the story's end" and status 1. Status 1 also when the project or the label does not load (a project the game's own
// start ends on before its title ends with the game's lines, as `scenario trace` says), the application cannot
// start, a picture or events.txt cannot be written ("kesttool: cannot write <path>", the run
// goes on), the loop rule, the page bound, a loop of rows without a page, ten errors without a page or a
// full call stack stopped the play ("kesttool: the run stopped ...", e.g. "the run stopped at
// <file>(<row>): the call stack is full (10000 frames)"; such a stop inside a page's macro
// ends only the macro's run and is no stop of the play) or the run showed error boxes (script errors, after which the
// run goes on as the game's does: "kesttool: the run showed <n> error box(es)" last). Message
// boxes go to standard error as headless boxes do.
// A run needs --script or --auto (without either it would only wait at its first page): else
// it ends at once with a line saying so and status 2, a usage mistake.
// With --game the run uses the game's own set-up and director instead (scenario_play_game.cpp):
// --auto
// and --answers give it the input of the name query and the choice menus; its events.txt then
// holds the history mode's lines among the others that file lists:
//
//   <ms> history open <count> at <index>   the mode opened on that entry (-1: none)
//   <ms> history show <index> line <n>     an entry was shown (its script line)
//   <ms> history voice <name>              a voice piece of the shown entry started
//   <ms> history close                     the mode closed
#include "tools/kesttool/scenario_play.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/config_info.h"
#include "core/face_marks.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "game/addon_mount.h"
#include "game/app_class.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "render/fade_wait.h"
#include "render/kest_scene_fader.h"
#include "scenario/sc_scenario.h"
#include "tools/common/page_sound_line.h"
#include "tools/common/play_director.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/event_log.h"
#include "tools/kesttool/menu_frames.h"
#include "tools/kesttool/page_picture.h"
#include "tools/kesttool/play_events.h"
#include "tools/kesttool/play_wait.h"
#include "tools/kesttool/run_end.h"
#include "tools/kesttool/scenario_play_game.h"
#include "tools/kesttool/scenario_trace.h"
#include "tools/kesttool/shown_pages.h"

namespace kesttool {

namespace {

struct PlayOptions {
    std::string out;  // host path of the out-folder
    std::string label;
    bool labelGiven = false;
    uint32_t framesEvery = 0;
    bool check = false;
    bool autoPlay = false;
    bool scripted = false;  // an input script drives the run
    bool events = false;
    std::vector<int32_t> answers;
};

class PlayApp;

// The PlayDirector whose pages the run watches; its events go to the run's events.txt.
class WatchedDirector : public EventDirector<PlayDirector> {
public:
    explicit WatchedDirector(PlayApp* app);
    KEST_SC_SEQ_RESULT PlayPage() override;
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override;
    KEST_SC_SEQ_RESULT PlayDirectorPage() { return PlayDirector::PlayPage(); }

private:
    PlayApp* app_;  // not owned: the application outlives the run
};

class PlayApp : public KestApp {
public:
    explicit PlayApp(const PlayOptions& options) : options_(options) {}

    void Main() override;
    // One frame, then the captures it owes and the wait limit.
    HRESULT Step() override;
    // A quit that the run did not ask for is the script's close.
    HRESULT RequestQuit(int32_t code) override;

    KEST_SC_SEQ_RESULT PlayPage(WatchedDirector& director);
    // A choice menu is about to open: false when the row rule ends the run there instead.
    bool MenuOpens();
    int Status() const { return status_; }
    // One line of events.txt (with --events), at the virtual time.
    void Event(const std::string& line);
    EventLog& Events() { return events_; }
    MenuFrames& Menus() { return menus_; }
    RunEnd& End() { return end_; }

protected:
    // The game's modules are asked what the game asks of them: a module that is another one
    // ends the start at the game's fatal box, not at pictures that then do not load.
    std::vector<KestModuleNeed> RequiredModuleClasses(bool secure) const override {
        return AppClass::GameModuleClasses(secure);
    }

private:
    static uint32_t Now() { return kp::headless::Now(); }
    void AfterFrame(bool due, uint32_t presentsBefore);
    // The plain window's wait mark: its text stands whole.
    bool MarkShown();
    // The run ends inside the playing page: one that showed its text has its picture and line.
    void PageLeftByTheEnd(const std::string& position, const std::string& name, const std::string& text);
    void PictureLeftPage();
    void Capture(const std::string& file);
    void CheckPage(IKCDBNode* page);
    void EndRun();
    // The events seen between frames: a newly posted request, a change of the ducking phase.
    void WatchEvents();

    const PlayOptions& options_;
    ref_ptr<IKScPlayer> player_;
    ref_ptr<WatchedDirector> director_;
    int status_ = 0;
    ShownPages pages_;  // the pages in the order they show (a macro's page plays inside another)
    RunEnd end_{RunEnd::kPlay};  // the loop rules and the page bound, the end lines
    uint32_t menusOpened_ = 0;
    bool pageRunning_ = false;
    PagePicture picture_;  // the playing page's picture (tools/kesttool/page_picture.h)
    uint32_t lastActivity_ = 0;
    AvgRunActivity activity_;
    std::string soundLine_;  // the running page's sound line at its capture
    EventLog events_;
    std::string pending_;    // the request pending at the last look
    int32_t duckPhase_ = 0;
    MenuFrames menus_;
};

WatchedDirector::WatchedDirector(PlayApp* app) : app_(app) {
    SetEventSink([app](const std::string& line) { app->Event(line); });
}

KEST_SC_SEQ_RESULT WatchedDirector::PlayPage() { return app_->PlayPage(*this); }

KEST_SC_SEQ_RESULT WatchedDirector::RunChoiceMenu(IKCDBNode* menu) {
    if (!app_->MenuOpens()) return KEST_SC_SEQ_END;
    app_->Menus().Opened();
    app_->End().MenuOpened();
    return LogChoiceMenu(app_->Events(), menu, [&] { return EventDirector<PlayDirector>::RunChoiceMenu(menu); });
}

void PlayApp::Main() {
    KestRegisterScenarioFactory();
    if (FAILED(KestCreateInstance(CLSID_KestScenario, player_)) || player_.get() == nullptr) {
        status_ = Fail("the scenario player cannot be created");
        return;
    }
    auto* player = static_cast<KestScenario*>(player_.get());
    try {
        status_ = StartScenarioPlayer(player, options_.label, options_.labelGiven);
        if (status_ != 0) {
            player->Terminate();
            return;
        }
        // The add-ons join the player's folders as at the game's start-up.
        AvgMountAddOns(ConfigInfo("config.cfg").ReadSetting("archive/add"));
        director_ = ref_ptr<WatchedDirector>(new WatchedDirector(this));
        // An id a menu does not offer is refused as --game and the trace refuse it; the menu
        // then waits for input.
        director_->SetMenuAnswers(options_.answers, [this](int32_t id) { status_ = Fail(RefusedAnswer(player_.get(), id)); });
        if (options_.events) {
            const std::string path = (std::filesystem::path(options_.out) / "events.txt").string();
            if (!events_.Open(path)) status_ = 1;  // the error line is printed
        }
        if (options_.autoPlay) end_.SetAuto(options_.scripted);
        lastActivity_ = Now();
        activity_.Sample();
        director_->Start();
        player->Run(director_.get());
    } catch (KestAppQuitException&) {
        if (const int status = end_.PrintQuit()) status_ = status;
        EndRun();
        throw;
    }
    end_.PrintEnd(player, pages_.Count());
    if (const int status = end_.FailEnd()) status_ = status;
    EndRun();
}

void PlayApp::EndRun() {
    if (WatchedDirector* director = director_.get()) director->Stop();
    static_cast<KestScenario*>(player_.get())->Terminate();
    if (!events_.Close()) status_ = 1;  // the error line is printed
}

void PlayApp::Event(const std::string& line) {
    events_.Add(Now(), line);
}

void PlayApp::WatchEvents() {
    if (!events_.IsOpen() || player_.get() == nullptr) return;
    const char* pending = player_->GetPendingRequest();
    const std::string now = pending != nullptr ? pending : "";
    if (!now.empty() && now != pending_) Event("post " + KestTextForPerson(now));
    pending_ = now;
    const int32_t phase = director_.get() != nullptr ? director_->DuckPhase() : 0;
    if (phase != duckPhase_) Event("duck " + std::to_string(phase));
    duckPhase_ = phase;
}

bool PlayApp::MarkShown() {
    KestScTextWindow* window = director_.get() != nullptr ? director_->GetTextWindow() : nullptr;
    return window != nullptr && window->IsWaitCursor();
}

HRESULT PlayApp::Step() {
    const bool due = pageRunning_ && picture_.Due(MarkShown(), director_.get());
    const uint32_t before = kp::headless::PresentCount();
    WatchEvents();
    const std::string menuFrame = menus_.Due(director_.get() != nullptr ? director_->GetMenuWindow() : nullptr);
    if (!menuFrame.empty()) Capture(menuFrame);
    HRESULT result = 0;
    try {
        result = KestApp::Step();
    } catch (KestAppQuitException&) {
        AfterFrame(due, before);
        throw;
    }
    AfterFrame(due, before);
    return result;
}

HRESULT PlayApp::RequestQuit(int32_t code) {
    end_.QuitAsked();
    return KestApp::RequestQuit(code);
}

void PlayApp::AfterFrame(bool due, uint32_t presentsBefore) {
    WatchEvents();
    const uint32_t presents = kp::headless::PresentCount();
    if (options_.framesEvery > 0) {
        for (uint32_t n = presentsBefore + 1; n <= presents; ++n) {
            if (n % options_.framesEvery == 0) Capture(NumberedPng("frame-", n, 6));
        }
    }
    if (due) {
        Capture(NumberedPng("page-", pages_.Number(), 4));
        soundLine_ = KestPageSoundLine(director_.get(), player_->GetPageNode());
        picture_.Taken();
    } else if (pageRunning_ && !picture_.IsTaken() && presents != presentsBefore && MarkShown()) {
        picture_.Keep();
    }
    if (end_.IdleStops(lastActivity_, activity_, player_.get(), director_.get())) KestApp::RequestQuit(0);
}

void PlayApp::Capture(const std::string& file) {
    const std::string path = (std::filesystem::path(options_.out) / file).string();
    if (!kp::CaptureFrame(nullptr, path)) status_ = Fail(CannotWrite(path));
}

// The page through CheckPage with the player's reports caught in a memory stream; the player
// reports to the error box again afterwards, as it did before.
void PlayApp::CheckPage(IKCDBNode* page) {
    auto* player = static_cast<KestScenario*>(player_.get());
    ref_ptr<KestMemStream> log(new KestMemStream());
    player->SetLogStream(log.get(), false);
    director_->CheckPage(player, page, 0);
    player->SetLogStream(nullptr, true);
    std::string text(log->GetSize(), '\0');
    log->Seek(0);
    if (!text.empty()) log->Read(text.data(), static_cast<uint32_t>(text.size()));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        PrintUtf8("check " + KestTextForPerson(text.substr(start, end - start)));
        start = end + 2;
    }
}

KEST_SC_SEQ_RESULT PlayApp::PlayPage(WatchedDirector& director) {
    IKCDBNode* page = player_->GetPageNode();
    const std::string position = PagePosition(page);
    // A page that a loop rule or the page bound stops is not played: the run ends.
    auto* scenario = static_cast<KestScenario*>(player_.get());
    if (end_.PageStops(scenario, "page " + std::to_string(pages_.Count() + 1) + " " + position, pages_.NextBegun())) {
        return KEST_SC_SEQ_END;
    }
    const std::string name = ShownText(KestNodeValueText(page, "text/name"), player_.get());
    const std::string text = ShownText(KestNodeValueText(page, "text/text"), player_.get());
    // The run resets the play states when it starts: auto play goes on with its first page.
    if (options_.autoPlay && pages_.NextBegun() == 1) {
        IKCDBNode* settings = player_->GetSettingsNode();
        settings->GetLong("avg/auto_play/enable")->Set(1);
        settings->GetLong("avg/auto_play/state")->Set(1);
    }
    if (options_.check) CheckPage(page);
    pages_.Begin(Now());
    // A page played inside this one (a macro's) numbers, pictures and sounds its own; this
    // page's state comes back when it returns.
    const bool outerRunning = pageRunning_;
    PagePicture outerPicture;
    std::swap(outerPicture, picture_);
    const std::string outerSound = soundLine_;
    const auto restore = [&] {
        pageRunning_ = outerRunning;
        std::swap(outerPicture, picture_);
        soundLine_ = outerSound;
    };
    pageRunning_ = true;
    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_CONTINUE;
    try {
        result = director.PlayDirectorPage();
    } catch (KestAppQuitException&) {
        PageLeftByTheEnd(position, name, text);
        restore();
        throw;
    }
    PictureLeftPage();
    const std::string sound = soundLine_;
    const ShownPages::Ended ended = pages_.End(Now());
    end_.PageShown(ended.begun, ended.number);
    restore();
    lastActivity_ = Now();
    PrintUtf8(PageLine(ended.number, position, ended.ms, std::to_string(static_cast<int32_t>(result)), name, text) + " " + sound);
    return result;
}

// The picture of a page left before its moment came (page_picture.h), with its sound part.
void PlayApp::PictureLeftPage() {
    if (picture_.IsTaken()) return;
    const std::string path = (std::filesystem::path(options_.out) / NumberedPng("page-", pages_.Number(), 4)).string();
    if (!picture_.WriteLeft(path)) status_ = Fail(CannotWrite(path));
    soundLine_ = KestPageSoundLine(director_.get(), player_->GetPageNode());
}

// A close or the idle end inside a page: a page that showed its text whole is a page the reader
// saw, so it has its picture (as it was left) and its line, whose result is "none" (the page
// gave no answer); one that never showed its text has neither.
void PlayApp::PageLeftByTheEnd(const std::string& position, const std::string& name, const std::string& text) {
    pageRunning_ = false;
    if (!picture_.Shown()) {
        pages_.Leave();
        return;
    }
    PictureLeftPage();
    const ShownPages::Ended ended = pages_.End(Now());
    PrintUtf8(PageLine(ended.number, position, ended.ms, "none", name, text) + " " + soundLine_);
}

bool PlayApp::MenuOpens() {
    const bool answered = ++menusOpened_ <= options_.answers.size();
    return !end_.MenuStops(static_cast<KestScenario*>(player_.get()), answered);
}

}  // namespace

int RunScenarioPlay(const Args& args) {
    if (args.size() < 3) return UsageError("scenario");
    PlayOptions options;
    bool game = false;
    std::string script;
    std::string scriptPath;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--label" && i + 1 < args.size()) {
            if (const int status = ReadScenarioLabel(args[++i], options.label)) return status;
            options.labelGiven = true;
        } else if (args[i] == "--script" && i + 1 < args.size()) {
            scriptPath = args[++i];
            if (!ReadScriptFile(scriptPath, script)) return Fail(CannotRead(scriptPath));
        } else if (args[i] == "--frames-every" && i + 1 < args.size()) {
            if (!ParseU32(args[++i], options.framesEvery) || options.framesEvery == 0)
                return Misuse("--frames-every takes a whole number from 1: " + args[i]);
        } else if (args[i] == "--check") {
            options.check = true;
        } else if (args[i] == "--auto") {
            options.autoPlay = true;
        } else if (args[i] == "--events") {
            options.events = true;
        } else if (args[i] == "--game") {
            game = true;
        } else if (args[i] == "--answers" && i + 1 < args.size()) {
            if (const int status = ReadMenuAnswers(args[++i], options.answers)) return status;
        } else {
            return UsageError("scenario");
        }
    }
    // A run without input would wait at its first page or screen and show nothing more: it
    // needs the script or auto play. A usage mistake.
    if (scriptPath.empty() && !options.autoPlay) {
        return Misuse(std::string("scenario play") + (game ? " --game" : "") + " needs an input script (--script) or --auto");
    }
    options.scripted = !scriptPath.empty();
    namespace fs = std::filesystem;
    if (const int status = MakeOutputFolder(args[2])) return status;
    std::error_code ec;
    const fs::path out = fs::absolute(args[2], ec);
    if (ec) return Fail("cannot make " + args[2] + " (" + ec.message() + ")");
    options.out = out.string();

    // The backend is chosen at the first platform call: headless, and no input but the script.
    if (!UseHeadless()) return Fail("scenario play runs on the headless platform only");
    std::string folder;
    if (const int status = EnterScenarioFolder(args[1], folder, game)) return status;
    if (!script.empty() && !kp::headless::LoadScriptText(script)) {
        kesttool::Warn("lines of " + scriptPath + " were skipped");
    }

    if (game) {
        GamePlayOptions gameOptions;
        gameOptions.out = options.out;
        gameOptions.framesEvery = options.framesEvery;
        gameOptions.events = options.events;
        gameOptions.autoPlay = options.autoPlay;
        gameOptions.scripted = options.scripted;
        gameOptions.answers = options.answers;
        if (options.labelGiven) gameOptions.label = options.label;
        return RunScenarioPlayGame(folder, gameOptions);
    }
    const size_t boxesBefore = ErrorBoxCount();
    ref_ptr<PlayApp> app(new PlayApp(options));
    return StatusAfterErrorBoxes(RunToolApp(app.get(), "kesttool scenario play"), boxesBefore);
}

}  // namespace kesttool
