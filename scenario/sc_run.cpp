// KestScenario's execution loop and the three ways to run it: Run (the game session's run
// with its director), CallLabel (one label with arguments, nested in a running page, for the
// director's macros) and RunMemory (a scene replayed from the gallery). Also Restart, which
// sets up a new play, and the stage shown before a menu that opens a run.
//
// The loop takes the current frame's row and hands it on by kind: comments are passed over,
// label rows entered, command rows run by the interpreter, page rows built into the current
// page and played by the director. Pages and commands run their own frame loops through the
// application's Step; the quit exception passes through every loop here, and each run puts
// back what it changed before it lets the exception go on.
#include <algorithm>
#include <string>

#include "core/app.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"

namespace {

// The current text of a string setting (copied: the caller may overwrite the value).
std::string SettingText(IKCDBNode* settings, const char* path) {
    IKCDBData* value = settings != nullptr ? settings->GetData(path) : nullptr;
    return value != nullptr && value->GetType() == KEST_CDB_STRING ? static_cast<IKCDBDataString*>(value)->Get()
                                                                   : std::string();
}

}  // namespace

void KestScenario::StepApp() {
    if (IKApp* app = KestGetCurrentApp()) app->Step();
}

// Counts one row and the charge made since the last; a frame runs for every rowsPerFrame rows
// passed and the report comes as the count passes reportRows.
bool KestScenario::SpinWithoutPage(int64_t& rows) {
    const int64_t before = rows;
    rows += 1 + spinCharge_;
    spinCharge_ = 0;
    if (rows / spinLimits_.rowsPerFrame != before / spinLimits_.rowsPerFrame) {
        StepApp();
        // A request posted meanwhile (the window's quit, a new text of the developer channel)
        // is taken here as a page's wait takes it.
        if (GetPendingRequest() != nullptr && ProcessRequest() == KEST_SC_SEQ_END) return true;
    }
    if (before >= spinLimits_.reportRows || rows < spinLimits_.reportRows) return false;
    LogError("%s", "a loop of commands without a page");
    // A nested run (a page's macro) that ends so leaves the play going on: no stop of the play.
    if (runDepth_ <= 1) spinReport_ = FramePosition() + ": a loop of commands without a page";
    return spinLimits_.stop;
}

void KestScenario::ChargeRowsWithoutPage(int32_t rows) {
    if (rows < 1) return;
    spinCharge_ = std::min<int64_t>(spinCharge_ + rows, spinLimits_.reportRows);
}

HRESULT KestScenario::SetSpinLimits(int32_t rowsPerFrame, int32_t reportRows, bool stop) {
    if (rowsPerFrame < 1 || reportRows < 1) return E_INVALIDARG;
    spinLimits_ = {rowsPerFrame, reportRows, stop};
    return S_OK;
}

HRESULT KestScenario::RunLoop() {
    if (runDepth_ == 1) {
        ResetPlayStates();
        firstPage_ = 1;
        labelEnd_ = LabelEnd();
    }
    const std::string down = kp::Lit("↓");
    // Rows since the last page: a loop of command rows keeps the frames going and is reported
    // once when it runs on far longer than any script does without showing a page.
    int64_t spin = 0;
    const int32_t outerErrors = errorsWithoutPage_;
    errorsWithoutPage_ = 0;
    while (!callStack_.empty()) {
        if (ErrorsStopRun()) {
            const std::string code = SettingText(settings_.get(), "exit/code");
            Exit(code.c_str());
            break;
        }
        // A fresh frame that never found its label has no rows to run.
        if (currentFrame_->file == nullptr) {
            if (AdvanceRow() == 2) break;
            continue;
        }
        const int32_t kind = ClassifyRow();
        // Counted once the row is decoded, so that a report names the row and its line.
        if (kind != 3 && SpinWithoutPage(spin)) {
            const std::string code = SettingText(settings_.get(), "exit/code");
            Exit(code.c_str());
            break;
        }
        switch (kind) {
        case 0:
            if (AdvanceRow() == 2) goto done;
            break;
        case 1:
            EnterRowLabel();
            if (AdvanceRow() == 2) goto done;
            break;
        case 2: {
            const KestScScriptFile* file = currentFrame_->file.get();
            const int32_t row = currentFrame_->row;
            if (ExecSequenceCommand(false) == KEST_SC_SEQ_END) {
                const std::string code = SettingText(settings_.get(), "exit/code");
                Exit(code.c_str());
                goto done;
            }
            if (callStack_.empty()) goto done;
            AgeContinualEffects();
            // A command that moved the frame (go, gosub, return) goes on at the row where the
            // frame now stands.
            if (currentFrame_->file.get() == file && currentFrame_->row == row && AdvanceRow() == 2) goto done;
            break;
        }
        default: {
            spin = 0;  // a page
            spinCharge_ = 0;
            const bool read = MarkLabelRead();
            if (currentFrame_->file->Text(KEST_SC_COL_LINE, currentFrame_->row) != down) UpdateSavePoint();
            pages_.NextPage();
            BuildPage(pages_.current.get(), pages_.current.get());
            if (firstPage_) {
                pages_.previous = KestCreateCDBNode();
                firstPage_ = 0;
            }
            if (read) pages_.current->GetLong("page_setting/page_skip/readflag")->Set(1);
            IKScDirector* director = director_.get();
            if (director != nullptr && director->PlayPage() == KEST_SC_SEQ_END) {
                Exit(nullptr);
                goto done;
            }
            errorsWithoutPage_ = 0;  // the player has seen the page
            AgeContinualEffects();
            if (AdvanceRow() == 2) goto done;
            break;
        }
        }
    }
done:
    errorsWithoutPage_ = outerErrors;
    if (runDepth_ == 1) {
        if (IKCDBNode* settings = settings_.get()) {
            settings->GetLong("avg/auto_play/state")->Set(0);
            settings->GetLong("avg/skip_to_menu/state")->Set(0);
        }
    }
    return S_OK;
}

HRESULT KestScenario::Run(IKScDirector* director) {
    if (director == nullptr) return E_FAIL;
    SetVariable("%memory%", 0);
    SaveGlobalData();
    StepApp();
    director_ = ref_ptr<IKScDirector>(director);  // held before the one held so far goes
    const int32_t depth = runDepth_;
    try {
        director_->Init(this);
        StepApp();
        ++runDepth_;
        RunLoop();
        --runDepth_;
        StepApp();
        director_->Term();
        director_.release();
        SaveGlobalData();
    } catch (KestAppQuitException&) {
        runDepth_ = depth;
        SaveGlobalData();
        if (IKScDirector* held = director_.get()) held->Term();
        director_.release();
        SaveGlobalData();
        throw;
    }
    return S_OK;
}

void KestScenario::SetArguments(const char* const* args) {
    IKCDBNode* local = local_.get();
    if (local == nullptr) return;
    for (int32_t i = 0; i < 9; ++i) {
        const std::string path = "define/arg" + std::to_string(i + 1);
        local->GetString(path.c_str())->Set(args != nullptr && args[i] != nullptr ? args[i] : "");
    }
}

// What a nested run puts back when it ends, also when the quit exception passes: the caller's
// call stack, run depth, save-point switch and director.
struct KestScenario::NestedRun {
    explicit NestedRun(KestScenario& player, IKScDirector* director)
        : player(player), hadNone(player.director_.get() == nullptr), director(player.director_),
          savePointSwitch(player.savePointSwitch_), depth(player.runDepth_) {
        if (director != nullptr) player.director_ = ref_ptr<IKScDirector>(director);
        stack.swap(player.callStack_);
        player.currentFrame_ = nullptr;
    }
    ~NestedRun() {
        player.callStack_ = std::move(stack);
        player.SyncCurrentFrame();
        player.runDepth_ = depth;
        player.savePointSwitch_ = savePointSwitch;
        player.director_ = director;
    }

    KestScenario& player;
    const bool hadNone;
    ref_ptr<IKScDirector> director;
    const uint8_t savePointSwitch;
    const int32_t depth;
    std::list<KestScCallFrame> stack;
};

void KestScenario::RunNestedLoop(NestedRun& nested, bool raiseDepth) {
    savePointSwitch_ = 0;
    IKScDirector* running = director_.get();
    if (nested.hadNone) {
        running->Init(this);
        StepApp();
    }
    try {
        if (raiseDepth) ++runDepth_;
        RunLoop();
        if (raiseDepth) --runDepth_;
        if (nested.hadNone) {
            StepApp();
            running->Term();
        }
    } catch (KestAppQuitException&) {
        if (nested.hadNone) running->Term();
        throw;
    }
    savePointSwitch_ = nested.savePointSwitch;
}

HRESULT KestScenario::CallLabel(IKScDirector* director, const char* label, const char* arg1, const char* arg2,
                                const char* arg3, const char* arg4, const char* arg5, const char* arg6,
                                const char* arg7, const char* arg8, const char* arg9) {
    if (director == nullptr && director_.get() == nullptr) return E_FAIL;
    NestedRun nested(*this, director);
    ++runDepth_;
    if (FAILED(GoEx(label))) return S_OK;
    SetArguments(nullptr);
    const char* const args[9] = {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9};
    SetArguments(args);
    RunNestedLoop(nested, false);
    SetArguments(nullptr);
    return S_OK;
}

// As CallLabel without arguments; the run depth is raised around the loop only, and
// "%memory%" tells the scene that it is a replay (1 with `first`, else 2) until it ends.
HRESULT KestScenario::RunMemory(IKScDirector* director, const char* label, bool first) {
    if (director == nullptr && director_.get() == nullptr) return E_FAIL;
    NestedRun nested(*this, director);
    if (FAILED(GoEx(label))) return S_OK;
    SetVariable("%memory%", first ? 1 : 2);
    RunNestedLoop(nested, true);
    SetVariable("%memory%", 0);
    return S_OK;
}

HRESULT KestScenario::Restart(const char* label) {
    ResetPageNodes();
    local_ = KestCreateCDBNode();
    ResetLocalFromDefaults();
    ClearHistory();
    callStack_.clear();
    currentFrame_ = nullptr;
    savePoint_ = KestScSavePoint();
    loadedSaveInfo_.release();
    SetVariable("%memory%", 0);
    return label != nullptr ? Go(label) : S_OK;
}

HRESULT KestScenario::ShowStageBeforeMenu() {
    if (!firstPage_) return S_OK;
    ref_ptr<IKCDBNode> kept = pages_.current;
    ref_ptr<IKCDBNode> stage = KestCreateCDBNode();
    if (stage.get() != nullptr && kept.get() != nullptr) {
        stage->CopyFrom(kept.get());
        stage->DeleteNode("text");
        stage->DeleteNode("effect/line");
        stage->DeleteNode("page_setting");
        stage->GetLong("page_setting/window/hide")->Set(1);
        pages_.current = stage;
        try {
            if (IKScDirector* director = director_.get()) director->PlayPage();
        } catch (KestAppQuitException&) {
            pages_.current = kept;
            throw;
        }
        pages_.current = kept;
    }
    AgeContinualEffects();
    firstPage_ = 0;
    return S_OK;
}
