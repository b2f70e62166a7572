// KestScDirector: the engine's scene director. The scenario player hands it every page, choice
// menu and unknown command word; it owns the stage (a root sprite under the root job with the
// named layers, the text window, the stand manager and the hot-key job) and plays pages on it.
// The game derives its own director from it and replaces single operations; every caller
// reaches it through IKScDirector, virtually. Usage:
//
//     ref_ptr<KestScDirector> director(new GameDirector());
//     director->SetTextWindow(window);
//     director->Start();
//     player->Run(director.get());   // Init, PlayPage per page, ..., Term
//     director->Stop();
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/job.h"
#include "core/object.h"
#include "core/report.h"
#include "director/sc_director.h"
#include "director/sc_effect.h"
#include "director/sc_layer.h"
#include "director/sc_music_mng.h"
#include "director/sc_voice_mng.h"
#include "director/stand_faults.h"
#include "director/stand_mng.h"
#include "scenario/sc_player.h"
#include "game/sc_window.h"
#include "render/bg.h"
#include "platform/types.h"

class IKCDBNode;

// The text window's alpha while FadeTextWindow fades it out (a) or in (b), t ms into ms.
uint8_t KestScDirectorFadeOutAlpha(int32_t t, int32_t ms);
uint8_t KestScDirectorFadeInAlpha(int32_t t, int32_t ms);
// "win_hide"'s window alpha t ms into its 1000 ms ease from start to end; the music's duck
// depth t ms into its 700 ms ramp from start to end (hundredths of a decibel).
int32_t KestScDirectorWinHideAlpha(int32_t t, int32_t start, int32_t end);
int32_t KestScDirectorDuckDepth(int32_t t, int32_t start, int32_t end);
// "pic/" + file through the picture manager (cache tag 5); one log line when it fails, so a
// missing picture shows as an empty sprite and the run goes on. With a player, the line names
// its script row (a picture a page cell names that the tables do not list).
ref_ptr<IKBg> KestLoadStagePicture(const std::string& file, IKScPlayer* player = nullptr);
// Cuts the page's "text/text" to the page bound and its "text/name" and "text/true_name" to
// the label bound (core/page_text.h) in the page itself and reports each cut once through the
// player's Log, with the script position, as PlayPage does with every page it plays (a page
// from a save did not pass the player's own bounds); tools that play pages without a stage call
// it to cut them the same. True when something was cut.
bool KestCutPlayedPageText(IKScPlayer* player, IKCDBNode* page);

class KestScDirector : public KestUnknown<IKScDirector> {
public:
    // The hot-key job: hangs under the root sprite while the director is started. Each frame
    // it turns the system hot keys into requests and lowers the music while a voice plays
    // (director_requests.cpp).
    class ManagerJob : public KestJob {
    public:
        explicit ManagerJob(KestScDirector* director) : director_(director) {}
        void OnFrame() override;
        // The ducking phase (the counter's user value below).
        int32_t GetDuckPhase() const { return counter_.GetUserValue(); }

    protected:
        KestScDirector* director_;  // not owned: the director holds the job
        KestTimeCounter counter_;   // user value: the ducking phase (0 idle, 1 low, 2 lowering, 3 restoring)
        int32_t savedVolume_ = 0;
    };

    // One record of the running-effect table, keyed by the continual entry's name.
    struct RunningEffect {
        uint8_t mark = 0;
        ref_ptr<KestScEffect> effect;
    };

    KestScDirector();

    // IKScDirector, in slot order.
    HRESULT Start() override;
    HRESULT Stop() override;
    bool IsStarted() override { return started_; }
    KestSprite* GetRootSprite() override { return rootSprite_.get(); }
    HRESULT Init(IKScPlayer* player) override;
    HRESULT Term() override;
    // The held characters of the stage (director_save_stage.cpp).
    HRESULT FillSaveInfo(IKCDBNode* info) override;
    KEST_SC_SEQ_RESULT PlayPage() override;
    HRESULT ReservedA(const char*) override { return 0; }
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override;
    HRESULT CheckPage(IKScPlayer* player, IKCDBNode* page, IKStream* messages) override;
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode*) override { return KEST_SC_SEQ_CONTINUE; }
    HRESULT ShowHistory(IKCDBNode* history, int32_t reserved) override;
    uint32_t BuildPlanes(IKCDBNode* page) override { return UpdatePlanes(page, nullptr, 0); }
    KestScTextWindow* GetTextWindow() override { return textWindow_.get(); }
    KestScMenuWindow* GetMenuWindow() override { return menuWindow_.get(); }
    IKScLayer* CreateLayer(const char* name, int32_t order) override;
    HRESULT RemoveLayer(const char* name) override;
    IKScLayer* GetLayer(const char* name) override;
    int32_t GetLayerCount() override { return static_cast<int32_t>(layers_.size()); }
    const char* GetLayerName(int32_t index) override;
    IKScLayer* GetLayerAt(int32_t index) override;
    void ReservedB() override {}
    void BreakWait() override { breakWait_ = true; }
    ~KestScDirector() override;

    // Operations of the engine's director, in slot order after those of IKScDirector.
    virtual void ZoomPlanes(IKCDBNode* page, IKCDBNode* prev);
    virtual HRESULT SceneFade(IKCDBNode* page, uint32_t flags);
    // One effect line of a page (director_effect_lines.cpp); check mode validates only.
    virtual HRESULT ExecEffectLine(IKCDBNode* line, IKCDBNode* page, bool checkOnly);
    // The page's effect lines, then its continual entries against the running effects.
    virtual HRESULT RunContinualEffects(IKCDBNode* page);
    // The effect object for an entry's "command"; empty for another word.
    virtual ref_ptr<KestScEffect> CreateEffect(IKCDBNode* entry);
    virtual ref_ptr<KestSprite> CreateBgSprite(int32_t number, int32_t defocus);
    virtual ref_ptr<KestSprite> CreateCgSprite(int32_t number, bool markSeen, const char* postfix);
    virtual ref_ptr<KestSprite> CreateStandSprite(const char* character, const char* cloth, int32_t face,
                                                  int32_t zoomed, uint32_t tint);
    // "bg" at order 0, "cg" at 12 and "ov" at 15.
    virtual HRESULT CreateDefaultLayers();
    virtual HRESULT RemoveDefaultLayers();
    // The system request handlers: (request name, parameter, player).
    virtual KEST_SC_SEQ_RESULT HandleWinHide(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleQuit(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleSkipToMenu(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleAutoPlayBegin(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleAutoPlayEnd(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleAutoPlay(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleHistory(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleMute(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleSaveTest(const char* name, const char* param, IKScPlayer* player);
    virtual KEST_SC_SEQ_RESULT HandleLoadTest(const char* name, const char* param, IKScPlayer* player);

    // Attaching the windows: the text window goes under the root sprite at order 100; the menu
    // window stays off the stage until a menu runs. Null detaches. 0.
    HRESULT SetTextWindow(KestScTextWindow* window);
    HRESULT SetMenuWindow(KestScMenuWindow* window);
    // Keeps the manager and adds it under the root sprite at order 0 (once started).
    void SetStandMng(KestStandMng* manager);
    KestStandMng* GetStandMng() { return standMng_.get(); }
    IKScPlayer* GetPlayer() { return player_.get(); }
    // The page's voices and its wait time (0: no timed end), as the page player sees them.
    KestScVoiceMng* GetVoiceMng() { return voiceMng_.get(); }
    int32_t GetWaitTime() const { return waitTime_; }

    // The planes of a page: the change flags between two pages, and the stage brought to the
    // page (layers cross-fading over fadeMs).
    uint32_t DiffPlanes(IKCDBNode* page, IKCDBNode* prev);
    uint32_t UpdatePlanes(IKCDBNode* page, IKCDBNode* prev, int32_t fadeMs);

    // Page flow.
    void ReadPageFlow(IKCDBNode* page);
    int32_t GetSkipLevel();
    // The skip mode from which a wait whose length a script gave ends early by default: the
    // held skip key, a message skip, a pending request, skip to the menu (a click is 1).
    static constexpr int32_t kScriptWaitPass = 2;
    // One frame of a wait whose length a script or its data gave (an effect line's wait or
    // shake, a scene fade the page waits for, a scene of the game): false, with no frame run,
    // when the wait is to end before its own end: the player's skip mode reached `passAt`, or no
    // frame can run (nothing would move on). No such wait holds the player longer than he lets it.
    //
    //   while (!done) if (!RunScriptWaitFrame()) break;
    bool RunScriptWaitFrame(int32_t passAt = kScriptWaitPass);
    int32_t CalcAutoWait(const char* text);
    void PlayPageMusic(IKCDBNode* page, IKCDBNode* prev);
    // On the first page after a load: the holds the save kept of the characters this page
    // stands, put back before the page's own lines run (director_save_stage.cpp).
    void PutBackSavedHolds(IKCDBNode* page);

    // Fades the text window out (hide) or in over ms, running frames; 0: at once.
    void FadeTextWindow(bool hide, int32_t ms);
    // printf-style text to the player's Log. Script text goes in only as an argument.
    void ReportError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    // "name=value&..." pairs (a later name wins); E_FAIL and a report when a name has no "=".
    HRESULT ParseParamPairs(const char* text, std::map<std::string, std::string>& out);
    // A comma-separated list with optional double-quoted items; E_FAIL on an open quote.
    HRESULT SplitList(const char* text, std::vector<std::string>& out);
    bool IsAnyLayerFading();
    void FinishLayerFades();
    void CreateRootSprite();
    HRESULT SetLayer(const char* name, IKScLayer* layer, int32_t order);

    // Pictures through the project's tables: "pic/" + the table's file name.
    ref_ptr<IKBg> LoadBgPicture(int32_t number);
    ref_ptr<IKBg> LoadCgPicture(int32_t number, bool markSeen, const char* postfix);

protected:
    bool breakWait_ = false;
    ref_ptr<KestScVoiceMng> voiceMng_;
    ref_ptr<KestScMusicMng> musicMng_;
    ref_ptr<KestStandMng> standMng_;
    std::map<std::string, RunningEffect> effects_;
    bool started_ = false;
    KestTimeCounter pageCounter_;
    ref_ptr<KestSprite> rootSprite_;
    ref_ptr<IKScPlayer> player_;
    std::map<std::string, ref_ptr<IKScLayer>> layers_;
    ref_ptr<KestScTextWindow> textWindow_;
    ref_ptr<KestScMenuWindow> menuWindow_;
    ref_ptr<ManagerJob> hotKeyJob_;
    bool skipAllowed_ = true;
    int32_t skipLevelLimit_ = 6;
    bool autoWait_ = false;
    int32_t waitTime_ = 0;
    bool pageBreak_ = true;
    bool acceptInput_ = true;

    // The stands of a page (no event picture shown); the stand flags.
    uint32_t UpdateStandPlanes(IKCDBNode* plane, IKCDBNode* prevPlane, int32_t zoom, int32_t prevZoom,
                               int32_t fadeMs);
    // The overlay's sprite for its name; empty for the empty name.
    ref_ptr<KestSprite> CreateOverlaySprite(const std::string& overlay);
    // The play-mode action of an effect line's word (its index in the interpreter's table).
    HRESULT RunEffectWord(int32_t word, const std::string& command, std::map<std::string, std::string>& params,
                          IKCDBNode* line, IKCDBNode* page);
    // The text window, or null after one log line.
    KestScTextWindow* TextWindowOrLog();
    // One log line with the row for each character an effect line names (KestEffectLineCharacters)
    // that the _stand table defines but that neither stands on the stage nor comes on with the page.
    void LogAbsentCharacters(const std::string& word, const std::map<std::string, std::string>& params, IKCDBNode* page);
    // The walks the page's lines gave to characters it brings on (her path as written): they
    // start once the page puts her on, after the lines, so a wait among the lines passes them
    // over, which the log names at the wait (as the check does).
    std::map<std::string, std::string> enteringWalks_;

private:
    bool loggedNoWindow_ = false;
    // CheckPage's answers about the characters' files, each file opened once per check.
    KestStxComposeVerdicts composeVerdicts_;
};
