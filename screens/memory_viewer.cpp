// The picture viewer of the gallery: a group's seen pictures one after the other at full
// size, each brought in by a cross fade; the arrows and the wheel scroll a picture that is
// wider or narrower than the screen by a twentieth of its width over 300 ms.
#include <string>

#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/common_parts.h"
#include "game/screen_fade.h"
#include "render/bg_mng.h"
#include "screens/memory_gallery.h"

namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScrollMs = 300;
// Input actions: the wheel and the arrow keys (virtual keys).
constexpr uint32_t kWheelDown = 137, kRight = 39, kDown = 40;
constexpr uint32_t kWheelUp = 136, kLeft = 37, kUp = 38;

bool AnyTriggered(IKInput* input, uint32_t a, uint32_t b, uint32_t c) {
    return input != nullptr && (input->IsTriggered(a) || input->IsTriggered(b) || input->IsTriggered(c));
}

void RunWhileBusy(KestScWindow* window) {
    while (window->IsBusy()) KestRunFrame();
}

}  // namespace

void MemoryRunPictureViewer(YornMemoryCgWin* window, const MemoryCgGroup& group) {
    if (window == nullptr || group.seen == 0) return;
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);

    window->SetState("close");
    RunWhileBusy(window);
    ref_ptr<KestSpriteBg> view = KestCreateSpriteBg();
    view->SetVisible(false);
    if (root != nullptr) root->AddChild(view.get(), 200);

    mv_ip curve;
    for (int32_t i = 0; i < 9; ++i) {
        if ((group.seen & (1u << i)) == 0) continue;
        AvgFreezeScreen();
        IKCDBNode* table = window->GetTable();
        IKCDBDataString* file =
            table != nullptr ? table->FindString((std::to_string(group.numbers[i]) + "/filename").c_str()) : nullptr;
        const std::string name = file != nullptr && file->Get() != nullptr ? file->Get() : "";
        // The stream manager refuses ".." and rooted names and collapses the inner "//".
        ref_ptr<IKBg> picture = KestLoadBg(("pic//" + name).c_str(), 5);
        view->SetBgCell(picture.get());
        const RECT whole = AvgWholeRect(picture.get());
        const int32_t w = whole.right - whole.left;
        const int32_t x = (kScreenWidth - w) / 2;
        view->SetPosition(x, 0, 0);
        view->SetVisible(true);
        AvgCrossFade(700);
        // The click that chose the thumbnail must not end the picture at once.
        while (input != nullptr && input->AnyPressed()) KestRunFrame();

        int32_t from = x, target = x;
        KestTimeCounter counter;
        counter.Reset(0, 0);
        for (;;) {
            const bool moving = counter.GetUserValue() != 0;
            if (AnyTriggered(input, kWheelDown, kRight, kDown)) {
                if (moving) from = AvgInterpolateByCurve(&curve, kScrollMs, counter.GetTime(), from, target);
                target -= w / 20;
                if (target < kScreenWidth - w) target = kScreenWidth - w;
                counter.Reset(0, 1);
            } else if (AnyTriggered(input, kWheelUp, kLeft, kUp)) {
                if (moving) from = AvgInterpolateByCurve(&curve, kScrollMs, counter.GetTime(), from, target);
                target += w / 20;
                if (target > 0) target = 0;
                counter.Reset(0, 1);
            } else if (input != nullptr && input->AnyPressed()) {
                break;
            }
            if (counter.GetUserValue() != 0) {
                const int32_t elapsed = counter.GetTime();
                view->SetPosition(AvgInterpolateByCurve(&curve, kScrollMs, elapsed, from, target), 0, 0);
                if (elapsed >= kScrollMs) {
                    counter.Reset(0, 0);
                    from = target;
                }
            }
            KestRunFrame();
        }
    }
    AvgFreezeScreen();
    view->RemoveFromParent();
    AvgCrossFade(700);
    window->SetState("open");
    RunWhileBusy(window);
}
