// kesttool game namecheck | nameq | fin: the name dialog's OK, the name query drawn, and frames
// of the fin sequence's snow.
//
//   kesttool game namecheck "<family>" "<given>"
//       runs OK on a headless name dialog holding the names (UTF-8) and prints each box as
//       "box <caption>: <text>", then "accepted", "refused" or "open", then "family <text>" and
//       "given <text>" (the names kept when accepted, else what the edits show);
//   kesttool game nameq <game folder> <out.png> "<prompt>"
//       draws the open query and prints "window <w>x<h> at <x>,<y>" and "button <i> parts <p>
//       at <x>,<y>" (positions on the screen);
//   kesttool game fin <game folder> <out-folder> [--seed N] --at <ms>[,<ms>...]
//       shows the closing picture with its five flakes (the generator seeded with N, default
//       1) and writes fin-<ms>.png at each time after the flakes were made, with a line
//       "flake <i> x <x> y <y> alpha <a>" per flake and time.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "platform/dialog.h"
#include "platform/dialog_box.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "screens/fin_snow.h"
#include "screens/name_dialog.h"
#include "screens/name_query.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/game_ending.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

std::string EditText(HWND dialog, int32_t id) {
    char buffer[64];
    kp::GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return kp::SjisToUtf8Lossy(buffer);
}

}  // namespace

namespace kesttool {

int RunGameNameCheck(const Args& a) {
    if (a.size() != 3) return UsageError("game");
    std::string family, given;
    if (!kp::Utf8ToSjis(a[1], family) || !kp::Utf8ToSjis(a[2], given)) {
        return Misuse("the names are not UTF-8 that CP932 can hold");
    }
    kp::WNDCLASS wc;
    wc.proc = PlainProc;
    kp::RegisterClass(wc);
    HWND main = kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP, 0, 0, 800, 600, nullptr);
    AvgSetNameDialogNames("", "");
    HWND dialog = main != nullptr ? AvgCreateNameDialog(main) : nullptr;
    if (dialog == nullptr) return Fail("the name dialog could not be made");
    // The edits hold what a player could type: at most their limit, whole characters.
    kp::SetDlgItemText(dialog, 1001, family.c_str());
    kp::SetDlgItemText(dialog, 1002, given.c_str());
    kp::headless::ClearMessageBoxes();
    kp::SendMessage(dialog, kp::WM_COMMAND, kp::IDOK, 0);
    bool refused = false;
    for (const auto& box : kp::headless::MessageBoxes()) {
        const std::string caption = kp::SjisToUtf8Lossy(box.caption);
        std::string text = kp::SjisToUtf8Lossy(box.text);
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "\\n");
        std::printf("box %s: %s\n", caption.c_str(), text.c_str());
        refused = refused || caption != "制限文字数を超えています";
    }
    if (!kp::IsWindow(dialog)) {
        std::string last, first;
        AvgGetNameDialogNames(last, first);
        std::printf("accepted\nfamily %s\ngiven %s\n", kp::EchoText(kp::SjisToUtf8Lossy(last)).c_str(),
                    kp::EchoText(kp::SjisToUtf8Lossy(first)).c_str());
    } else {
        std::printf("%s\nfamily %s\ngiven %s\n", refused ? "refused" : "open", kp::EchoText(EditText(dialog, 1001)).c_str(),
                    kp::EchoText(EditText(dialog, 1002)).c_str());
        kp::DestroyWindow(dialog);
    }
    return 0;
}

int RunGameNameQuery(const Args& a) {
    if (a.size() != 4) return UsageError("game");
    std::string prompt;
    if (!kp::Utf8ToSjis(a[3], prompt)) return Misuse("the prompt is not UTF-8 that CP932 can hold");
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    if (const auto ended = StartGameRun(game)) return *ended;
    KestSkipFade();
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return Fail("no root job");
    ref_ptr<NameEnteryQueryWindow> query(new NameEnteryQueryWindow());
    query->SetText(prompt.c_str());
    root->AddChild(query.get(), 100000);
    KestRunFrame();
    const int32_t w = query->GetSize()[0], h = query->GetSize()[1];
    const int32_t x = (800 - w) / 2, y = (600 - h) / 2;
    query->SetPosition(x, y, 0);
    query->SetState("open");
    while (query->IsBusy()) KestRunFrame();
    KestRunFrame();
    IKWindow* main = game.App()->GetWindow();
    if (main == nullptr || !kp::CaptureFrame(main->GetHandle(), a[2])) return Fail(CannotWrite(a[2]));
    std::printf("window %dx%d at %d,%d\n", w, h, x, y);
    static const int32_t parts[3] = {2, 8, 6};
    for (int32_t i = 0; i < 3; ++i) {
        const float* at = query->GetButton(i)->GetPosition();
        std::printf("button %d parts %d at %d,%d\n", i, parts[i], x + static_cast<int32_t>(at[0]),
                    y + static_cast<int32_t>(at[1]));
    }
    query->RemoveFromParent();
    return 0;
}

int RunGameFin(const Args& a) {
    if (a.size() < 5) return UsageError("game");
    uint32_t seed = 1;
    std::vector<uint32_t> times;
    for (size_t i = 3; i + 1 < a.size(); i += 2) {
        if (a[i] == "--seed") {
            if (!ParseU32(a[i + 1], seed)) return Misuse("bad value for --seed: " + a[i + 1]);
        } else if (a[i] == "--at") {
            std::stringstream list(a[i + 1]);
            std::string item;
            while (std::getline(list, item, ',')) {
                uint32_t ms = 0;
                if (!ParseU32(item, ms) || ms > 3600000) return Misuse("bad time for --at: " + item);
                times.push_back(ms);
            }
        } else {
            return UsageError("game");
        }
    }
    if (times.empty() || a.size() % 2 == 0) return UsageError("game");
    if (const int status = MakeOutputFolder(a[2])) return status;
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    if (const auto ended = StartGameRun(game)) return *ended;
    KestSkipFade();
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return Fail("no root job");
    ref_ptr<KestSpriteBg> fin = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestLoadBg("pic/parts/staffroll/fin.pgx", 5);
    fin->SetBgCell(picture.get());
    root->AddChild(fin.get(), 100);
    kp::SeedScriptRandom(seed);
    ref_ptr<Fin_Snow> flakes[5];
    for (ref_ptr<Fin_Snow>& flake : flakes) {
        flake = ref_ptr<Fin_Snow>(new Fin_Snow());
        root->AddChild(flake.get(), 150);
    }
    const uint32_t start = kp::headless::Now();
    IKWindow* main = game.App()->GetWindow();
    for (uint32_t ms : times) {
        while (kp::headless::Now() - start < ms) KestRunFrame();
        KestRunFrame();
        const std::string png = (std::filesystem::path(a[2]) / ("fin-" + std::to_string(ms) + ".png")).string();
        if (main == nullptr || !kp::CaptureFrame(main->GetHandle(), png)) return Fail(CannotWrite(png));
        for (int32_t i = 0; i < 5; ++i) {
            KestSpriteBg* flake = flakes[i]->GetFlake();
            std::printf("flake %d x %d y %d alpha %d\n", i, static_cast<int32_t>(flake->GetPosition()[0]),
                        static_cast<int32_t>(flake->GetPosition()[1]), flake->GetAlpha());
        }
    }
    return 0;
}

}  // namespace kesttool
