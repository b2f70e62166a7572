#include "core/report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/face_marks.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "core/window.h"
#include "platform/dialog.h"
#include "platform/echo_text.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"

std::string KestFormatMessageV(const char* format, std::va_list args) {
    if (format == nullptr) return std::string();
    std::va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return std::string(format);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::va_list fill;
    va_copy(fill, args);
    std::vsnprintf(out.data(), out.size(), format, fill);
    va_end(fill);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string KestFormatMessage(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string out = KestFormatMessageV(format, args);
    va_end(args);
    return out;
}

namespace {
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
}  // namespace

std::string KestTrim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin])) ++begin;
    while (end > begin && IsTrimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// --- KestLogFile ---

KestLogFile::KestLogFile(const char* path, bool echo) : path_(path ? path : ""), echo_(echo) {}

KestLogFile::~KestLogFile() { Close(); }

void KestLogFile::Close() {
    if (file_ != nullptr) {
        std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
}

int32_t KestLogFile::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string line = KestFormatMessageV(format, args);
    va_end(args);
    return Print(line);
}

void KestLogFile::SetFileOutput(bool on) {
    fileOutput_ = on;
    if (!on) Close();
}

int32_t KestLogFile::Print(std::string_view text) {
    if (!PrintToFile(text)) KestErrorLine(text);
    if (echo_) kp::DebugOutput(kp::LogLineText(text).c_str());
    return 0;
}

void KestLogFile::Hold() { held_ = true; }

void KestLogFile::Release() {
    if (!held_) return;
    held_ = false;
    std::vector<std::string> lines;
    lines.swap(heldLines_);
    for (const std::string& line : lines) {
        if (!PrintToFile(line)) KestErrorLine(line);
    }
}

void KestLogFile::Drop() {
    held_ = false;
    heldLines_.clear();
}

bool KestLogFile::PrintToFile(std::string_view text) {
    // Off, or no name: the lines are meant for no file, and none is lost.
    if (!fileOutput_ || path_.empty()) return true;
    if (held_) {
        heldLines_.emplace_back(text);
        return true;
    }
    if (file_ == nullptr && !writeFailed_) {
        // Made anew (an older file replaced) by the first line of the run; a failed open is
        // tried again by the next line.
        file_ = kp::CreateFileForWriting(path_);
        if (file_ == nullptr) TellCannotWrite(kp::LastReplaceFailure(), "while it cannot be written");
    }
    if (file_ == nullptr) return false;
    const std::string line = kp::LogLineText(text) + "\n";
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0) return true;
    const std::string cause = errno != 0 ? std::strerror(errno) : "a write failed";
    std::fclose(file_);
    file_ = nullptr;
    writeFailed_ = true;
    TellCannotWrite(cause, "from here on");
    return false;
}

void KestLogFile::TellCannotWrite(const std::string& cause, const char* from) {
    if (told_) return;
    told_ = true;
    KestErrorLine(path_ + " cannot be written (" + (cause.empty() ? "the system gives no cause" : cause) +
                  "): its lines go to standard error " + from);
}

// --- KestErrorBox ---

namespace {

// A box's text as one log line: its line breaks as " / ", other control bytes as \xNN (no
// CP932 trail byte lies below 0x40, so no character is split).
std::string BoxLogText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            out += " / ";
        } else if (c < 0x20 || c == 0x7F) {
            out += KestFormatMessage("\\x%02X", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

KestErrorBox::KestErrorBox(const char* caption) : caption_(caption ? caption : "") {}

int32_t KestErrorBox::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = KestFormatMessageV(format, args);
    va_end(args);
    return Print(text);
}

int32_t KestErrorBox::Print(std::string_view text) {
    // Every box is in the log too (a player's report then names it), once for the run: a box
    // that a loop raises again says nothing new. Its text carries the script row where it has one.
    // The box shows its text itself: a log that cannot be written does not repeat it on
    // standard error.
    const std::string line = "messagebox: " + caption_ + ": " + BoxLogText(text);
    if (KestFirstTimeInRun("box:" + line)) KestSystemLog().PrintToFile(line);
    HWND owner = nullptr;
    if (IKWindow* window = KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance)) owner = window->GetHandle();
    kp::MessageBox(owner, std::string(text).c_str(), caption_.c_str(), kp::MB_OK);
    return 0;
}

// --- KestFatalError ---

void KestFatalError::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = KestFormatMessageV(format, args);
    va_end(args);
    Print(text);
}

void KestFatalError::Print(std::string_view text) {
    // The process ends without running destructors (engine objects may be half-built when a
    // fatal error is raised), so the logs are flushed and closed here, after the box's text.
    KestSystemLog().PrintToFile(std::string("messagebox: ") + kp::Lit("システムエラー") + ": " + BoxLogText(text));
    KestSystemLog().Close();
    KestDeviceLog().Close();
    const char* caption = kp::Lit("システムエラー");
    kp::MessageBox(nullptr, std::string(text).c_str(), caption, kp::MB_OK);
    kp::MessageBox(nullptr, kp::Lit("システムを終了します"), caption, kp::MB_OK);
    kp::FatalExit(-1);
}

// --- KestDebugTrace ---

void KestDebugTrace::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = KestFormatMessageV(format, args);
    va_end(args);
    Print(text);
}

void KestDebugTrace::Print(std::string_view text) {
    kp::DebugOutput(kp::LogLineText(text).c_str());
    kp::DebugOutput("\n");
}

// --- process-wide instances ---

bool KestFirstTimeInRun(const std::string& key) {
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> hold(lock);
    return seen.insert(key).second;
}

KestLogFile& KestSystemLog() {
    static KestLogFile log("log_system.txt", false);
    return log;
}

KestLogFile& KestDeviceLog() {
    static KestLogFile log("log_device.txt", false);
    return log;
}

KestErrorBox& KestWarning() {
    static KestErrorBox box(kp::Lit("エラー"));
    return box;
}

KestFatalError& KestFatal() {
    static KestFatalError fatal;
    return fatal;
}

KestDebugTrace& KestTrace() {
    static KestDebugTrace trace;
    return trace;
}

namespace {
std::string& ProgramName() {
    static std::string name = "halvenne";
    return name;
}
}  // namespace

void KestSetProgramName(std::string_view name) { ProgramName() = std::string(name); }

namespace {
void WriteErrorLine(const std::string& utf8) {
    const std::string line = ProgramName() + ": " + utf8 + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
}  // namespace

void KestErrorLine(std::string_view cp932) { WriteErrorLine(KestTextForPerson(kp::LogLineText(cp932))); }

void KestHostErrorLine(std::string_view utf8) { WriteErrorLine(kp::EchoText(kp::CapLongNames(utf8, kp::ShownCode::Utf8))); }

void KestTellUser(std::string_view cp932) {
    KestErrorLine(cp932);
    KestSystemLog().PrintToFile(cp932);
}

namespace {
std::mutex g_faultLock;
std::string g_lastFault;
}  // namespace

void KestReportFileFault(std::string_view line) {
    {
        std::lock_guard<std::mutex> hold(g_faultLock);
        g_lastFault = line;
    }
    KestSystemLog().Print(line);
    KestTrace().Print(line);
}

std::string KestLastFileFault() {
    std::lock_guard<std::mutex> hold(g_faultLock);
    return g_lastFault;
}
