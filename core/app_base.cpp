// The run/quit protocol, the application manager and the current application.
#include <cstring>

#include "core/app.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/timer.h"

namespace {

// The application manager, remembered once found. The manager forgets itself here when it
// is destroyed (with the interface manager that published it).
IKAppManager* g_appManager = nullptr;

}  // namespace

// --- KestAppManager ---

HRESULT KestAppManager::SetApp(IKApp* app) {
    // The old reference goes first, so when `app` is the application already held, the caller
    // needs a reference of its own to keep it alive, as Run has in `self`.
    app_.release();
    if (app != nullptr) app_.reset(app);
    return S_OK;
}

IKApp* KestAppManager::GetApp() { return app_.get(); }

KestAppManager::~KestAppManager() {
    // Only the remembered manager clears the pointer; the end of any other instance leaves it
    // alone.
    if (g_appManager == static_cast<IKAppManager*>(this)) g_appManager = nullptr;
}

// --- current application ---

IKApp* KestGetCurrentApp() {
    if (g_appManager == nullptr) {
        ref_ptr<IKAppManager> published;
        if (FAILED(KestQueryInstance<IKAppManager>(IID_KestAppManagerInstance, published)) ||
            published.get() == nullptr) {
            return nullptr;
        }
        // A plain pointer that owns nothing: `published` drops its reference on return, and the
        // destructor above resets the pointer. Until a manager is found, each call queries again.
        g_appManager = published.get();
    }
    return g_appManager->GetApp();
}

HRESULT KestRegisterCurrentApp(IKApp* app) {
    IKApp* current = KestGetCurrentApp();
    // For a KestAppBase this only sets a flag; its own Step throws later, so the old run has not
    // ended when this function returns.
    if (current != nullptr && current->IsRunning()) current->RequestQuit(0);
    if (g_appManager != nullptr) g_appManager->SetApp(nullptr);
    // Looked up afresh even when a manager is remembered, so the published one wins.
    ref_ptr<IKAppManager> published;
    if (FAILED(KestQueryInstance<IKAppManager>(IID_KestAppManagerInstance, published)) ||
        published.get() == nullptr) {
        ref_ptr<KestAppManager> created(new KestAppManager());
        g_appManager = static_cast<IKAppManager*>(created.get());
        KestRegisterInstance(IID_KestAppManagerInstance, static_cast<IKAppManager*>(created.get()));
    } else {
        g_appManager = published.get();
    }
    g_appManager->SetApp(app);
    return S_OK;
}

// --- KestAppBase ---

KestAppBase::KestAppBase() = default;
KestAppBase::~KestAppBase() = default;

HRESULT KestAppBase::Run() {
    ref_ptr<IKApp> self(this);  // the run must not end the object it runs on
    running_ = true;
    KestRegisterCurrentApp(this);
    // Registered before this, so whatever Init calls can already find the application through
    // KestGetCurrentApp.
    Init();
    try {
        Main();
    } catch (KestAppQuitException&) {
        // the orderly end of the run
    }
    Term();
    IKApp* current = KestGetCurrentApp();
    // Reaches an application that took over during the run. If it is still this one, the request
    // has no effect on Main, which is over.
    if (current != nullptr && current->IsRunning()) current->RequestQuit(0);
    if (g_appManager != nullptr) g_appManager->SetApp(nullptr);
    // `self` keeps the object valid for this write after the manager has let go of it.
    running_ = false;
    return S_OK;
}

bool KestAppBase::IsRunning() { return running_; }
bool KestAppBase::IsActive() { return true; }

HRESULT KestAppBase::Step() {
    // Throwing leaves the flag set, so every later Step without a hold throws again.
    if (quitRequested_ && !quitHeld_) throw KestAppQuitException();
    return S_OK;
}

HRESULT KestAppBase::RequestQuit(int32_t /*code*/) {
    // Tested before the flag is set: requests at 1000 and 1500 leave 1000.
    if (!quitRequested_) quitRequestedAt_ = kp::GetTime();
    quitRequested_ = true;
    return S_OK;
}

HRESULT KestAppBase::SetOption(bool option) {
    option_ = option;
    return S_OK;
}

bool KestAppBase::GetOption() { return option_; }
void KestAppBase::Init() {}
void KestAppBase::Term() {}
void KestAppBase::Main() {}
HRESULT KestAppBase::SetCommandLine(const char* /*commandLine*/) { return S_OK; }

// --- frame intervals ---

bool KestCpuShareIntervals(std::string_view cpuShare, int32_t& activeMs, int32_t& inactiveMs) {
    struct Row {
        const char* value;
        int32_t active;
        int32_t inactive;
    };
    static constexpr Row kRows[] = {
        {"-2", 50, 100}, {"-1", 15, 50}, {"0", 5, 20}, {"1", 5, 10}, {"2", 0, 5}, {"max", 0, 0},
    };
    for (const Row& row : kRows) {
        // The whole text must match: "-1" gives 15 and 50, while "+1" or " 1" matches no row and
        // leaves the caller's intervals as they were.
        if (cpuShare == row.value) {
            activeMs = row.active;
            inactiveMs = row.inactive;
            return true;
        }
    }
    return false;
}
