// Where a headless play run waits: the topmost screen that takes input and the script row the
// player stands on (see play_wait.h).
#include "tools/kesttool/play_wait.h"

#include <cstdio>

#include "core/face_marks.h"
#include "director/kest_sc_director.h"
#include "game/run_activity.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "sprite/sc_text_marks.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/command.h"

namespace kesttool {

namespace {

std::string Screen(KestScDirector* director) {
    if (const char* modal = AvgTopScreen()) return modal;
    if (director == nullptr) return "stage";
    if (KestScMenuWindow* menu = director->GetMenuWindow(); menu != nullptr && menu->GetParent() != nullptr) return "choice menu";
    if (KestScTextWindow* text = director->GetTextWindow(); text != nullptr && text->IsWaitCursor()) return "page";
    return "stage";
}

std::string Position(IKScPlayer* player) {
    auto* scenario = dynamic_cast<KestScenario*>(player);
    const KestScCallFrame* frame = scenario != nullptr ? scenario->GetCurrentFrame() : nullptr;
    // An open choice menu is named at its $menu_begin row, where it is written, as its other
    // reports name it; the player stands on its $menu_end row meanwhile.
    if (scenario != nullptr && !scenario->GetOpenMenuPlace().empty()) {
        return KestTextForPerson(scenario->GetOpenMenuPlace());
    }
    if (frame == nullptr || frame->row < 0) return "no script row";
    // Rows sent from memory (the developer channel) have no file: they are named as the
    // player's own reports name them.
    const std::string file = frame->file != nullptr ? KestTextForPerson(frame->file->name) : "memory";
    return file + "(" + std::to_string(frame->row) + ")";
}

}  // namespace

bool IdleLimitReached(uint32_t now, uint32_t& last, AvgRunActivity& activity) {
    if (activity.Sample() != nullptr) last = now;
    return kp::ScriptIdleReached(now, last);
}

std::string ShownText(const std::string& cp932, IKScPlayer* player) {
    const std::string shown = KestScDrawnText(cp932.c_str(), player != nullptr ? player->GetLocalNode() : nullptr);
    // One page, one line: a line feed of the text stays visible without breaking it.
    std::string line;
    for (size_t i = 0; i < shown.size(); i += kp::SjisCharLen(shown, i)) {
        if (shown[i] == '\n') line += "\\n";
        else line.append(shown, i, kp::SjisCharLen(shown, i));
    }
    return KestTextForPerson(line);
}

std::string ScriptRow(IKScPlayer* player) { return Position(player); }

std::string RefusedAnswer(IKScPlayer* player, int32_t id) {
    return "the choice menu in " + Position(player) + " offers no entry " + std::to_string(id);
}

std::string WaitPlace(IKScPlayer* player, KestScDirector* director) {
    return Screen(director) + " in " + Position(player);
}

void PrintUtf8(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    kesttool::FlushPrinted();
}

std::string PageLine(uint32_t number, const std::string& position, uint32_t ms, const std::string& result,
                     const std::string& name, const std::string& text) {
    return "page " + std::to_string(number) + " " + position + " " + std::to_string(ms) + " ms -> " + result + " [" + name +
           "] [" + text + "]";
}

std::string PagePosition(IKCDBNode* page) {
    return KestTextForPerson(KestNodeValueText(page, "exec_ptr/label") + ":" + KestNodeValueText(page, "exec_ptr/lineno"));
}

std::string NumberedPng(const char* prefix, uint32_t n, int digits) {
    std::string number = std::to_string(n);
    if (number.size() < static_cast<size_t>(digits)) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    return prefix + number + ".png";
}

}  // namespace kesttool
