// AppClass: the game's application. The engine's application frame with the game's main
// procedure: it owns the scenario player for the whole run and publishes itself in one
// process-wide pointer, through which the rest of the game reaches the player
// (AvgGetScPlayer). Its init step mounts the archives, prepares the fonts, icons, player,
// logo, global save data, system sounds and minigame flags; Main then waits out the logo and
// loops on the title, handing each choice to the session, the screens or the end.
//
//   ref_ptr<AppClass> app(new AppClass);   // see KestGameEntry (game/entry.h)
//   app->SetAppConfig(&config, nullptr); app->Run();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/app.h"
#include "game/run_activity.h"
#include "platform/script_idle.h"
#include "scenario/sc_player.h"

class IKStream;

// The application's fixed identification text ("app/name" of the settings node): saves and
// the global save data store it and are accepted only when it matches, so it never changes.
inline constexpr const char* AVG_APP_NAME = "Halvenne";

// Start-up texts of the game (the entry fills the start-up record with them).
inline constexpr const char* AVG_WINDOW_TITLE = "Halvenne(Ver.1.01)";
inline constexpr const char* AVG_WINDOW_CLASS = "DRAVIN_APP_CLASS";

// Label where a new game starts.
inline constexpr const char* AVG_START_LABEL = "q47_start";

// Title choice codes (RunTitle's result).
enum : int32_t {
    AVG_TITLE_NEW_GAME = 1,
    AVG_TITLE_LOAD = 2,
    AVG_TITLE_CONFIG = 3,
    AVG_TITLE_VOLUME = 4,
    AVG_TITLE_GALLERY = 5,
    AVG_TITLE_FREE_PLAY = 6,
    AVG_TITLE_QUIT = 11,
    AVG_TITLE_SCRIPT_CHECK = 12,
    AVG_TITLE_DEBUG_RECEIVE = 13,
    AVG_TITLE_DEBUG_RECEIVE_ALT = 14,
};

class AppClass : public KestApp {
public:
    AppClass();
    ~AppClass() override;

    // The game's main procedure; its result is kept for MainResult.
    void Main() override;
    // The engine's frame, then the watches of app_watch.cpp: a headless run whose input script
    // has run out and in which nothing happened for 60 s of play is ended (ScriptRanOut), and
    // the first failed write of the global save data is told on screen once.
    HRESULT Step() override;
    bool ScriptRanOut() const { return scriptRanOut_; }
    // Offers the message to the open name-entry dialog first (see app_class.cpp).
    void TranslateAndDispatch(kp::MSG* msg) override;
    // The logo picture; then the title screen, which returns a choice code (both are the
    // screens of screens/title_screen.h).
    virtual void ShowLogo();
    virtual int32_t RunTitle(int32_t previousChoice);

    // The init step's result when negative, else 0 (the player chose to quit).
    int32_t MainProcedure();
    int32_t MainResult() const { return mainResult_; }

    // Archives, fonts, icons, player and its settings node, logo, global data check, system
    // sounds, minigame flags. The result of the player's Initialize. With `endWithoutScript`
    // (the game's own start), a project of which no script loaded ends the step there with
    // E_FAIL, before the logo and the global data's reads; the developer tools set the game up
    // all the same and report it.
    int32_t InitGame(bool endWithoutScript = false);
    // The game's start decision, once the player is set up (`initialized`: its Initialize
    // result): the start ends before the title when the tables did not load or no listed script
    // loaded whole, since the title would lead nowhere. The negative result the start ends with,
    // else 0. The game's start and the developer tools' previews decide by this one rule.
    static int32_t StartEnds(IKScPlayer* player, int32_t initialized);
    // What a start that ends (`result`: StartEnds's) says, each line once (CP932): the player's
    // load and start faults, then "the game ends before its title: the scripts and tables could
    // not be loaded (<result>)". The game writes the last line in the log (the others are there
    // already) and all of them on standard error.
    static std::vector<std::string> StartEndLines(IKScPlayer* player, int32_t result);
    void SetupFonts();
    int32_t RegisterSystemSounds();
    // The player's Terminate, then the player is let go of. 0.
    int32_t StopPlayer();
    // One game session, from the start label or from a save stream (then again from every
    // save loaded inside it). 0, or E_FAIL when the given save did not load.
    int32_t PlayScenario(IKStream* saveStream);
    // The new game's local state: no chapter title, autosave line 0, name mode off.
    void ResetNewGameState();
    // The next pass of a session from a save (the one it was started with, or one loaded
    // inside it): the play restarted and loaded from `stream`, and the effects that ran
    // continually at the save point set to replay as the first page's initial effects. False
    // when the save does not load. The game's session and the tools' play previews pass on a
    // load by this one step.
    static bool ResumeFromSave(IKScPlayer* player, IKStream* stream);
    // A pass of a session that ended without an ending code (a load inside it, a return to the
    // title), once its director has stopped: the music fades out over a second, the frozen
    // screen cross-fades to what follows, and the player takes requests again.
    static void LeavePass(IKScPlayer* player);
    // Counts an ending code: "true" under "exitflags/true", every code in "exitcount".
    void RecordExit(const std::string& code);
    // The ending codes the game tells apart ("true", the gallery's leave code), compared
    // exactly; any other code is another ending.
    static std::vector<std::string> EndingCodes();
    // Developer runs: the script check (0) and the debug-receive loop (left only by a quit).
    int32_t RunScriptCheck();
    void RunDebugReceiveLoop(bool nameEntryFirst);
    // The minigame flags "%%battle1_clear" to "%%battle5_clear": a flag still 0 becomes 1
    // when the global node holds the read mark of its battle (the init step's last step).
    void SetMinigameFlags();
    // The variables SetMinigameFlags reads and writes, which the tables must declare.
    static std::vector<std::string> MinigameFlagVariables();

    IKScPlayer* GetPlayer() const { return player_.get(); }
    // The developer mode (KEST_DEVMODE=check|receive|receive-name, read once when the title
    // loop starts): the code 12, 13 or 14 that replaces the first title choice, else 0.
    int32_t GetDevModeCode() const { return devModeCode_; }

    // What the game makes through its two modules (`secure`: "secure.dll", else "loader.dll"):
    // the picture manager's four loaders, and the cipher manager of the saves and sealed
    // files. A tool that plays the game's data asks the same of them.
    static std::vector<KestModuleNeed> GameModuleClasses(bool secure);

protected:
    std::vector<KestModuleNeed> RequiredModuleClasses(bool secure) const override { return GameModuleClasses(secure); }

private:
    // The fade of one title choice (see the table in app_main.cpp).
    void DispatchChoice(int32_t choice, bool& quit);
    // Reads KEST_DEVMODE (one line in the system log when set, one on standard error for an
    // unknown value); the code or 0.
    int32_t ReadDevMode();

    void EndRunAfterScript();
    void TellProgressNotSaved();

    ref_ptr<IKScPlayer> player_;
    int32_t mainResult_ = 0;
    bool watching_ = false;
    bool scriptRanOut_ = false;
    AvgRunActivity activity_;  // what the idle end counts besides the script's lines
    kp::ScriptIdleRule idle_;
    bool progressTold_ = false;
    int32_t devModeCode_ = 0;
};

// The times the true ending was recorded ("exitflags/true" of the global node, created as 0).
int32_t AvgGetExitFlagTotal();

// The picture the page text's font draws for a character code (under "pic/"), or null: the
// picture marks of the scripts and the heart.
const char* AvgTextGlyphPicture(uint16_t code);

// The one application (null before its construction and after its destruction).
AppClass* AvgGetApp();
// The scenario player of the application; null before the init step.
IKScPlayer* AvgGetScPlayer();

// The modeless dialogs that take keyboard messages before the main window ("win_dialog/hwnd"
// of the settings node holds the small id a dialog is registered under, never a pointer).
// The receiver answers true when it took the message.
using AvgDialogReceiver = bool (*)(void* context, kp::MSG* msg);
void AvgRegisterDialog(int32_t id, AvgDialogReceiver receiver, void* context);
void AvgUnregisterDialog(int32_t id);
