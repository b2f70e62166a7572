// Reporters and logs: two file logs, the warning box, the fatal box that ends the process
// and the debugger trace, plus the two text helpers used all over the engine.
//
// Every reporter has a printf-style Printf and a Print that takes finished text. Text that
// comes from outside the program (file names, script lines, settings) is never used as a
// format: pass it to Print, or as an argument of a literal format.
// Texts are CP932 byte strings.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#define KEST_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

// The formatted text. When the length of the result cannot be measured (a format the
// runtime refuses), the format text itself is returned unformatted.
std::string KestFormatMessage(const char* format, ...) KEST_PRINTF_LIKE(1, 2);
std::string KestFormatMessageV(const char* format, std::va_list args);

// A copy without leading and trailing space, tab, line feed, form feed and carriage return.
// Other bytes (the vertical tab among them) and inner white space stay.
std::string KestTrim(std::string_view text);

// A log file in the game folder, made anew (kp::CreateFileForWriting: an older file or a link
// there replaced, never written through) by the first line of the run. Each line is followed by
// one line feed and flushed at once. Every line is written as kp::LogLineText shows it: control
// bytes escaped (a line feed in a name cannot start a line of its own, an escape sequence cannot
// reach a terminal) and a long line capped, whoever wrote it.
//
// No line is lost without a word. When the file cannot be made (a folder, a FIFO or a device has
// its name: none is opened, so nothing blocks; its folder is gone or read-only), standard error
// says so once for the run, with the cause, and the line goes to standard error instead; the
// next line tries the file again. When a write fails (a full disk), standard error says so the
// same way and every later line of the run goes there: making the file anew would lose the
// lines it holds.
class KestLogFile {
public:
    KestLogFile(const char* path, bool echo);
    ~KestLogFile();
    KestLogFile(const KestLogFile&) = delete;
    KestLogFile& operator=(const KestLogFile&) = delete;

    int32_t Printf(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    int32_t Print(std::string_view line);
    // The line to the file only, for a line its caller shows by itself (on standard error, in a
    // box): false when the file did not take it (said once on standard error, as above).
    bool PrintToFile(std::string_view line);
    // Flushes and closes the file; a later line makes it anew.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& GetPath() const { return path_; }
    // Off: lines go to the debug output only (when echoed) and no file is opened. Tools that
    // only inspect a file named on their command line turn it off: they must write nothing
    // into a game folder they were not given.
    void SetFileOutput(bool on);
    // Held: the lines are kept in memory and no file is made, until Release writes them (in
    // their order, the later lines then as usual) or Drop lets them go (the file is not made,
    // an older one stays). A tool holds the logs of a game folder until it runs on it: a folder
    // it refuses before the run gets nothing written into it.
    void Hold();
    void Release();
    void Drop();
    bool IsHeld() const { return held_; }

private:
    // Says once for the run, on standard error, that the file cannot be written and why.
    void TellCannotWrite(const std::string& cause, const char* from);

    std::FILE* file_ = nullptr;  // the open log, null until the first line
    std::string path_;
    bool echo_;
    bool fileOutput_ = true;
    bool told_ = false;        // standard error said that the file cannot be written
    bool writeFailed_ = false;  // a write failed: the file is not made anew for the rest of the run
    bool held_ = false;
    std::vector<std::string> heldLines_;
};

// The warning box: a modal message box with an OK button over the main window (no owner
// when no window is published), captioned "エラー".
class KestErrorBox {
public:
    explicit KestErrorBox(const char* caption);
    int32_t Printf(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    int32_t Print(std::string_view text);
    const std::string& GetCaption() const { return caption_; }

private:
    std::string caption_;
};

// The fatal reporter: flushes and closes both logs, shows the message captioned
// "システムエラー", then "システムを終了します", and ends the process with status -1 (255)
// without running destructors. Does not return.
class KestFatalError {
public:
    [[noreturn]] void Printf(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    [[noreturn]] void Print(std::string_view text);
};

// One line to the debugger output (standard error while the platform's debug switch is on).
class KestDebugTrace {
public:
    void Printf(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    void Print(std::string_view text);
};

// The process-wide reporters, made on first use and kept until the process ends.
KestLogFile& KestSystemLog();   // "log_system.txt"
KestLogFile& KestDeviceLog();   // "log_device.txt"
KestErrorBox& KestWarning();    // caption "エラー"
KestFatalError& KestFatal();
KestDebugTrace& KestTrace();

// True the first time the run asks for `key`, false ever after: the once-per-run guard of log
// lines that would otherwise repeat on every play or load (a sound that does not open, a
// picture's description fault). Callers put their own kind before the key ("sound:<file>").
bool KestFirstTimeInRun(const std::string& key);

// The program's own lines on standard error: its name first ("halvenne" unless set; a tool that
// runs the engine sets its own), then the line (code page 932) escaped and capped as the log
// writes it, in UTF-8. Every line the game writes to standard error goes through it.
void KestSetProgramName(std::string_view name);
void KestErrorLine(std::string_view cp932);
// The same for a line of the host's own text (UTF-8: a path, an environment variable).
void KestHostErrorLine(std::string_view utf8);
// The same line on standard error and in "log_system.txt": a fault whoever started the game
// must see without opening the log.
void KestTellUser(std::string_view cp932);

// A file the program could not use: one line that names it and says why, written to
// "log_system.txt" and to the debugger output. It goes beside the message the caller shows
// (whose text stays as it is), so a player's report and a developer's run both name the file.
void KestReportFileFault(std::string_view line);
// The last line KestReportFileFault gave in this process (empty before the first): a tool that
// ran the engine names with it, after its work, what the boxes it showed were about.
std::string KestLastFileFault();

// The engine's trace log: compiled to nothing.
#define KEST_TRACE(...) ((void)0)
