// kesttool scenario play <game folder> <out-folder> --game [--script <input script>] [--auto]
//                        [--answers <id,id,...>] [--frames-every <n>] [--events] [--label <label>]
//
// The same headless play run as `scenario play`, on the game's set-up (KestGameSetup: the
// game's application with its init step, fonts, system sounds and the player it publishes)
// and through the game's director AvgDirector with its text and choice menu windows, from the
// start label of a new game. The lines and frames are those of `scenario play`: one
// "page <n> <label>:<lineno> <ms> ms -> <result> [<name>] [<text>]" per page (result "none" for
// the page a close or the idle end left while it showed) and its frame page-<n>.png, by the
// plain form's rule (tools/kesttool/page_picture.h: once the text stands whole and the slides and
// walks have ended; a page left before then, as auto play ends a text longer than its reading
// time or a walk outlasts the page: the last frame that showed its text whole, else the page's
// last frame), then
// "ended at $exit [<code>] after <n> pages" (or "ended after <n> pages at <file>(<row>): <why>"
// where the story's label ran out, run_end.h), "closed
// at <ms> ms" or "stopped waiting at <screen> in <file>(<row>)" (tools/kesttool/play_wait.h:
// the screen that waited for input and the script row), or "stopped in a loop at <ms> ms: ..."
// when a page row came again with the same state and no input between, or when the last 1000
// pages and menus showed no new row (the line then says how to give a story that counts its
// rounds longer, see run_end.h), "stopped after 10000 pages" when the page bound ended the
// run (status 1 for all; on --auto also "stopped waiting ..." and a close no input script
// gave), as `scenario play` says; a stop of the play itself (a loop of rows
// without a page, ten errors without a page, a full call stack) says "stopped at <file>(<row>):
// <bound>" and ends with "kesttool: the run stopped at ..." and status 1. A name query the run answers
// itself (--auto) counts toward the player's loop bound as a hundredth of it
// (kAutoScreenRounds), so that a loop through it without a page ends in a hundred rounds.
// Without an input script the run needs --auto (the caller refuses it otherwise).
// --auto turns auto play on with the first page and keeps the name at the name query (its first
// button, once it has opened); --answers decides the coming choice menus in order, one id each,
// by pressing that entry once the menu has opened. An id the menu does not offer (not shown, or
// shown disabled) is told ("kesttool: the choice menu in <file>(<row>) offers no entry <id>"),
// makes the status 1 and leaves the menu to the input; past the list the menus wait for input.
// A picture or events.txt that cannot be written is told ("kesttool: cannot write <path>") and
// makes the status 1; the run goes on. Error boxes shown by the run (script errors: the run goes
// on as the game's does) end it with "kesttool: the run showed <n> error box(es)" and status 1.
// A project the game's start ends on before its title (AppClass::StartEnds: the tables did not
// load, or no listed script loaded whole) is not played: the game's lines, each as "kesttool:
// <line>" (the load faults, then "the game ends before its title: ..."), and status 1, the
// game's own status then. A table or script file that did not load whole in a project the
// game starts is named before the run ("kesttool: <file>(<row>): <cause>", as trace and play
// name it); the run goes on and the status is 1.
// The session's toolbar runs with it. --label starts at that label instead of the new game's.
// A save loaded inside the play (a quick load answered yes, a load from the load screen) plays
// on from its page as the game's session does: the line "loaded a save at <ms> ms", then the
// pages from the loaded one, numbered on, the input script going on; a save that then does not
// load stops the run ("stopped at <ms> ms: the save loaded could not be read", status 1). A
// return to the title answered yes ends the run with "returned to the title at <ms> ms after
// <n> pages" and status 0, as a close by the script does (run_end.h).
// With --events, out/events.txt holds, in time order, "<ms> post <name>" for each newly posted
// request, one "<ms> menu [<id>:<show>:<text>] ... -> <id>|none" per choice menu (stamped when it
// opened), the game interface's lines (game/ui_events.h: popup menus, messages, questions, the
// toolbar, the history mode, the name entry), the minigame's lines (minigame/events.h) and one
// line per game command row, in the tools' event grammar (virtual ms, the time the row started;
// parameters in brackets, the handler's result after the arrow):
//
//   <ms> command <word> [<param>] ... -> <result>
//   <ms> route <n>                       after "$lg_DetermineRoute": the route decided
//   <ms> gosub <label> <return>          after "$on_route_gosub": the route's sub-sequence,
//   <ms> go <label>                      the jump to the return label,
//   <ms> none                            or nothing (no return label)
//
// A row or menu stamped with its start comes before the lines of what ran while it ran.
#include "tools/kesttool/scenario_play_game.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "data/cdb.h"
#include "game/avg_director.h"
#include "game/menu_window.h"
#include "game/screen_fade.h"
#include "game/system_requests.h"
#include "game/text_window.h"
#include "game/toolbar.h"
#include "game/ui_events.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/guids.h"
#include "minigame/events.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "render/fade_wait.h"
#include "render/kest_scene_fader.h"
#include "scenario/sc_scenario.h"
#include "screens/name_query.h"
#include "tools/common/game_setup.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/event_log.h"
#include "tools/kesttool/menu_frames.h"
#include "tools/kesttool/page_picture.h"
#include "tools/kesttool/play_events.h"
#include "tools/kesttool/play_wait.h"
#include "tools/kesttool/run_end.h"
#include "tools/kesttool/scenario_trace.h"
#include "tools/kesttool/shown_pages.h"

namespace kesttool {

namespace {

class GamePlayApp;

// The screens a run answers by itself (the name query on --auto) between two pages that make a
// loop without a page.
constexpr int32_t kAutoScreenRounds = 100;

// Set when the player answered yes to the return to the title (the request's own question),
// at that virtual time.
bool g_returnedToTitle = false;
uint32_t g_returnedAt = 0;

KEST_SC_SEQ_RESULT ReturnToTitle(const char* name, const char* param, IKScPlayer* player) {
    const KEST_SC_SEQ_RESULT result = AvgHandleRequestReturn(name, param, player);
    if (result == KEST_SC_SEQ_END && !g_returnedToTitle) {
        g_returnedToTitle = true;
        g_returnedAt = kp::headless::Now();
    }
    return result;
}

class WatchedAvgDirector : public AvgDirector {
public:
    explicit WatchedAvgDirector(GamePlayApp* app) : AvgDirector(false), app_(app) {}
    // The game's requests, the return to the title watched: the play it ends is no story's end.
    HRESULT Init(IKScPlayer* player) override {
        const HRESULT result = AvgDirector::Init(player);
        if (player != nullptr) {
            ref_ptr<KestScRequestHandler> handler(
                new KestClassCallBackProc_gr3<KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(ReturnToTitle));
            player->RegisterRequest("return", handler.get());
        }
        return result;
    }
    KEST_SC_SEQ_RESULT PlayPage() override;
    KEST_SC_SEQ_RESULT PlayGamePage() { return AvgDirector::PlayPage(); }
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* command) override;
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override;

private:
    GamePlayApp* app_;
};

// The name query under the root job, if one is up.
NameEnteryQueryWindow* OpenNameQuery() {
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return nullptr;
    NameEnteryQueryWindow* query = nullptr;
    KestJobEnumHandle h = root->BeginEnum();
    for (KestJob* job = root->NextEnum(h); job != nullptr && query == nullptr; job = root->NextEnum(h)) {
        query = dynamic_cast<NameEnteryQueryWindow*>(job);
    }
    root->EndEnum(h);
    return query;
}

// The game's application with the captures and the wait limit of the play run after each frame.
class GamePlayApp : public AppClass {
public:
    // No logo: the script's times and the frames' numbers count from the set-up's end.
    void ShowLogo() override { AvgFreezeScreen(); }

    std::string out;
    uint32_t framesEvery = 0;
    bool autoPlay = false;
    std::deque<int32_t> answers;
    size_t answerCount = 0;  // the ids --answers gave
    WatchedAvgDirector* director = nullptr;
    EventLog events;
    MenuFrames menus;
    ShownPages pages;  // the pages in the order they show (a macro's page plays inside another)
    RunEnd end{RunEnd::kPlay};  // the loop rules and the page bound, the end lines
    int status = 0;  // 1 once a file could not be written

    HRESULT Step() override {
        const bool due = pageRunning_ && picture_.Due(MarkShown(), director);
        const uint32_t before = kp::headless::PresentCount();
        const std::string menuFrame = menus.Due(director != nullptr ? director->GetAvgMenuWindow() : nullptr);
        if (!menuFrame.empty()) Capture(menuFrame);
        AnswerScreens();
        try {
            const HRESULT result = AppClass::Step();
            AfterFrame(due, before);
            return result;
        } catch (KestAppQuitException&) {
            AfterFrame(due, before);
            throw;
        }
    }

    HRESULT RequestQuit(int32_t code) override {
        end.QuitAsked();
        return AppClass::RequestQuit(code);
    }

    KEST_SC_SEQ_RESULT PlayPage(WatchedAvgDirector& d) {
        IKCDBNode* page = GetPlayer()->GetPageNode();
        const std::string position = PagePosition(page);
        // A page that a loop rule or the page bound stops is not played: the run ends.
        auto* scenario = dynamic_cast<KestScenario*>(GetPlayer());
        if (end.PageStops(scenario, "page " + std::to_string(pages.Count() + 1) + " " + position, pages.NextBegun())) {
            return KEST_SC_SEQ_END;
        }
        const std::string name = ShownText(KestNodeValueText(page, "text/name"), GetPlayer());
        const std::string text = ShownText(KestNodeValueText(page, "text/text"), GetPlayer());
        // The run starts a new game: auto play goes on with its first page.
        if (autoPlay && pages.NextBegun() == 1) {
            IKCDBNode* settings = GetPlayer()->GetSettingsNode();
            settings->GetLong("avg/auto_play/enable")->Set(1);
            settings->GetLong("avg/auto_play/state")->Set(1);
        }
        pages.Begin(kp::headless::Now());
        // A page played inside this one (a macro's) numbers and pictures its own; this page's
        // state comes back when it returns.
        const bool outerRunning = pageRunning_;
        PagePicture outerPicture;
        std::swap(outerPicture, picture_);
        const auto restore = [&] {
            pageRunning_ = outerRunning;
            std::swap(outerPicture, picture_);
        };
        pageRunning_ = true;
        KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_CONTINUE;
        try {
            result = d.PlayGamePage();
        } catch (KestAppQuitException&) {
            // A close or the idle end inside the page: one that showed its text is a page the
            // reader saw, with its picture (as it was left) and its line; else neither.
            pageRunning_ = false;
            if (picture_.Shown()) {
                PictureLeftPage();
                const ShownPages::Ended ended = pages.End(kp::headless::Now());
                PrintUtf8(PageLine(ended.number, position, ended.ms, "none", name, text));
            } else {
                pages.Leave();
            }
            restore();
            throw;
        }
        PictureLeftPage();
        const ShownPages::Ended ended = pages.End(kp::headless::Now());
        end.PageShown(ended.begun, ended.number);
        restore();
        lastActivity_ = kp::headless::Now();
        PrintUtf8(PageLine(ended.number, position, ended.ms, std::to_string(static_cast<int32_t>(result)), name, text));
        return result;
    }

    // A choice menu is about to open: false when the row rule ends the run there instead.
    bool MenuOpens() {
        const bool answered = ++menusOpened_ <= answerCount;
        return !end.MenuStops(dynamic_cast<KestScenario*>(GetPlayer()), answered);
    }

    void StartWatch() {
        lastActivity_ = kp::headless::Now();
        activity_.Sample();
    }

private:
    // The input the run gives itself, before the frame takes input in: with --auto the name
    // query keeps the name; the next --answers id decides a choice menu that has opened. A
    // button pressed so decides as a click on it would.
    void AnswerScreens() {
        if (autoPlay) {
            NameEnteryQueryWindow* query = OpenNameQuery();
            KestBasicButton* keep = query != nullptr ? query->GetButton(0) : nullptr;
            if (keep != nullptr && !query->IsBusy() && query->GetAnswer() == 3 && !keep->IsOn()) {
                keep->SetOn(true);
                lastActivity_ = kp::headless::Now();
                // A screen the run answers itself is no input: the row that opened it counts
                // toward the player's loop bound as a share of it, so that a loop of rows
                // through it without a page ends after kAutoScreenRounds of them.
                if (auto* scenario = dynamic_cast<KestScenario*>(GetPlayer())) {
                    scenario->ChargeRowsWithoutPage(KestScenario::kSpinReportRows / kAutoScreenRounds);
                }
            }
        }
        AVG_MenuWindow* menu = director != nullptr ? director->GetAvgMenuWindow() : nullptr;
        IKScPlayer* player = GetPlayer();
        if (answers.empty() || menu == nullptr || menu->GetParent() == nullptr || menu->IsBusy() || menu->IsDecided() ||
            (player != nullptr && player->IsProcessingRequest())) {
            return;
        }
        const int32_t id = answers.front();
        answers.pop_front();
        lastActivity_ = kp::headless::Now();
        for (const AVG_MenuWindow::Entry& entry : menu->GetEntries()) {
            if (entry.id != id || !entry.button->IsEnabled()) continue;
            entry.button->SetOn(true);
            return;
        }
        status = Fail(RefusedAnswer(player, id));
    }

    void AfterFrame(bool due, uint32_t presentsBefore) {
        if (events.IsOpen() && GetPlayer() != nullptr) {
            const char* now = GetPlayer()->GetPendingRequest();
            const std::string pending = now != nullptr ? now : "";
            if (!pending.empty() && pending != pending_) Event("post " + KestTextForPerson(pending));
            pending_ = pending;
        }
        const uint32_t presents = kp::headless::PresentCount();
        if (framesEvery > 0) {
            for (uint32_t n = presentsBefore + 1; n <= presents; ++n) {
                if (n % framesEvery == 0) Capture(NumberedPng("frame-", n, 6));
            }
        }
        if (due) {
            Capture(NumberedPng("page-", pages.Number(), 4));
            picture_.Taken();
        } else if (pageRunning_ && !picture_.IsTaken() && presents != presentsBefore && (MarkShown() || TextShownWhole())) {
            picture_.Keep();
        }
        if (end.IdleStops(lastActivity_, activity_, GetPlayer(), director)) AppClass::RequestQuit(0);
    }

public:
    void Event(const std::string& line) {
        events.Add(kp::headless::Now(), line);
    }

private:
    void Capture(const std::string& file) {
        const std::string path = (std::filesystem::path(out) / file).string();
        if (!kp::CaptureFrame(nullptr, path)) status = Fail(CannotWrite(path));
    }

    // True when the text window shows as much of its text as it will: revealed whole, or run past
    // the window (the rest comes out of sight); no scene fade running over it.
    bool TextShownWhole() const {
        AVG_TextWindow* window = director != nullptr ? director->GetAvgTextWindow() : nullptr;
        KestTextSprite* text = window != nullptr ? window->GetTextSprite() : nullptr;
        IKSceneFader* fader = KestGetSceneFader();
        return text != nullptr && window->IsVisible() && !text->GetChars().empty() &&
               (text->IsOverflowing() || (!window->IsBusy() && text->IsRevealComplete())) &&
               !(fader != nullptr && fader->IsRunning());
    }

    // The game window's wait mark: its text stands whole.
    bool MarkShown() const {
        return director != nullptr && director->GetTextWindow() != nullptr && director->GetTextWindow()->IsWaitCursor();
    }

    // The picture of a page left before its moment (page_picture.h): a page that auto play or
    // skipping ends in the frame its text is complete (a text longer than its reading time, one
    // that runs past the window) is cleared before it ends, so the last frame that showed its
    // text as far as it shows stands for it, as for a page a walk outlasts; a page without such
    // a frame (no text) gives its last frame.
    void PictureLeftPage() {
        if (picture_.IsTaken()) return;
        const std::string path = (std::filesystem::path(out) / NumberedPng("page-", pages.Number(), 4)).string();
        if (!picture_.WriteLeft(path)) status = Fail(CannotWrite(path));
    }

    std::string pending_;
    uint32_t menusOpened_ = 0;
    bool pageRunning_ = false;
    PagePicture picture_;  // the playing page's picture (tools/kesttool/page_picture.h)
    uint32_t lastActivity_ = 0;
    AvgRunActivity activity_;
};

KEST_SC_SEQ_RESULT WatchedAvgDirector::PlayPage() { return app_->PlayPage(*this); }

// The row's word and parameters as the handler got them, then what the route pair decided;
// stamped with the row's start, before the lines of what ran inside it (a name query, a
// minigame).
KEST_SC_SEQ_RESULT WatchedAvgDirector::ExecCommand(IKCDBNode* command) {
    EventLog& log = app_->events;
    if (!log.IsOpen()) return AvgDirector::ExecCommand(command);
    const size_t slot = log.Reserve(kp::headless::Now());
    const std::string word = KestNodeValueText(command, "sequence/command");
    std::string line = "command " + KestTextForPerson(word);
    IKCDBData* data = command != nullptr ? command->GetData("sequence/param") : nullptr;
    if (data != nullptr && data->GetType() == KEST_CDB_STRINGARRAY) {
        auto* params = static_cast<IKCDBDataStringArray*>(data);
        for (int32_t i = 0; i < params->GetCount(); ++i) {
            const char* param = params->GetAt(i);
            line += " [" + KestTextForPerson(param != nullptr ? param : "") + "]";
        }
    }
    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_END;
    try {
        result = AvgDirector::ExecCommand(command);
    } catch (...) {
        log.Fill(slot, {});  // a row the run's end cut short has no result
        throw;
    }
    std::vector<std::string> lines{line + " -> " + std::to_string(static_cast<int32_t>(result))};
    IKScPlayer* player = GetPlayer();
    if (word == "$lg_DetermineRoute" && player != nullptr) {
        lines.push_back("route " + std::to_string(player->GetVariable("%route")));
    } else if (word == "$on_route_gosub") {
        lines.push_back(KestTextForPerson(GetLastRouteJump()));
    }
    log.Fill(slot, lines);
    return result;
}

KEST_SC_SEQ_RESULT WatchedAvgDirector::RunChoiceMenu(IKCDBNode* menu) {
    if (!app_->MenuOpens()) return KEST_SC_SEQ_END;
    app_->menus.Opened();
    app_->end.MenuOpened();
    return LogChoiceMenu(app_->events, menu, [&] { return AvgDirector::RunChoiceMenu(menu); });
}

}  // namespace

int RunScenarioPlayGame(const std::string& folder, const GamePlayOptions& options) {
    const size_t boxesBefore = ErrorBoxCount();
    KestGameSetup game(folder, [] { return new GamePlayApp(); });
    // A start the game ends before its title plays nothing here either: the game's lines. A
    // file that did not load whole shows in the run only by its symptom elsewhere (a `$go`
    // "label not found" in another file): each is named first, as trace and play name them.
    // The run goes on as the game's does (a close during the start ends it there); the status
    // tells. The start's error boxes count at the run's end.
    bool loadFaults = false;
    GameRunStart start;
    start.boxesRefuse = false;
    start.beforeRun = [&loadFaults]() -> std::optional<int> {
        loadFaults = PrintLoadFaults(dynamic_cast<KestScenario*>(AvgGetScPlayer())) > 0;
        return std::nullopt;
    };
    if (const auto ended = StartGameRun(game, start)) return StatusAfterErrorBoxes(*ended == 0 && loadFaults ? 1 : *ended, boxesBefore);
    auto* app = static_cast<GamePlayApp*>(game.App());
    IKScPlayer* player = AvgGetScPlayer();
    if (player == nullptr) return Fail("the game's scenario player did not start in " + folder);
    if (loadFaults) app->status = 1;
    app->out = options.out;
    app->framesEvery = options.framesEvery;
    app->autoPlay = options.autoPlay;
    if (options.autoPlay) app->end.SetAuto(options.scripted);
    app->answers.assign(options.answers.begin(), options.answers.end());
    app->answerCount = options.answers.size();
    if (options.events) {
        const std::string path = (std::filesystem::path(options.out) / "events.txt").string();
        if (!app->events.Open(path)) app->status = 1;  // the error line is printed
        AvgSetUiEventSink([app](const std::string& line) { app->Event(line); });
        ZbSetEventSink([app](const std::string& line) { app->Event(line); });
    }
    // The logo left the screen frozen: the stage shows from the first frame.
    KestSkipFade();
    g_returnedToTitle = false;
    ref_ptr<IKStream> loaded;  // the save a load inside the play left for the next pass
    // One pass per play, as the game's session runs them: the first from the start label, then
    // one from each save loaded inside the play (a quick load, the load screen), with its own
    // director and toolbar, the pages numbered on and the input script going on.
    for (bool first = true;; first = false) {
        ref_ptr<WatchedAvgDirector> director(new WatchedAvgDirector(app));
        app->director = director.get();
        ref_ptr<AvgToolBar> bar(new AvgToolBar());
        if (KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)) root->AddChild(bar.get(), 40000);
        bool quit = false;
        try {
            if (first) {
                player->Restart(options.label.empty() ? AVG_START_LABEL : options.label.c_str());
                app->ResetNewGameState();
                app->StartWatch();
            } else if (!AppClass::ResumeFromSave(player, loaded.get())) {
                app->end.LoadFailed();
            }
            loaded.release();
            if (!app->end.LoadStopped()) {
                director->Start();
                player->Run(director.get());
            }
        } catch (KestAppQuitException&) {
            quit = true;
        }
        // A load inside the play leaves its save for the next pass, as the game's session does.
        const uint32_t passEnded = kp::headless::Now();
        if (!quit && !app->end.LoadStopped() && player->HasReturnStream()) {
            IKStream* raw = nullptr;
            if (SUCCEEDED(player->GetReturnStream(&raw)) && raw != nullptr) loaded.attach(raw);
            player->ClearReturnStream();
        }
        try {
            if (!quit && loaded.get() != nullptr) AvgFreezeScreen();
            director->Stop();
            // Between two passes the game leaves the first as it leaves any pass without an
            // ending code.
            if (!quit && loaded.get() != nullptr) AppClass::LeavePass(player);
        } catch (KestAppQuitException&) {
            quit = true;
        }
        app->director = nullptr;
        bar->RemoveFromParent();
        if (quit) {
            if (const int status = app->end.PrintQuit()) app->status = status;
            break;
        }
        if (loaded.get() != nullptr) {
            app->end.Loaded(passEnded);
            continue;
        }
        if (g_returnedToTitle) app->end.ReturnedToTitle(g_returnedAt);
        app->end.PrintEnd(player, app->pages.Count());
        if (const int status = app->end.FailEnd()) app->status = status;
        break;
    }
    AvgSetUiEventSink(nullptr);
    ZbSetEventSink(nullptr);
    if (!app->events.Close()) app->status = 1;  // the error line is printed
    return StatusAfterErrorBoxes(app->status, boxesBefore);
}

}  // namespace kesttool
