// The application frame.
//
// KestAppBase is the run/quit protocol: Run brackets Init, the game's Main and Term, and is
// the only place where the quit exception is caught. KestApp owns the engine's per-process
// services: Init starts them in a fixed order and publishes them, Step advances them once per
// frame and paces the frames, WindowProc turns window messages into quit requests and
// display-mode changes, Term unpublishes them. There is no central loop: every screen, wait
// and fade runs its own modal loop and calls Step of the current application
// (KestGetCurrentApp) once per turn, letting KestAppQuitException pass.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/music_mng.h"
#include "audio/pcm_device.h"
#include "audio/se_mng.h"
#include "core/app_config.h"
#include "core/counter.h"
#include "core/exception.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "core/object.h"
#include "core/root_job.h"
#include "core/window.h"
#include "platform/message.h"
#include "platform/types.h"
#include "render/display.h"
#include "sprite/font.h"

// Thrown by Step once a quit was requested; unwinds every modal loop up to Run.
class KestAppQuitException : public KestException {
public:
    KestAppQuitException() : KestException(0) {}
};

class IKApp : public IUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual bool IsRunning() = 0;
    virtual bool IsActive() = 0;
    // One frame; throws KestAppQuitException once a quit was requested.
    virtual HRESULT Step() = 0;
    // Asks the run to end at the end of the next Step (one-way). The argument is not used.
    virtual HRESULT RequestQuit(int32_t code) = 0;
    virtual HRESULT SetOption(bool option) = 0;
    virtual bool GetOption() = 0;
    virtual void Init() = 0;
    virtual void Term() = 0;
    virtual void Main() = 0;
    virtual ~IKApp() {}
    virtual HRESULT SetCommandLine(const char* commandLine) = 0;
};

class IKAppManager : public IUnknown {
public:
    // Releases the held application, then holds the new one (null just clears). Returns 0.
    virtual HRESULT SetApp(IKApp* app) = 0;
    virtual IKApp* GetApp() = 0;  // no reference added
    virtual ~IKAppManager() {}
};

// The current application, or null (no reference added).
IKApp* KestGetCurrentApp();
// Makes `app` the current application: a running current application is asked to quit first;
// the application manager is created and published (IID_KestAppManagerInstance) when none
// is. Returns 0.
HRESULT KestRegisterCurrentApp(IKApp* app);

class KestAppManager : public KestUnknown<IKAppManager> {
public:
    HRESULT SetApp(IKApp* app) override;
    IKApp* GetApp() override;
    ~KestAppManager() override;

private:
    ref_ptr<IKApp> app_;
};

class KestAppBase : public KestUnknown<IKApp> {
public:
    KestAppBase();

    // Init, Main (inside the only handler of KestAppQuitException), Term. Returns 0.
    HRESULT Run() override;
    bool IsRunning() override;
    bool IsActive() override;
    HRESULT Step() override;
    HRESULT RequestQuit(int32_t code) override;
    HRESULT SetOption(bool option) override;
    bool GetOption() override;
    void Init() override;
    void Term() override;
    void Main() override;
    ~KestAppBase() override;
    HRESULT SetCommandLine(const char* commandLine) override;

    bool IsQuitRequested() const { return quitRequested_; }
    // The clock (kp::GetTime) when the first quit was requested; 0 before.
    uint32_t QuitRequestedAt() const { return quitRequestedAt_; }
    // While held, a requested quit does not end the frames: Step throws only once the hold is
    // let go. A developer tool's set-up of the game holds it over the game's start, so that the
    // start runs whole and what it refuses is decided before a close that came during it.
    void HoldQuit(bool hold) { quitHeld_ = hold; }

private:
    bool running_ = false;
    bool option_ = true;
    bool quitRequested_ = false;
    bool quitHeld_ = false;
    uint32_t quitRequestedAt_ = 0;
};

// The frame intervals of the setting "/config/system/cpu_share" ("-2", "-1", "0", "1", "2",
// "max"): true with both intervals written, false (nothing written) for any other value.
bool KestCpuShareIntervals(std::string_view cpuShare, int32_t& activeMs, int32_t& inactiveMs);

// One pass of the frame's message drain: dispatches through `dispatch` the messages queued when
// the pass begins, each once (messages queued meanwhile wait for the next pass). The passes
// are numbered process-wide; KestSetDrainPasses sets their counters (tests start them near
// their wrap).
void KestDrainOnePass(const std::function<void(kp::MSG*)>& dispatch);
void KestSetDrainPasses(uint32_t begun, uint32_t reached);

// Loads one of the program's two modules from the module folder ("loader.dll", the picture
// loaders; `secure`: "secure.dll", the cipher manager) and checks that it gives `needs`. One
// that does not load, or loads but is another module, is named in the log and ends the run
// through the fatal box of the start ("必要モジュールの呼び出しに失敗しました(3)", "(7)"): the
// start's step, also for a tool that loads the game's modules without the application.
void KestLoadRequiredModule(const std::string& moduleFolder, bool secure, const std::vector<KestModuleNeed>& needs);

// Command identifiers of the main window.
constexpr uint16_t KEST_CMD_FULLSCREEN16 = 10000;
constexpr uint16_t KEST_CMD_NOTHING = 10001;
constexpr uint16_t KEST_CMD_FULLSCREEN32 = 10002;
constexpr uint16_t KEST_CMD_WINDOW = 10003;
constexpr uint16_t KEST_CMD_TOGGLE_SCREEN = 10004;  // Alt+Enter

class KestApp : public KestAppBase {
public:
    KestApp();

    bool IsActive() override;
    HRESULT Step() override;
    void Init() override;
    void Term() override;
    ~KestApp() override;
    // Offers the message to the accelerators, else translates and dispatches it; WM_QUIT
    // requests the quit either way.
    virtual void TranslateAndDispatch(kp::MSG* msg);
    // The main window's messages (see app_frame.cpp). Always returns 0.
    virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               KestWindowCallbackInfo& info);

    // Copies the record and the six placement values (x, y, width, height, full screen,
    // bits per pixel), each when given. Returns 0.
    HRESULT SetAppConfig(const KestAppConfig* config, const int32_t* placement);
    // Reads the frame's keys from the settings file (see app_config.cpp). Returns 0.
    HRESULT LoadSettings(const char* fileName);
    // Writes the window position and the screen mode. Returns 0.
    HRESULT SaveSettings(const char* fileName);

    const KestAppConfig& GetAppConfig() const { return config_; }
    const KestAppPlacement& GetPlacement() const { return placement_; }
    IKWindow* GetWindow() const { return window_.get(); }
    IKDisplay* GetDisplay() const { return display_.get(); }
    uint32_t GetTimerPeriod() const { return timerPeriod_; }

    // Delays of the one-shot frame timer while the application is active and while it is
    // not (milliseconds); written by the configuration apply (KestCpuShareIntervals).
    int32_t activeFrameInterval = 5;
    int32_t inactiveFrameInterval = 20;

protected:
    // The classes the program makes through "loader.dll" (`secure` false) or "secure.dll"
    // (`secure` true): a module that loads but gives none of them is refused like a damaged
    // one, with the same fatal box. The frame alone asks nothing of them by name (a program
    // built on it may load stand-in modules); the game names what it uses.
    virtual std::vector<KestModuleNeed> RequiredModuleClasses(bool secure) const;

private:
    void LoadRequiredModules();
    void CreateCounter();
    void CreateWindow();
    // A saved window position pulled back onto the screen, never past its top-left corner: where
    // the window opens, and what the settings are written back with.
    POINT OnScreen(int32_t x, int32_t y) const;
    void CreatePictureMng();
    void CreateDisplay();
    void CreateInputAndMouse();
    void CreateSound();
    void CreateFonts();
    bool IsFullScreen();
    void WaitForFrame(bool active);

    ref_ptr<IKDisplay> display_;
    ref_ptr<KestRootJob> rootJob_;
    ref_ptr<IKCounter> counter_;
    ref_ptr<IKWindow> window_;
    ref_ptr<IUnknown> pictureMng_;  // only created and published here
    ref_ptr<IKInput> input_;
    ref_ptr<IKMouse> mouse_;
    ref_ptr<IKPcmDevice> pcmDevice_;
    ref_ptr<IKMusicMng> musicMng_;
    ref_ptr<IKSeMng> seMng_;
    ref_ptr<IKFontMaker> fontMaker_;
    WINHAccel accel_;
    KestAppConfig config_;
    KestAppPlacement placement_;
    ref_ptr<KestTimeCounter> timeCounter_;
    ref_ptr<KestWindowCallback> windowCallback_;
    HANDLE frameEvent_ = nullptr;
    uint32_t timerPeriod_ = 0;
};
