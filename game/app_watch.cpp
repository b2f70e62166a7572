// AppClass::Step: the engine's frame, then two watches that keep a run from going wrong
// unseen. A headless game whose input script has run out ends itself 60 s of play after the
// later of the script's last line and the last thing that happened (nothing else would ever end
// it: the title waits for input), by the rule kesttool's previews end by
// (platform/script_idle.h). The first failed write of the global save data in the run is told
// to the player on screen, once.
#include <string>

#include "core/report.h"
#include "game/app_class.h"
#include "game/common_dialog.h"
#include "platform/headless.h"
#include "platform/script_idle.h"
#include "platform/text.h"
#include "scenario/sc_global_record.h"
#include "scenario/sc_scenario.h"

namespace {

// The progress notice stands like the quick save's failure notice.
constexpr int32_t kNoticeOrder = 300;
constexpr int32_t kNoticeMs = 4000;

// Where the play stands, for the report of a run that was ended: the script row the player is
// at, or the screens outside the scenario (CP932, as the script's file name).
std::string PlayPlace(IKScPlayer* player) {
    auto* scenario = dynamic_cast<KestScenario*>(player);
    const KestScCallFrame* frame = scenario != nullptr ? scenario->GetCurrentFrame() : nullptr;
    if (frame == nullptr || frame->row < 0) return "outside the scenario (the title or one of its screens)";
    const std::string file = frame->file != nullptr ? frame->file->name : std::string("memory");
    return "in the scenario at " + file + "(" + std::to_string(frame->row) + ")";
}

}  // namespace

HRESULT AppClass::Step() {
    const HRESULT result = KestApp::Step();
    // The notice runs frames of its own, each through here: the watches do not nest.
    if (watching_ || IsQuitRequested()) return result;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(watching_);
    EndRunAfterScript();
    TellProgressNotSaved();
    return result;
}

void AppClass::EndRunAfterScript() {
    if (scriptRanOut_ || !kp::headless::IsActive() || !kp::headless::ScriptFromProgram()) return;
    const uint32_t now = kp::headless::Now();
    if (const char* what = activity_.Sample()) idle_.Activity(now, what);
    if (!idle_.Reached(now)) return;
    scriptRanOut_ = true;
    const std::string line = "the input script ran out: " + std::to_string(kp::kScriptIdleLimitMs / 1000) + " s of play after " +
                             idle_.CountedFrom() + " the game still runs at " + std::to_string(now) + " ms; the play stood " +
                             PlayPlace(player_.get()) +
                             "; the run ends (a line at the end of the script, e.g. \"+60000 idle\", gives it longer)";
    KestTellUser(line);
    RequestQuit(0);
}

void AppClass::TellProgressNotSaved() {
    const KestScGlobalSaveRecord& record = KestScGlobalSaves();
    if (progressTold_ || record.failures == 0) return;
    progressTold_ = true;
    KestSystemLog().Print("global save data: the player is told on screen that the progress is not saved");
    const std::string text = std::string(kp::Lit("進行状況の保存に失敗しました。\n")) + record.file + kp::Lit("に書き込めません");
    AvgShowMessage(text.c_str(), 0, kNoticeMs, kNoticeOrder);
}
