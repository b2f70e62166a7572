// The input script (KEST_SCRIPT): timed lines turned into input events as the clock reaches
// them. The grammar is described in platform/headless.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/echo_text.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/present.h"
#include "platform/text.h"

namespace kp::detail {

namespace {
enum class Kind { Key, Move, Button, Wheel, Text, Answer, Capture, Close, Focus, WaitPixel, WaitText, Idle };
struct Line {
    uint32_t at;  // clock value, before the script's shift
    Kind kind;
    int32_t a = 0, b = 0;
    uint32_t colour = 0, timeout = 0;  // waits
    uint32_t written = 0;              // the time as the script wrote it
    int32_t clickX = -1, clickY = 0;   // a pixel wait's clicks while it holds
    std::string text;
};
struct Script {
    std::vector<Line> lines;
    size_t next = 0;
    bool running = false;
    // What the waits passed so far moved the lines by (ms, added to every line's time).
    uint32_t shift = 0;
    // Debug output since the last wait passed (clock value, UTF-8 text), kept while a text
    // wait lies ahead.
    std::vector<std::pair<uint32_t, std::string>> said;
    size_t textWaitsLeft = 0;
    // Once a wait timed out the script has lost the program: later waits no longer hold it.
    bool waitsOff = false;
    // The clicks of the holding wait: how many were pressed, and whether one is down.
    uint32_t presses = 0;
    bool pressed = false;
    // A program's script (KEST_SCRIPT) holds its input and capture lines until the program's
    // window has shown a frame: on a busy machine the first frame can come seconds late, and a
    // key sent before it is lost, a capture before it has nothing to write.
    bool holdsForFrame = false;
    bool heldForFrame = false;  // the line now due waited for it (the lines after it move)
    // The script came from KEST_SCRIPT (a program's script, not a test's text), and the clock
    // value at which its last line so far took effect (its load time before the first).
    bool fromProgram = false;
    uint32_t lastTookEffect = 0;
    // Capture lines whose picture could not be written (out of memory, a folder that cannot be
    // written): the program reads the count to fail its run.
    size_t captureFailures = 0;
};
Script& Sc() {
    static Script script;
    return script;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ParseInt(const std::string& s, int32_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A time of the script (a line's <ms>, a wait's <t>): a whole number from 0 to
// kScriptTimeLimitMs. A number past the bound sets `why` (what it is, with `what` naming it).
bool ParseTime(const std::string& s, const char* what, uint32_t& out, std::string& why) {
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (*end) return false;
    if (errno == ERANGE || v > kScriptTimeLimitMs) {
        why = std::string(what) + " " + s + " ms is past the bound of " + std::to_string(kScriptTimeLimitMs) + " ms (24 h)";
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool KeyCode(const std::string& name, int32_t& vk) {
    const std::string n = Lower(name);
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0]))) {
        vk = std::toupper(static_cast<unsigned char>(n[0]));
        return true;
    }
    if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
        int32_t f = 0;
        if (ParseInt(n.substr(1), f) && f >= 1 && f <= 24) {
            vk = static_cast<int32_t>(VK_F1) + f - 1;
            return true;
        }
    }
    static const struct { const char* name; uint32_t vk; } names[] = {
        {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"space", VK_SPACE}, {"tab", VK_TAB}, {"back", VK_BACK}, {"left", VK_LEFT}, {"right", VK_RIGHT},
        {"up", VK_UP}, {"down", VK_DOWN}, {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"control", VK_CONTROL},
        {"alt", VK_MENU}, {"menu", VK_MENU}, {"lshift", VK_LSHIFT}, {"rshift", VK_RSHIFT},
        {"lctrl", VK_LCONTROL}, {"rctrl", VK_RCONTROL}, {"lalt", VK_LMENU}, {"ralt", VK_RMENU},
        {"home", VK_HOME}, {"end", VK_END}, {"prior", VK_PRIOR}, {"next", VK_NEXT},
        {"insert", VK_INSERT}, {"delete", VK_DELETE}, {"minus", VK_OEM_MINUS},
    };
    for (const auto& e : names) {
        if (n == e.name) {
            vk = static_cast<int32_t>(e.vk);
            return true;
        }
    }
    return ParseInt(name, vk) && vk > 0 && vk < 255;
}

// Parses one line (after the time); false on a bad line, with `why` set when the line reads but
// a value in it is out of bounds.
bool ParseEvent(std::istringstream& in, Line& line, std::string& why) {
    std::string verb, a, b;
    in >> verb;
    verb = Lower(verb);
    // The rest of the line after the verb (for text and capture paths).
    auto tail = [&]() {
        std::string t;
        std::getline(in, t);
        size_t start = t.find_first_not_of(" \t");
        return start == std::string::npos ? std::string() : t.substr(start);
    };
    if (verb == "key") {
        line.kind = Kind::Key;
        in >> a >> b;
        b = Lower(b);
        return KeyCode(a, line.a) && (b == "down" || b == "up") && ((line.b = (b == "down")), true);
    }
    if (verb == "move") {
        line.kind = Kind::Move;
        in >> a >> b;
        return ParseInt(a, line.a) && ParseInt(b, line.b);
    }
    if (verb == "button") {
        line.kind = Kind::Button;
        in >> a >> b;
        a = Lower(a);
        b = Lower(b);
        line.a = a == "left" ? 0 : a == "right" ? 1 : a == "middle" ? 2 : -1;
        line.b = b == "down";
        return line.a >= 0 && (b == "down" || b == "up");
    }
    if (verb == "wheel") {
        line.kind = Kind::Wheel;
        in >> a;
        return ParseInt(a, line.a) && line.a > -10000 && line.a < 10000;
    }
    if (verb == "text") {
        line.kind = Kind::Text;
        line.text = tail();
        return !line.text.empty();
    }
    if (verb == "answer") {
        line.kind = Kind::Answer;
        in >> a;
        a = Lower(a);
        line.a = a == "ok" ? IDOK : a == "cancel" ? IDCANCEL : a == "yes" ? IDYES : a == "no" ? IDNO : 0;
        return line.a != 0;
    }
    if (verb == "capture") {
        line.kind = Kind::Capture;
        line.text = tail();
        return !line.text.empty();
    }
    if (verb == "close") {
        line.kind = Kind::Close;
        return true;
    }
    if (verb == "wait") {
        std::string what;
        in >> a >> what;
        if (!ParseTime(a, "the wait's time-out", line.timeout, why) || line.timeout == 0) return false;
        what = Lower(what);
        if (what == "text") {
            line.kind = Kind::WaitText;
            line.text = tail();
            return !line.text.empty();
        }
        std::string colour;
        in >> a >> b >> colour;
        int32_t rgb = 0;
        line.kind = Kind::WaitPixel;
        if (what != "pixel" || colour.size() != 6 || !ParseInt("0x" + colour, rgb)) return false;
        line.colour = static_cast<uint32_t>(rgb);
        if (!ParseInt(a, line.a) || !ParseInt(b, line.b) || line.a < 0 || line.b < 0) return false;
        std::string clicking;
        if (!(in >> clicking)) return true;
        a.clear();
        b.clear();
        in >> a >> b;
        return Lower(clicking) == "clicking" && ParseInt(a, line.clickX) && ParseInt(b, line.clickY);
    }
    if (verb == "idle") {
        line.kind = Kind::Idle;
        return true;
    }
    if (verb == "focus") {
        line.kind = Kind::Focus;
        in >> a;
        a = Lower(a);
        line.a = a == "in";
        return a == "in" || a == "out";
    }
    return false;
}

void Run(const Line& line) {
    // Coordinates and captures are those of the top-level window, also while a dialog drawn
    // over it has the keyboard.
    HWND front = TopLevelOf(FrontWindow());
    switch (line.kind) {
    case Kind::Key: KeyEvent(static_cast<uint32_t>(line.a), line.b != 0, false); break;
    case Kind::Move: if (front) MouseMoveClient(front, line.a, line.b); break;
    case Kind::Button: ButtonEvent(line.a, line.b != 0); break;
    case Kind::Wheel: WheelEvent(line.a * 120); break;
    case Kind::Text: TextEvent(line.text); break;
    case Kind::Answer: QueueAnswer(line.a); break;
    case Kind::Capture:
        if (!CaptureFrame(nullptr, line.text)) {
            std::fprintf(stderr, "script: capture to %s failed (%s)\n", EchoText(line.text).c_str(),
                         EchoText(LastCaptureFailure()).c_str());
            ++Sc().captureFailures;
        }
        break;
    case Kind::Close: CloseEvent(nullptr); break;
    case Kind::Focus: FocusEvent(line.a ? FirstWindow() : nullptr); break;
    case Kind::WaitPixel:
    case Kind::WaitText: break;  // ScriptFeedDue passes them
    case Kind::Idle: break;      // only its time counts
    }
}

constexpr uint32_t kLateColourSettleMs = 200;
// How long a line waits for the first frame before it runs anyway (generous: a program started
// on a fully loaded machine).
constexpr uint32_t kFirstFrameLimitMs = 60000;

bool IsWait(const Line& line) { return line.kind == Kind::WaitPixel || line.kind == Kind::WaitText; }

bool NeedsFrame(const Line& line) {
    switch (line.kind) {
    case Kind::Key: case Kind::Move: case Kind::Button: case Kind::Wheel: case Kind::Text: case Kind::Capture: return true;
    default: return false;
    }
}

bool FrameShown() {
    const KpWindowObject* w = Live(TopLevelOf(FrontWindow()));
    return w && w->frameWidth > 0;
}

// Whether the line must still wait for the program's first frame; once one was shown, no line
// waits again.
bool WaitsForFrame(Script& sc, const Line& line) {
    if (!sc.holdsForFrame || !NeedsFrame(line)) return false;
    if (FrameShown()) {
        sc.holdsForFrame = false;
        return false;
    }
    return true;
}

// Whether the wait's condition holds; `when` is the clock value at which it came to hold (now,
// or for a text, when it was written).
bool WaitHolds(Script& sc, const Line& line, uint32_t now, uint32_t& when) {
    when = now;
    if (line.kind == Kind::WaitText) {
        for (const auto& [at, text] : sc.said) {
            if (text.find(line.text) != std::string::npos) {
                when = at;
                return true;
            }
        }
        return false;
    }
    const KpWindowObject* w = Live(TopLevelOf(FrontWindow()));
    if (!w || line.a >= w->frameWidth || line.b >= w->frameHeight) return false;
    return (w->frame[static_cast<size_t>(line.b) * static_cast<size_t>(w->frameWidth) + static_cast<size_t>(line.a)] & 0xFFFFFFu) == line.colour;
}

// A holding pixel wait with a click point clicks there every 250 ms (the pointer nudged by a
// pixel before each press, the button up 50 ms after it), so that pages go on turning until
// the colour comes.
void HoldingClicks(Script& sc, const Line& line, uint32_t held) {
    if (line.kind != Kind::WaitPixel || line.clickX < 0) return;
    const uint32_t due = held / 250;
    if (!sc.pressed && due > sc.presses) {
        HWND front = TopLevelOf(FrontWindow());
        if (front) MouseMoveClient(front, line.clickX + static_cast<int32_t>(due % 2), line.clickY);
        ButtonEvent(0, true);
        sc.pressed = true;
        sc.presses = due;
    } else if (sc.pressed && held >= sc.presses * 250 + 50) {
        ButtonEvent(0, false);
        sc.pressed = false;
    }
}

std::string WaitName(const Line& line) {
    if (line.kind == Kind::WaitText) return "the text \"" + EchoText(line.text) + "\"";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%06X at (%d, %d)", line.colour, line.a, line.b);
    return buf;
}
}  // namespace

bool LoadScriptText(const std::string& text, const std::string& name) {
    Script& sc = Sc();
    const uint32_t base = GetBackend().Now();
    std::istringstream all(text);
    std::string raw;
    int number = 0;
    bool ok = true;
    uint32_t previous = 0;
    std::vector<Line> lines;
    while (std::getline(all, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#') continue;
        std::istringstream in(raw.substr(start));
        std::string when;
        in >> when;
        uint32_t t = 0;
        bool relative = !when.empty() && when[0] == '+';
        Line line{};
        std::string why;
        bool read = ParseTime(relative ? when.substr(1) : when, "the time", t, why) && ParseEvent(in, line, why);
        // Times are bounded well below the 32-bit clock's wrap: a line past the bound would hold
        // the script (and a run that waits for its last line) for days of virtual time.
        const uint64_t offset64 = (relative ? uint64_t{previous} : 0) + t;
        if (read && offset64 > kScriptTimeLimitMs) {
            why = "the time " + std::to_string(offset64) + " ms is past the bound of " + std::to_string(kScriptTimeLimitMs) + " ms (24 h)";
            read = false;
        }
        if (!read) {
            const std::string reason = why.empty() ? std::string() : " (" + why + ")";
            std::fprintf(stderr, "script: %s:%d: cannot read \"%s\"%s; line skipped\n", EchoText(name).c_str(), number,
                         EchoText(raw).c_str(), reason.c_str());
            ok = false;
            continue;
        }
        const uint32_t offset = static_cast<uint32_t>(offset64);
        previous = offset;
        line.at = base + offset - sc.shift;
        line.written = offset;
        if (line.kind == Kind::WaitText) ++sc.textWaitsLeft;
        lines.push_back(std::move(line));
    }
    // A script given after the last one ran out starts afresh: the time-out of a wait before it
    // lost that script, not this one.
    if (sc.next >= sc.lines.size()) sc.waitsOff = false;
    sc.lines.erase(sc.lines.begin(), sc.lines.begin() + static_cast<std::ptrdiff_t>(sc.next));
    sc.next = 0;
    sc.lines.insert(sc.lines.end(), lines.begin(), lines.end());
    // A script given counts as a line run: the idle rule of a run counts from here when it is
    // empty or nothing else runs.
    sc.lastTookEffect = base;
    // Lines run in time order; lines of the same time keep their order.
    std::stable_sort(sc.lines.begin(), sc.lines.end(), [base](const Line& x, const Line& y) {
        return static_cast<int32_t>(x.at - base) < static_cast<int32_t>(y.at - base);
    });
    return ok;
}

void LoadScriptFromEnvironment() {
    const char* path = std::getenv("KEST_SCRIPT");
    if (!path || !*path) return;
    std::string text, why;
    if (!ReadInputScript(path, text, why)) {
        std::fprintf(stderr, "script: %s\n", why.c_str());
        return;
    }
    Script& sc = Sc();
    sc.holdsForFrame = true;
    sc.fromProgram = true;
    LoadScriptText(text, path);
}

bool ScriptNextDeadline(uint32_t now, uint32_t& msFromNow) {
    const Script& sc = Sc();
    if (sc.next >= sc.lines.size()) return false;
    const Line& line = sc.lines[sc.next];
    const uint32_t at = line.at + sc.shift;
    if (static_cast<int32_t>(at - now) > 0) {
        msFromNow = at - now;
    } else if ((IsWait(line) && !sc.waitsOff) || (sc.holdsForFrame && NeedsFrame(line) && !FrameShown())) {
        // A wait that holds the script looks again every 10 ms until its time-out.
        const uint32_t waited = now - at;
        const uint32_t limit = IsWait(line) ? line.timeout : kFirstFrameLimitMs;
        msFromNow = waited >= limit ? 0 : std::min<uint32_t>(10, limit - waited);
    } else {
        msFromNow = 0;
    }
    return true;
}

void ScriptFeedDue() {
    Script& sc = Sc();
    if (sc.running) return;  // a handler pumping messages inside a script event
    sc.running = true;
    const uint32_t now = GetBackend().Now();
    while (sc.next < sc.lines.size() && static_cast<int32_t>(sc.lines[sc.next].at + sc.shift - now) <= 0) {
        Line line = sc.lines[sc.next];
        if (IsWait(line)) {
            // The lines after a wait keep their distances to it: they move by as much as its
            // condition came to hold later (or, for a text written already, earlier) than its time.
            const uint32_t at = line.at + sc.shift;
            uint32_t when = now;
            if (!sc.waitsOff && !WaitHolds(sc, line, now, when)) {
                if (now - at < line.timeout) {
                    HoldingClicks(sc, line, now - at);
                    break;
                }
                std::fprintf(stderr, "script: the wait at %u ms for %s timed out after %u ms; the lines go on without waiting\n",
                             static_cast<unsigned>(line.written), WaitName(line).c_str(), static_cast<unsigned>(line.timeout));
                sc.waitsOff = true;
            }
            // A colour that came late was first drawn by a program behind its time: it gets a few
            // frames to take it in before the next line (a screen's input may start a frame
            // after its fade ends).
            if (line.kind == Kind::WaitPixel && !sc.waitsOff && static_cast<int32_t>(when - at) > 0) when += kLateColourSettleMs;
            sc.shift += when - at;
            sc.said.clear();
            if (sc.pressed) ButtonEvent(0, false);
            sc.pressed = false;
            sc.presses = 0;
            if (line.kind == Kind::WaitText) --sc.textWaitsLeft;
            ++sc.next;
            sc.lastTookEffect = now;
            continue;
        }
        if (WaitsForFrame(sc, line)) {
            const uint32_t waited = now - (line.at + sc.shift);
            if (waited < kFirstFrameLimitMs) {
                sc.heldForFrame = true;
                break;
            }
            std::fprintf(stderr, "script: no frame shown by the line at %u ms after %u ms; the lines go on\n",
                         static_cast<unsigned>(line.written), static_cast<unsigned>(kFirstFrameLimitMs));
            sc.holdsForFrame = false;
        }
        if (sc.heldForFrame) {
            // The lines after it keep their distances to it, as after a wait.
            sc.shift += now - (line.at + sc.shift);
            sc.heldForFrame = false;
        }
        ++sc.next;
        sc.lastTookEffect = now;
        Run(line);
    }
    sc.running = false;
}

void ScriptSawDebugText(const char* text) {
    Script& sc = Sc();
    if (sc.textWaitsLeft == 0 || text == nullptr) return;
    if (sc.said.size() >= 4096) sc.said.erase(sc.said.begin());
    sc.said.emplace_back(GetBackend().Now(), SjisToUtf8Lossy(text));
}

}  // namespace kp::detail

namespace kp::headless {
size_t ScriptCaptureFailures() { return detail::Sc().captureFailures; }
bool LoadScriptText(const std::string& text) {
    detail::GetBackend();
    return detail::LoadScriptText(text, "(text)");
}
size_t ScriptLinesLeft() {
    detail::GetBackend();
    const detail::Script& sc = detail::Sc();
    return sc.lines.size() - sc.next;
}
uint32_t ScriptLastLineAt() {
    detail::GetBackend();
    return detail::Sc().lastTookEffect;
}
bool ScriptFromProgram() {
    detail::GetBackend();
    return detail::Sc().fromProgram;
}
}  // namespace kp::headless

namespace kp {
bool ReadInputScript(const std::string& path, std::string& text, std::string& why, const char* givenBy) {
    const std::string named = "the input script \"" + EchoText(path) + "\" (" + givenBy + ")";
    // Opened without waiting, so that a FIFO answers at once instead of blocking for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = named + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st;
    std::string kind;
    if (fstat(fd, &st) != 0) {
        kind = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (S_ISDIR(st.st_mode)) {
        kind = "is a folder";
    } else if (S_ISFIFO(st.st_mode)) {
        kind = "is a FIFO";
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        kind = "is a device";
    } else if (!S_ISREG(st.st_mode)) {
        kind = "is not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaxInputScriptBytes)) {
        kind = "is larger than 16 MiB (" + std::to_string(st.st_size) + " bytes)";
    }
    if (kind.empty()) {
        // Read in pieces up to one byte past the bound: a file that grew since fstat is refused
        // too, and a small script costs what it holds.
        text.clear();
        text.reserve(static_cast<size_t>(st.st_size));
        char piece[1 << 16];
        for (;;) {
            const ssize_t n = read(fd, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) kind = std::string("cannot be read (") + std::strerror(errno) + ")";
            if (n <= 0) break;
            text.append(piece, static_cast<size_t>(n));
            if (text.size() > kMaxInputScriptBytes) {
                kind = "is larger than 16 MiB";
                break;
            }
        }
    }
    close(fd);
    if (kind.empty()) return true;
    text.clear();
    why = named + " " + kind;
    return false;
}
}  // namespace kp
