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

#include "core/counter.h"
#include "core/job.h"
#include "core/object.h"
#include "core/report.h"
#include "director/sc_director.h"
#include "director/sc_layer.h"
#include "director/sc_music_mng.h"
#include "director/sc_voice_mng.h"
#include "director/stand_mng.h"
#include "scenario/sc_player.h"
#include "game/sc_window.h"
#include "render/bg.h"
#include "platform/types.h"

class IKCDBNode;

// The text window's alpha while FadeTextWindow fades it out (a) or in (b), t ms into ms.
uint8_t KestScDirectorFadeOutAlpha(int32_t t, int32_t ms);
uint8_t KestScDirectorFadeInAlpha(int32_t t, int32_t ms);
// "pic/" + file through the picture manager (cache tag 5); one log line when it fails, so a
// missing picture shows as an empty sprite and the run goes on.
ref_ptr<IKBg> KestLoadStagePicture(const std::string& file);

class KestScDirector : public KestUnknown<IKScDirector> {
public:
    // The hot-key job: hangs under the root sprite while the director is started.
    class ManagerJob : public KestJob {
    public:
        explicit ManagerJob(KestScDirector* director) : director_(director) {}
        void OnFrame() override {}

    protected:
        KestScDirector* director_;  // not owned: the director holds the job
    };

    KestScDirector();

    // IKScDirector, in slot order.
    HRESULT Start() override;
    HRESULT Stop() override;
    bool IsStarted() override { return started_; }
    KestSprite* GetRootSprite() override { return rootSprite_.get(); }
    HRESULT Init(IKScPlayer* player) override;
    HRESULT Term() override;
    HRESULT FillSaveInfo(IKCDBNode*) override { return 0; }
    KEST_SC_SEQ_RESULT PlayPage() override;
    HRESULT ReservedA(const char*) override { return 0; }
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override;
    HRESULT CheckPage(IKScPlayer*, IKCDBNode*, int32_t) override { return 0; }
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode*) override { return KEST_SC_SEQ_CONTINUE; }
    HRESULT ShowHistory(IKCDBNode*, int32_t) override { return 0; }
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
    virtual HRESULT ExecEffectLine(IKCDBNode*, IKCDBNode*, bool) { return 0; }
    virtual HRESULT RunContinualEffects(IKCDBNode*) { return 0; }
    virtual IUnknown* CreateEffect(const char*, IKCDBNode*) { return nullptr; }
    virtual ref_ptr<KestSprite> CreateBgSprite(int32_t number, int32_t defocus);
    virtual ref_ptr<KestSprite> CreateCgSprite(int32_t number, bool markSeen, const char* postfix);
    virtual ref_ptr<KestSprite> CreateStandSprite(const char* character, const char* cloth, int32_t face,
                                                  int32_t zoomed, uint32_t tint);
    // "bg" at order 0, "cg" at 12 and "ov" at 15.
    virtual HRESULT CreateDefaultLayers();
    virtual HRESULT RemoveDefaultLayers();
    // The system request handlers: (request name, parameter, player).
    virtual KEST_SC_SEQ_RESULT HandleWinHide(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleQuit(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_END; }
    virtual KEST_SC_SEQ_RESULT HandleSkipToMenu(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleAutoPlayBegin(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleAutoPlayEnd(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleAutoPlay(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleHistory(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleMute(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleSaveTest(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }
    virtual KEST_SC_SEQ_RESULT HandleLoadTest(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_CONTINUE; }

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
    int32_t CalcAutoWait(const char* text);
    void PlayPageMusic(IKCDBNode* page, IKCDBNode* prev);

    // Fades the text window out (hide) or in over ms, running frames; 0: at once.
    void FadeTextWindow(bool hide, int32_t ms);
    // printf-style text to the player's Log. Script text goes in only as an argument.
    void ReportError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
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
    std::map<std::string, ref_ptr<IUnknown>> effects_;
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
    // The text window, or null after one log line.
    KestScTextWindow* TextWindowOrLog();

private:
    bool loggedNoWindow_ = false;
};
