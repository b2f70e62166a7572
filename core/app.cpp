// KestApp: start-up (Init) and shutdown (Term) of the engine's services.
#include "core/app.h"

#include <algorithm>
#include <string>

#include "audio/music_mng.h"
#include "audio/pcm_device.h"
#include "audio/se_mng.h"
#include "core/config_info.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "platform/accel.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "render/display.h"
#include "sprite/font.h"

namespace {

// A frame without a sizing border: visible, clip children, caption, system menu, minimise and
// maximise boxes.
constexpr DWORD kMainWindowStyle = kp::WS_VISIBLE | kp::WS_CLIPCHILDREN | kp::WS_CAPTION | kp::WS_SYSMENU |
                                   kp::WS_MINIMIZEBOX | kp::WS_MAXIMIZEBOX;
static_assert(kMainWindowStyle == 0x12CB0000);

// The timer period when no period from 1 to 9 ms is accepted.
constexpr uint32_t kFallbackTimerPeriod = 1;

// Ends the run through the fatal reporter (does not return).
[[noreturn]] void Fail(const char* utf8) { KestFatal().Print(kp::Lit(utf8)); }

}  // namespace

KestApp::KestApp() = default;

KestApp::~KestApp() {
    if (frameEvent_ != nullptr) kp::CloseHandle(frameEvent_);
    // The window must not call back into an application that is going away.
    if (window_.get() != nullptr && windowCallback_.get() != nullptr) window_->RemoveCallback(windowCallback_.get());
}

void KestApp::Init() {
    // 1. The module folder ends in a separator.
    KestAddPathSeparator(config_.moduleFolder);

    // 2. The finest timer period the platform accepts (never ended before exit).
    timerPeriod_ = kFallbackTimerPeriod;
    for (uint32_t p = 1; p <= 9; ++p) {
        if (kp::timeBeginPeriod(p) == kp::TIMERR_NOERROR) {
            timerPeriod_ = p;
            break;
        }
    }

    // 3. The frame event: auto-reset, signalled, so the first frame does not wait.
    frameEvent_ = kp::CreateEvent(false, true);

    LoadRequiredModules();  // 4
    CreateCounter();        // 5
    CreateWindow();         // 6

    // 7. Alt+Enter toggles window and full screen.
    accel_.AddAccel(kp::ACCEL{static_cast<uint8_t>(kp::FALT | kp::FVIRTKEY), static_cast<uint16_t>(kp::VK_RETURN),
                              KEST_CMD_TOGGLE_SCREEN});

    CreatePictureMng();     // 8
    CreateDisplay();        // 9, 10
    CreateInputAndMouse();  // 11
    CreateSound();          // 12
    CreateFonts();          // 13

    // 14. The clock behind IsActive starts past its 200 ms threshold.
    timeCounter_ = ref_ptr<KestTimeCounter>(new KestTimeCounter());
    timeCounter_->Reset(1000, 0);
}

void KestLoadRequiredModule(const std::string& moduleFolder, bool secure, const std::vector<KestModuleNeed>& needs) {
    const std::string path = moduleFolder + (secure ? "secure.dll" : "loader.dll");
    if (FAILED(KestLoadModules(path.c_str())) ||
        FAILED(KestCheckModuleGives(path.c_str(), secure ? "the cipher module" : "the picture loader module", needs.data(),
                                    needs.size()))) {
        Fail(secure ? "必要モジュールの呼び出しに失敗しました(7)" : "必要モジュールの呼び出しに失敗しました(3)");
    }
}

void KestApp::LoadRequiredModules() {
    // The picture loaders, then the cipher manager. The platform refuses a folder outside the
    // game folder, which ends here as a missing module.
    KestLoadRequiredModule(config_.moduleFolder, false, RequiredModuleClasses(false));
    KestLoadRequiredModule(config_.moduleFolder, true, RequiredModuleClasses(true));
}

std::vector<KestModuleNeed> KestApp::RequiredModuleClasses(bool) const { return {}; }

void KestApp::CreateCounter() {
    if (FAILED(KestCreateInstance<IKCounter>(CLSID_KestCounter, counter_)) || counter_.get() == nullptr) {
        Fail("カウンタを作成できませんでした");
    }
    counter_->Reset(0);
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter_.get());
}

POINT KestApp::OnScreen(int32_t x, int32_t y) const {
    const int32_t screenW = kp::GetSystemMetrics(kp::SM_CXSCREEN);
    const int32_t screenH = kp::GetSystemMetrics(kp::SM_CYSCREEN);
    return POINT{std::max(0, std::min(screenW - config_.width, std::max(x, 0))),
                 std::max(0, std::min(screenH - config_.height, std::max(y, 0)))};
}

void KestApp::CreateWindow() {
    if (FAILED(KestCreateInstance<IKWindow>(CLSID_KestWindow, window_)) || window_.get() == nullptr) {
        Fail("メインウィンドウを作成できませんでした");
    }
    // Pull a saved position back onto the screen and keep the saved window size within 1/100 of
    // the design size and the design size.
    const POINT at = OnScreen(placement_.x, placement_.y);
    placement_.x = at.x;
    placement_.y = at.y;
    placement_.width = std::clamp(placement_.width, config_.width / 100, std::max(config_.width / 100, config_.width));
    placement_.height =
        std::clamp(placement_.height, config_.height / 100, std::max(config_.height / 100, config_.height));

    window_->Create(config_.title.c_str(), kMainWindowStyle, placement_.x, placement_.y, config_.width, config_.height,
                    nullptr, config_.windowClass.c_str());
    if (window_->GetHandle() == nullptr) Fail("メインウィンドウを作成できませんでした");

    // Bound to the virtual WindowProc, so a derived application's override gets the messages.
    windowCallback_ = KestCreateCallback_mr5(this, &KestApp::WindowProc);
    window_->AddCallback(windowCallback_);
    KestRegisterInstance(IID_KestWindowInstance, window_.get());
}

void KestApp::CreatePictureMng() {
    if (FAILED(KestCreateInstance<IUnknown>(CLSID_KestBgMng, pictureMng_)) || pictureMng_.get() == nullptr) {
        Fail("画像マネージャを作成できませんでした");
    }
    KestRegisterInstance(IID_KestBgMngInstance, pictureMng_.get());
}

void KestApp::CreateDisplay() {
    if (FAILED(KestCreateInstance<IKDisplay>(CLSID_KestDisplayDx9, display_)) || display_.get() == nullptr) {
        Fail("必要インターフェイスの取得に失敗しました(2)");
    }
    const int32_t w = config_.width;
    const int32_t h = config_.height;
    if (config_.useD3d) {
        const int32_t type = config_.noResolutionChangeFullscreen ? KEST_DISPLAY_ACCELERATED_NOMODE
                                                                  : KEST_DISPLAY_ACCELERATED;
        if (display_->Init(window_.get(), w, h, placement_.bitsPerPixel, placement_.fullScreen, w, h, 32, type) < 0) {
            // Software presentation for the rest of the run; the settings file keeps its keys.
            config_.useD3d = false;
            config_.noResolutionChangeFullscreen = false;
        }
    }
    if (!config_.useD3d) {
        display_->Init(window_.get(), w, h, placement_.bitsPerPixel, placement_.fullScreen, w, h, 32,
                       KEST_DISPLAY_SOFTWARE);
    }

    // 10. The display's root job; both are published.
    rootJob_.reset(display_->GetRootJob());
    KestRegisterInstance(IID_KestDisplayInstance, display_.get());
    if (rootJob_.get() != nullptr) KestRegisterInstance(IID_KestRootJobInstance, rootJob_.get());
}

void KestApp::CreateInputAndMouse() {
    if (FAILED(KestCreateInstance<IKInput>(CLSID_KestInput, input_)) || input_.get() == nullptr) {
        Fail("入力を作成できませんでした");
    }
    if (FAILED(KestCreateInstance<IKMouse>(CLSID_KestMouse, mouse_)) || mouse_.get() == nullptr) {
        Fail("マウスを作成できませんでした");
    }
    KestRegisterInstance(IID_KestInputInstance, input_.get());
    KestRegisterInstance(IID_KestMouseInstance, mouse_.get());
    input_->SetWindow(window_.get());
    mouse_->SetWindow(window_.get());
    if (rootJob_.get() != nullptr) rootJob_->SetMouseAndInput(mouse_.get(), input_.get());
}

void KestApp::CreateSound() {
    // Without a sound device the managers stay unpublished and uninitialised.
    KestCreateInstance<IKPcmDevice>(CLSID_KestPcmDevice, pcmDevice_);
    KestCreateInstance<IKMusicMng>(CLSID_KestMusicMng, musicMng_);
    KestCreateInstance<IKSeMng>(CLSID_KestSeMng, seMng_);
    if (pcmDevice_.get() == nullptr) return;
    pcmDevice_->Init(window_.get());
    if (musicMng_.get() != nullptr) musicMng_->Init(pcmDevice_.get());
    if (seMng_.get() != nullptr) seMng_->Init(pcmDevice_.get());
    KestRegisterInstance(IID_KestPcmDeviceInstance, pcmDevice_.get());
    if (musicMng_.get() != nullptr) KestRegisterInstance(IID_KestMusicMngInstance, musicMng_.get());
    if (seMng_.get() != nullptr) KestRegisterInstance(IID_KestSeMngInstance, seMng_.get());
}

void KestApp::CreateFonts() {
    if (FAILED(KestCreateInstance<IKFontMaker>(CLSID_KestFontMaker, fontMaker_)) || fontMaker_.get() == nullptr) {
        Fail("フォントメーカーを作成できませんでした");
    }
    KestRegisterInstance(IID_KestFontMakerTextInstance, fontMaker_.get());
    KestRegisterInstance(IID_KestFontMakerInstance, fontMaker_.get());

    ref_ptr<IKFont> text;
    ref_ptr<IKFont> ruby;
    if (FAILED(KestCreateInstance<IKFont>(CLSID_KestFont, text)) || text.get() == nullptr ||
        FAILED(KestCreateInstance<IKFont>(CLSID_KestFont, ruby)) || ruby.get() == nullptr) {
        Fail("フォントを作成できませんでした");
    }
    const char* face = kp::Lit("ＭＳ Ｐゴシック");
    text->Create(16, face, 4);
    ruby->Create(10, face, 4);

    // White text with a half-transparent black edge of one pixel.
    KestFontStyle style;
    style.flags = KEST_FONTSTYLE_FILL | KEST_FONTSTYLE_FILL2 | KEST_FONTSTYLE_EDGE | KEST_FONTSTYLE_EDGE2;
    style.fill = KestFontColor{0xFF, 0xFF, 0xFF, 0xFF};
    style.fill2 = KestFontColor{0xFF, 0xFF, 0xFF, 0xFF};
    style.edgeSize = 1;
    style.edge = KestFontColor{0, 0, 0, 0x7F};
    style.edge2 = KestFontColor{0, 0, 0, 0x7F};
    fontMaker_->RegisterFontSet(FONTSET_DefaultText, text.get(), &style);
    fontMaker_->RegisterFontSet(FONTSET_DefaultRuby, ruby.get(), &style);
}

void KestApp::Term() {
    // 1. The mode in use is what the settings record; then leave full screen.
    KestRootJob* root = rootJob_.get();
    if (display_.get() != nullptr) {
        int32_t bits = placement_.bitsPerPixel;
        bool fullScreen = placement_.fullScreen;
        display_->GetMode(nullptr, nullptr, &bits, &fullScreen);
        placement_.bitsPerPixel = bits;
        placement_.fullScreen = fullScreen;
        display_->ApplyMode();
        root = display_->GetRootJob();
    }
    // 2. Everything leaves the job tree.
    if (root != nullptr) root->RemoveAllChildren();
    // 3. Unpublish; the counter and the application manager stay published.
    static const GUID* const kUnpublished[] = {
        &IID_KestDisplayInstance,  &IID_KestRootJobInstance,     &IID_KestCounterSingleton,
        &IID_KestWindowInstance,   &IID_KestBgMngInstance,       &IID_KestUnusedInstance,
        &IID_KestMouseInstance,    &IID_KestInputInstance,       &IID_KestPcmDeviceInstance,
        &IID_KestMusicMngInstance, &IID_KestSeMngInstance,       &IID_KestFontMakerInstance,
        &IID_KestFontMakerTextInstance,
    };
    for (const GUID* id : kUnpublished) KestRegisterInstance(*id, nullptr);
}
