// The live script receiver of the developer mode: the game waits for script text that the
// writer's tool sends (kesttool send, through the developer channel of platform/dev_channel.h)
// and runs it, either as a piece of script of its own ("exec_this") or by starting the
// project's scenario at a row of a file ("exec_from"), then waits again until Escape ends it.
//
// Received text is outside input. It is parsed by KestScParseDebugPayload (fuzzed), runs only
// as script of the game folder's project (every resource name goes through the stream
// manager as everywhere), and an "exec_from" file name is only matched against the loaded
// script files, never opened as a path.
#include <string>
#include <string_view>

#include "audio/music_mng.h"
#include "core/app.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/job.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/csv_read.h"
#include "platform/dev_channel.h"
#include "platform/text.h"
#include "platform/window.h"
#include "scenario/sc_debug_payload.h"
#include "scenario/sc_scenario.h"
#include "sprite/sprite_base.h"
#include "sprite/text_panel.h"

namespace {

constexpr char kReceiverTitle[] = "KestScenarioTest";

// Makes the main window topmost and the foreground window for a run, and puts both back.
class TopmostRun {
public:
    explicit TopmostRun(HWND window) : window_(window), previous_(kp::GetForegroundWindow()) {
        if (window_ == nullptr) return;
        kp::SetWindowPos(window_, kp::HWND_TOPMOST, 0, 0, 0, 0, kp::SWP_NOMOVE | kp::SWP_NOSIZE);
        kp::SetForegroundWindow(window_);
    }
    ~TopmostRun() {
        if (window_ == nullptr) return;
        kp::SetWindowPos(window_, kp::HWND_NOTOPMOST, 0, 0, 0, 0, kp::SWP_NOMOVE | kp::SWP_NOSIZE);
        // Only a window of this program can be brought back; it may have gone meanwhile.
        if (previous_ != nullptr && kp::IsWindow(previous_)) kp::SetForegroundWindow(previous_);
    }
    TopmostRun(const TopmostRun&) = delete;
    TopmostRun& operator=(const TopmostRun&) = delete;

private:
    HWND window_;
    HWND previous_;
};

bool Released(IKInput* input, uint32_t action) { return (input->GetState(action) & KEST_INPUT_RELEASED) != 0; }

}  // namespace

void KestScenario::DebugJob::OnFrame() {
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    if (input == nullptr || player == nullptr) return;
    for (uint32_t action : {27u, 8u}) {
        if (Released(input, action)) {
            player->PostRequest("quit", nullptr);
            endMark = true;
        }
    }
    if (Released(input, 4u)) player->PostRequest("quit", nullptr);
}

LRESULT KestScenario::OnDebugMessage(HWND, UINT message, WPARAM, LPARAM lParam, KestWindowCallbackInfo&) {
    if (message != kp::WM_COPYDATA) return 0;
    const auto* data = static_cast<const kp::COPYDATASTRUCT*>(kp::MessagePointer(lParam));
    if (data == nullptr || data->lpData == nullptr || data->cbData > kp::kDevChannelCap) return 0;
    const std::string text = KestScDebugText(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
    if (!KestScIsDebugText(text)) return 0;
    receivedText_ = text;
    PostRequest("quit", nullptr);
    return 0;
}

void KestScenario::CopyNameModToLocal() {
    IKCDBNode* settings = settings_.get();
    IKCDBNode* local = local_.get();
    if (settings == nullptr || local == nullptr) return;
    if (IKCDBNode* target = local->CreateNode("namemod")) target->CopyFrom(settings->CreateNode("namemod"));
}

void KestScenario::RunReceivedScript(IKScDirector* director, const std::string& script) {
    IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance);
    TopmostRun topmost(window != nullptr ? window->GetHandle() : nullptr);
    // "tmp" goes again whichever way the run ends, the quit exception included.
    struct RemoveTmp {
        KestScenario* player;
        ~RemoveTmp() { player->RemoveFile("tmp"); }
    } removeTmp{this};
    ref_ptr<KestMemStream> stream(new KestMemStream());
    if (!script.empty()) stream->Write(script.data(), static_cast<uint32_t>(script.size()));
    stream->Seek(0);
    LoadTables();
    ClearScripts();
    LoadProject(true);
    AppendFile(stream.get(), "tmp");
    Restart(nullptr);
    if (FAILED(EnterFileRow("tmp", 1))) {
        LogError(kp::Lit("開始位置が見つかりません(%s,%d)"), "tmp", 1);
        return;
    }
    CopyNameModToLocal();
    Run(director);
}

void KestScenario::RestoreStageAbove() {
    if (currentFrame_ == nullptr || currentFrame_->file == nullptr) return;
    const KestScScriptFile& file = *currentFrame_->file;
    bool haveMusic = false;
    bool haveBg = false;
    int32_t music = 0;
    int32_t volume = 0;
    int32_t bg = 0;
    for (int32_t r = currentFrame_->row; r >= 1 && !(haveMusic && haveBg); --r) {
        const std::string seq = file.Text(KEST_SC_COL_SEQ, r);
        if (!seq.empty() && (seq[0] == '@' || seq[0] == '&')) break;
        if (!seq.empty() && (seq[0] == '*' || seq[0] == '#')) continue;
        if (!haveMusic) {
            const std::string cell = ExpandDefines(file.Text(KEST_SC_COL_MUSIC, r).c_str());
            if (!cell.empty()) {
                const size_t comma = cell.find(',');
                music = KestCsvParseInt(cell.substr(0, comma).c_str());
                volume = comma == std::string::npos ? 0 : KestCsvParseInt(cell.substr(comma + 1).c_str());
                haveMusic = true;
            }
        }
        if (!haveBg) {
            const std::string cell = ExpandDefines(file.Text(KEST_SC_COL_BG, r).c_str());
            if (!cell.empty()) {
                bg = KestCsvParseInt(cell.c_str());
                haveBg = true;
            }
        }
    }
    IKCDBNode* page = pages_.current.get();
    if (page == nullptr) return;
    if (haveBg) page->GetLong("plane/bg/no")->Set(bg);
    if (haveMusic) {
        page->GetLong("music/no")->Set(music);
        page->GetLong("music/volume")->Set(volume);
    }
}

void KestScenario::RunReceivedFrom(IKScDirector* director, const std::string& file, int32_t row) {
    IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance);
    TopmostRun topmost(window != nullptr ? window->GetHandle() : nullptr);
    LoadTables();
    LoadProject(false);
    Restart(nullptr);
    CopyNameModToLocal();
    // The name is looked up among the loaded files only; an unknown one runs nothing. A row
    // without a numbered row above it in its label (row 0, say) runs from the label's start,
    // where the failed entry left the frame. The row comes from the sent text: the smallest
    // number has no predecessor, and every row below 1 finds the same label.
    const int32_t above = row > 1 ? row - 1 : 0;
    if (FAILED(EnterFileRow(file.c_str(), above)) && (currentFrame_ == nullptr || currentFrame_->file == nullptr)) {
        LogError(kp::Lit("開始位置が見つかりません(%s,%d)"), file.c_str(), row);
        return;
    }
    RestoreStageAbove();
    if (director == nullptr) return;
    StepApp();
    director_ = ref_ptr<IKScDirector>(director);
    const int32_t depth = runDepth_;
    try {
        director->Init(this);
        StepApp();
        director->PlayPage();
        StepApp();
        ++runDepth_;
        RunLoop();
        --runDepth_;
        StepApp();
        director->Term();
        director_.release();
    } catch (KestAppQuitException&) {
        runDepth_ = depth;
        director->Term();
        director_.release();
        throw;
    }
}

HRESULT KestScenario::RunDebugReceiver(IKScDirector* director) {
    IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance);
    const HWND hwnd = window != nullptr ? window->GetHandle() : nullptr;
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    ref_ptr<KestWindowCallback> handler = KestCreateCallback_mr5(this, &KestScenario::OnDebugMessage);
    ref_ptr<DebugJob> job(new DebugJob(this));
    ref_ptr<KestSprite> prompt;

    // Everything the receiver changes is undone on every way out, the quit exception included;
    // the normal end does the same in the order of its steps first.
    struct Scope {
        IKWindow* window;
        HWND hwnd;
        std::string title;
        ref_ptr<KestWindowCallback>& handler;
        ref_ptr<DebugJob>& job;
        ref_ptr<KestSprite>& prompt;
        ~Scope() {
            kp::CloseDevChannel();
            if (prompt.get() != nullptr) prompt->RemoveFromParent();
            job->player = nullptr;
            job->RemoveFromParent();
            if (window != nullptr) window->RemoveCallback(handler.get());
            if (hwnd != nullptr) kp::SetWindowText(hwnd, title.c_str());
        }
    } scope{window, hwnd, hwnd != nullptr ? kp::GetWindowText(hwnd) : std::string(), handler, job, prompt};

    receivedText_.clear();
    if (hwnd != nullptr) kp::SetWindowText(hwnd, kReceiverTitle);
    if (window != nullptr) window->AddCallback(handler);
    if (root != nullptr) root->AddChild(job.get(), 0);
    // Refusals of the channel go to the system log (the platform cannot reach it).
    kp::OpenDevChannel(hwnd, [](const std::string& line) { KestSystemLog().Print(line); });
    StepApp();

    for (;;) {
        prompt = KestCreateTextPanel();
        if (prompt.get() != nullptr) {
            KestTextPanelSetAutoSize(prompt.get(), true, true);
            KestTextPanelAddText(prompt.get(), kp::Lit("デバグ情報待ちうけ中です。"));
            KestTextPanelAddLineBreak(prompt.get());
            KestTextPanelAddText(prompt.get(), kp::Lit("ESCで終了します。"));
            KestTextPanelAddLineBreak(prompt.get());
            KestTextPanelAddText(prompt.get(), " ");
            KestTextPanelAddLineBreak(prompt.get());
            KestTextPanelAddText(prompt.get(), kp::Lit("中ボタンで、待ち受け画面に戻ります"));
            if (root != nullptr) root->AddChild(prompt.get(), 10000);
        }
        while (!job->endMark && receivedText_.empty()) StepApp();
        if (prompt.get() != nullptr) prompt->RemoveFromParent();
        prompt.release();
        StepApp();
        if (job->endMark) break;

        ResetPageNodes();
        ClearPendingRequest();
        std::string text;
        text.swap(receivedText_);
        const KestScDebugPayload payload = KestScParseDebugPayload(text);
        if (payload.kind == KestScDebugPayload::kBadData) {
            KestWarning().Print(kp::Lit(payload.Message()));
            break;
        }
        if (payload.kind == KestScDebugPayload::kExecThis) {
            RunReceivedScript(director, payload.script);
        } else if (payload.kind == KestScDebugPayload::kExecFrom) {
            RunReceivedFrom(director, payload.file, payload.row);
        } else {
            KestWarning().Print(kp::Lit(payload.Message()));
        }
        if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(0);
        StepApp();
    }

    kp::CloseDevChannel();
    job->RemoveFromParent();
    StepApp();
    if (window != nullptr) window->RemoveCallback(handler.get());
    if (hwnd != nullptr) kp::SetWindowText(hwnd, scope.title.c_str());
    LoadTables();
    LoadProject(false);
    Restart(nullptr);
    return S_OK;
}
