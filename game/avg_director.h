// AvgDirector: the game's scene director. The engine director plays the pages; the game's
// one adds its text and choice menu windows as the stage's windows, registers the game's named
// requests ("system" opens the system menu through ShowSystemMenu; "save", "load", "config",
// "volume", "return", "RCsys", "qsave", "qload" go to their handlers), and writes the page and
// the chapter into every save's information. One director serves one game session.
//
//   ref_ptr<AvgDirector> director(new AvgDirector(false));
//   director->Start();
//   player->Run(director.get());
//   director->Stop();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/stream.h"
#include "director/kest_sc_director.h"
#include "game/menu_window.h"
#include "game/text_window.h"

class AvgDirector : public KestScDirector {
public:
    // testMode: set by the script check, the debug receiver and the gallery's replay; kept,
    // read by nothing.
    explicit AvgDirector(bool testMode);
    ~AvgDirector() override;

    HRESULT Init(IKScPlayer* player) override;
    HRESULT FillSaveInfo(IKCDBNode* info) override;
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* command) override;
    // The game's own command words, the ones ExecCommand runs, in its table's order.
    static std::vector<std::string> CommandWords();
    // The parameters one of them reads (the rest of a row's parameters is dropped), or -1 for a
    // word that is not the game's.
    static int32_t CommandParamCount(const std::string& word);
    // What a row of one of them loses by giving more parameters than it reads (a comma meant
    // as text: "$set_title Chapter 2, The Festival"), in plain words; empty when it loses
    // nothing (not the game's word, no more parameters, or only empty ones past them). The
    // game's log and the script check say it alike.
    static std::string ExtraParamsLoss(const std::string& word, const std::vector<std::string>& params);
    // What the game's own code takes from the tables and the scripts, for the script check:
    // a variable it reads or writes (the box "定義されていない変数が参照されました" when the
    // tables lack it), a label it starts at or goes to, a background number it shows. `word`
    // is the command word that needs it; empty when every new game does. A label that a
    // parameter of the word names has `param` (from 0) in place of a name. A parameter the game
    // keeps to the label bound (KEST_LABEL_TEXT_LIMIT) and cuts past it is a kLabelText need of
    // its `param`, `name` being what the game's cut report calls it.
    struct ScriptNeed {
        enum Kind { kVariable, kLabel, kBg, kLabelText };
        Kind kind;
        std::string name;  // the variable or label as the code names it; the bg number
        std::string word;
        int32_t param;     // -1, or the parameter that names the label
    };
    static std::vector<ScriptNeed> ScriptNeeds();
    // The backgrounds "$ef_sentou" ends on: "LR" and "RL".
    static constexpr int32_t kBattlePanBgLR = 5064;
    static constexpr int32_t kBattlePanBgRL = 5061;
    HRESULT CreateDefaultLayers() override;
    HRESULT RemoveDefaultLayers() override;
    // The game's history mode in place of the engine's backlog screen (history_show.cpp); the
    // second argument is not read. 0.
    HRESULT ShowHistory(IKCDBNode* history, int32_t reserved) override;
    // Opens the system menu at the toolbar; continues the sequence after it has closed.
    virtual KEST_SC_SEQ_RESULT ShowSystemMenu(const char* name, const char* param, IKScPlayer* player);

    // The route pair works on the player alone. DetermineRoute writes "%route" from the five
    // point variables ("max" or "route" decide, any other mode gives 0); GosubByRoute runs
    // the chosen route's label as a sub-sequence returning to returnLabel, or jumps to
    // returnLabel when that label is empty or the route is not 1 to 5 (an empty returnLabel:
    // nothing). Both answer true. taken, when given, gets what was done: "gosub <label>
    // <return>", "go <return>" or "none".
    static bool DetermineRoute(IKScPlayer* player, const std::string& mode);
    static bool GosubByRoute(IKScPlayer* player, const std::string (&labels)[5], const std::string& returnLabel,
                             std::string* taken = nullptr);
    // What the last "$on_route_gosub" did (GosubByRoute's taken), for the tools' event lines.
    const std::string& GetLastRouteJump() const { return lastRouteJump_; }
    // The viewpoint keys the text window reads when it next opens, and the chapter title.
    bool SetOtherView(bool on, int32_t person);
    bool SetChapterTitle(const std::string& title);
    // Plays the current script row's stage again with a cross fade and the zoom plane's mode
    // (10 on, 0 off) over ms, which is held to 0 .. one hour. The page's text, effect lines and
    // old planes other than the background and the zoom go; the window's hide flag stays.
    bool SetStandZoom(bool on, int32_t ms);
    // Asks for the protagonist's name until the player decides; writes the name marks' keys.
    bool RunNameEntry();
    // The staff roll ("exitcount" > 0 allows the skip) and the story minigame on a white stage.
    bool RunStaffRollCommand();
    bool RunMinigameCommand(int32_t background, int32_t song);
    // The tutorial pages (kind 0: nine, kind 1: four), each shown until a key or a click, and
    // the tutorial's closing page.
    bool RunTutorial(int32_t kind);
    bool RunTutorialEnd();

    // Scripted effect scenes (avg_scenes.cpp, avg_song_scene.cpp). Each switches the player's
    // requests off for its run, builds its sprites under the root job or the stage, runs its
    // own frames and releases what it built; all answer true.
    // "$ef_dravin_song": the lullaby with layered pictures and particles; a missing or short
    // track ends as if skipped.
    bool PlaySongScene();
    // "$ef_sentou": "LR" or "RL" (exactly) pans the wide battle picture over ms (held to
    // 0 .. one hour) and ends on background 5064 or 5061; another direction does nothing.
    bool PlayBattlePan(const std::string& direction, int32_t ms);
    // "$ef_fairylance" and "$ef_lancecharge": event pictures with flashes and a voice line of
    // the title character, ending on a held white screen. An empty voice plays the built-in
    // line (and n is ignored); otherwise the main phase lasts n + 208 ms.
    bool PlayFairyLanceScene();
    bool PlayLanceChargeScene(const std::string& voice, int32_t n);

    // The stage rebuilt at once from the current page with the overlap picture `overlap` and
    // the first stand slot emptied; every stand stands at its final place.
    void RebuildStageWithOverlap(const char* overlap);

    AVG_TextWindow* GetAvgTextWindow() { return avgTextWindow_.get(); }
    AVG_MenuWindow* GetAvgMenuWindow() { return avgMenuWindow_.get(); }
    bool IsTestMode() const { return testMode_; }
    // The resume point of a chapter left for the gallery: the player's save of the moment the
    // run ended, built in memory as a quick save is built (its save point: the last page or
    // menu), kept for the session's return after the gallery. Empty when the player had no
    // save point or the save failed; the session then shows its error box.
    void KeepResumePoint(IKScPlayer* player);
    ref_ptr<IKStream> GetResumeStream() { return resumeStream_; }

private:
    struct CommandEntry {
        const char* word;
        int32_t params;  // the parameters the handler reads
        bool (*handler)(AvgDirector&, IKCDBNode*, const std::string&);
    };
    // Names a row that gives a word more parameters than it reads (ExtraParamsLoss) in
    // "log_system.txt" with the row; the word runs with those it reads, as before.
    void LogExtraParams(IKCDBNode* command, const std::string& word);
    static const std::vector<CommandEntry>& CommandTable();

    // Loads the voice (a name in "voice/") for the title character at the page's voice volume
    // and plays it.
    void LoadSceneVoice(const char* voice);
    KEST_SC_SEQ_RESULT HandleSystemRequest(const char* name, const char* param, IKScPlayer* player);

    ref_ptr<AVG_TextWindow> avgTextWindow_;
    ref_ptr<AVG_MenuWindow> avgMenuWindow_;
    bool testMode_;
    ref_ptr<IKStream> resumeStream_;
    std::string lastRouteJump_;
};
