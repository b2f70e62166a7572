// Message boxes, debug output, the fatal way out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include "platform/dialog.h"
#include "platform/echo_text.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/text.h"

namespace kp {
using namespace detail;

namespace {
std::deque<int32_t>& Answers() {
    static std::deque<int32_t> answers;
    return answers;
}
std::vector<headless::MessageBoxRecord>& Records() {
    static std::vector<headless::MessageBoxRecord> records;
    return records;
}
FatalExitHook& Hook() {
    static FatalExitHook hook;
    return hook;
}
bool& DebugSwitch() {
    static bool on = [] {
        const char* v = std::getenv("KEST_DEBUG");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// The answer as the box's buttons allow it.
int32_t Fit(int32_t answer, uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return (answer == IDOK || answer == IDYES) ? IDOK : IDCANCEL;
    case MB_YESNO: return (answer == IDYES || answer == IDOK) ? IDYES : IDNO;
    default: return IDOK;
    }
}
}  // namespace

namespace detail {
void QueueAnswer(int32_t answer) { Answers().push_back(answer); }
}  // namespace detail

int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
    Backend& backend = GetBackend();
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "";
    const std::string t8 = SjisToUtf8Lossy(t);
    const std::string c8 = SjisToUtf8Lossy(c);
    // The texts often hold outside bytes (a name from a script or the command line): shown
    // escaped, so that the line stays one line and cannot drive the terminal.
    std::fprintf(stderr, "messagebox: %s: %s\n", EchoText(c8).c_str(), EchoText(t8).c_str());
    std::fflush(stderr);
    int32_t answer;
    if (!Answers().empty()) {
        answer = Fit(Answers().front(), type);
        Answers().pop_front();
    } else if (backend.Headless()) {
        answer = Fit((type & 0xF) == MB_YESNO ? IDYES : IDOK, type);
    } else {
        answer = Fit(backend.ShowMessageBox(Live(owner), t8, c8, type), type);
    }
    Records().push_back(headless::MessageBoxRecord{c, t, type, answer, owner});
    return answer;
}

bool TakeQueuedYesNo(bool& yes) {
    if (Answers().empty()) return false;
    yes = Fit(Answers().front(), MB_YESNO) == IDYES;
    Answers().pop_front();
    return true;
}

void DebugOutput(const char* text) {
    ScriptSawDebugText(text);
    if (!DebugSwitch() || !text) return;
    std::string utf8 = SjisToUtf8Lossy(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void SetDebugOutputEnabled(bool on) { DebugSwitch() = on; }
bool IsDebugOutputEnabled() { return DebugSwitch(); }

void FatalExit(int32_t code) {
    if (Hook()) Hook()(code);
    // End at once: no static or engine destructors run after a fatal error.
    std::fflush(nullptr);
    std::_Exit(code);
}

FatalExitHook SetFatalExitHook(FatalExitHook hook) {
    FatalExitHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

namespace headless {
void QueueAnswer(int32_t answer) { detail::QueueAnswer(answer); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return Records(); }
void ClearMessageBoxes() { Records().clear(); }
}  // namespace headless

}  // namespace kp
