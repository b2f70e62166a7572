// The error boxes a headless run showed (see error_boxes.h).
#include "tools/kesttool/error_boxes.h"

#include <cstdio>
#include <string>

#include "core/face_marks.h"
#include "core/out_of_memory.h"
#include "core/report.h"
#include "game/app_class.h"
#include "platform/echo_text.h"
#include "platform/headless.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"

namespace kesttool {

namespace {

// The box count when the last count line was printed; none yet while it is SIZE_MAX.
size_t g_countedAt = SIZE_MAX;

}  // namespace

size_t ErrorBoxCount() {
    const std::string& caption = KestWarning().GetCaption();
    size_t count = 0;
    for (const kp::headless::MessageBoxRecord& box : kp::headless::MessageBoxes()) count += box.caption == caption ? 1 : 0;
    return count;
}

int StatusAfterErrorBoxes(int status, size_t before) {
    const size_t now = ErrorBoxCount();
    // A command that clears the record of boxes (game namecheck) leaves fewer than it found.
    const size_t shown = now > before ? now - before : 0;
    if (shown == 0) return status;
    if (now == g_countedAt) return kStatusFailed;
    g_countedAt = now;
    // Boxes of what memory could not hold (a picture's pixels) blame no file: the run's line
    // names memory, as where an allocation ends the command.
    if (KestRanOutOfMemory()) return Fail("out of memory");
    return Fail("the run showed " + std::to_string(shown) + (shown == 1 ? " error box" : " error boxes"));
}

int StatusAtCommandEnd(int status) {
    const size_t now = ErrorBoxCount();
    const size_t counted = g_countedAt == SIZE_MAX ? 0 : g_countedAt;
    // A command that failed has said why in its own last line (a member, a chunk): the boxes
    // on the way to it add none.
    if (now <= counted || status != 0) return status;
    const std::string& caption = KestWarning().GetCaption();
    std::string last;
    for (const kp::headless::MessageBoxRecord& box : kp::headless::MessageBoxes())
        if (box.caption == caption) last = box.text;
    const size_t shown = now - counted;
    g_countedAt = now;
    if (KestRanOutOfMemory()) return Fail("out of memory");
    const auto person = [](const std::string& cp932) { return KestTextForPerson(kp::LogLineText(cp932)); };
    std::string line = shown == 1 ? "the command showed an error box: "
                                  : "the command showed " + std::to_string(shown) + " error boxes, the last: ";
    line += person(last);
    if (const std::string fault = KestLastFileFault(); !fault.empty()) line += "; the engine logged: " + person(fault);
    g_countedAt = now;
    return Fail(line);
}

std::optional<int> StartGameRun(KestGameSetup& game, const GameRunStart& how) {
    const size_t before = ErrorBoxCount();
    std::string error;
    if (!game.Start(error)) return Fail(error);
    const int refused = RefuseWhatTheGameEnds(AvgGetScPlayer(), game.InitResult());
    if (const int status = how.boxesRefuse ? StatusAfterErrorBoxes(refused, before) : refused) return status;
    if (how.beforeRun) {
        if (const auto status = how.beforeRun()) return *status;
    }
    KeepFolderLogs();
    if (game.ClosedInStart()) {
        std::printf("closed at %u ms, while the game started\n", game.ClosedAt());
        return 0;
    }
    return std::nullopt;
}

void HoldFolderLogs() {
    KestSystemLog().Hold();
    KestDeviceLog().Hold();
}

void KeepFolderLogs() {
    KestSystemLog().Release();
    KestDeviceLog().Release();
}

void DropFolderLogs() {
    KestSystemLog().Drop();
    KestDeviceLog().Drop();
}

int RefuseWhatTheGameEnds(IKScPlayer* player, int32_t initialized) {
    const int32_t ends = AppClass::StartEnds(player, initialized);
    if (ends >= 0) return 0;
    for (const std::string& line : AppClass::StartEndLines(player, ends)) Fail(KestTextForPerson(line));
    return kStatusFailed;
}

}  // namespace kesttool
