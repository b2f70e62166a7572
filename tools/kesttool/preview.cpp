// kesttool's previews: their end when nothing happens any more, and their copy of the saves
// (see preview.h).
#include "tools/kesttool/preview.h"

#include <algorithm>

#include "core/app.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/play_wait.h"

namespace kesttool {

namespace {

IdleEnd* g_watching = nullptr;
bool g_keepSaves = false;

// Escapes before the close, and the time between ending steps.
constexpr uint32_t kEscapes = 3;
constexpr uint32_t kStepMs = 1000;
constexpr uint32_t kKeyHeldMs = 50;

bool Due(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

}  // namespace

IdleEnd::~IdleEnd() {
    if (g_watching == this) g_watching = nullptr;
}

void IdleEnd::Start() {
    started_ = true;
    last_ = kp::headless::Now();
    activity_.Sample();
    g_watching = this;
}

void IdleEnd::Touch() {
    if (started_) last_ = kp::headless::Now();
}

std::string IdleEnd::Line() {
    return "stopped waiting: nothing happened for " + std::to_string(kIdleLimitMs) + " ms";
}

std::string IdleEnd::GaveUpLine() {
    return "the preview did not close after " + std::to_string(kCloses) + " window closes a second apart; the run stops";
}

int IdleEnd::EndOnQuit(const std::function<void(const std::string&)>& print, const std::string& closed) const {
    if (reached_) print(Line());
    if (gaveUp_) return Fail(GaveUpLine());
    print(closed);
    return 0;
}

void IdleEnd::WatchFrame() {
    if (g_watching != nullptr) g_watching->Watch();
}

void IdleEnd::Watch() {
    const uint32_t now = kp::headless::Now();
    if (!reached_) {
        if (!IdleLimitReached(now, last_, activity_)) return;
        reached_ = true;
        next_ = now;
    }
    if (Due(now, next_)) End(now);
}

// One ending step: Escape down, then up, kEscapes times; then the window's close, again every
// step while the run goes on, kCloses times; then the tool's own quit, which no screen can
// refuse (the run ends by the quit as by a close).
void IdleEnd::End(uint32_t now) {
    if (ending_ == Ending::kEscape && step_ < 2 * kEscapes) {
        const bool down = step_ % 2 == 0;
        kp::headless::InjectKey(kp::VK_ESCAPE, down);
        next_ = now + (down ? kKeyHeldMs : kStepMs - kKeyHeldMs);
    } else if (closes_ < kCloses) {
        kp::headless::InjectClose();
        ++closes_;
        next_ = now + kStepMs;
    } else {
        gaveUp_ = true;
        next_ = now + kStepMs;
        if (IKApp* app = KestGetCurrentApp()) app->RequestQuit(0);
    }
    ++step_;
}

HRESULT PreviewApp::Step() {
    IdleEnd::WatchFrame();
    return AppClass::Step();
}

AppClass* MakePreviewApp() { return new PreviewApp(); }

bool TakeKeepSaves(Args& args) {
    const auto end = std::remove(args.begin(), args.end(), std::string("--keep-saves"));
    const bool keep = end != args.end();
    args.erase(end, args.end());
    if (keep) {
        KestGameSetup::SetDefaultSaves(KestGameSetup::Saves::kFolder);
        g_keepSaves = true;
    }
    return keep;
}

bool KeepsSaves() { return g_keepSaves; }

}  // namespace kesttool
