// The subcommand registry of kesttool. Each subcommand lives in its own file and registers
// itself with a static object, so adding one never touches main.cpp:
//
//   static int RunArchive(const kesttool::Args& args) { ... }
//   KESTTOOL_COMMAND("archive", "archive pack <folder> <out> | archive list <archive>",
//                    "Packs a folder into a data archive or lists an archive's members.",
//                    "archive pack data/scenario scenario.arc\narchive list scenario.arc", RunArchive);
//
// The usage, the sentence and the examples make the whole help (`kesttool --help`) and each
// command's own (`kesttool <command> [<sub>] ... --help`, answered before the handler runs).
// A command with subcommands (forms of two or more second words) gives each its own sentence
// on a line after the command's, "<sub>: <sentence>", for the sub's help:
//
//   KESTTOOL_COMMAND("cdb", "cdb dump <image> | cdb roundtrip <image> <out>",
//                    "Prints a configuration-database image as text, or loads it and saves it again.\n"
//                    "dump: Prints a configuration-database image as text.\n"
//                    "roundtrip: Loads a configuration-database image and saves it again.", ...);
// The handler receives the words after the command name and returns the exit status:
// 0 on success; 1 for a run that failed (kesttool::Fail: a file that cannot be read, a damaged
// input, a run that stopped); 2 for a usage mistake (kesttool::UsageError, kesttool::Misuse:
// wrong words, an unknown option, an option without its value, a value that is malformed or
// out of its range, a required option missing). Each prints one line to standard error.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/size_bound.h"

namespace kp {
class AtomicFileWriter;
}
class KestFileStream;

namespace kesttool {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Command {
    std::string name;
    std::string usage;    // one or more forms separated by " | ", without the program name
    std::string about;    // what the command does, in one sentence
    std::map<std::string, std::string> subAbout;  // what each subcommand does, by its second word
    std::string example;  // example command lines without the program name, one per line; the
                          // first is the command's, one beginning "<name> <sub> " a sub's
    CommandFn run;
};

// Registers a command; a second registration of one name, one without its sentence or an
// example of its own name, or a command with subcommands without a sentence for each (or with
// one for a sub its usage lacks), is a programming error and aborts at start-up.
void RegisterCommand(const char* name, const char* usage, const char* about, const char* example, CommandFn run);
// The registered commands in name order.
std::vector<Command> Commands();

struct Registration {
    Registration(const char* name, const char* usage, const char* about, const char* example, CommandFn run) {
        RegisterCommand(name, usage, about, example, run);
    }
};

// The help lines of one command: each form of its usage (split at " | " outside brackets and
// parentheses) on a line of its own, "  kesttool <form>"; a form that does not begin with the
// command's name is another choice of options of the form before it and follows on a line
// "        | <form>"; a line longer than kUsageWidth is wrapped between options onto lines
// indented by eight spaces, so that no continuation reads as a command.
// With `sub`, only the forms of that subcommand (the forms whose second word, or one of its
// "|" choices, is `sub`, with the choices of options that follow them); all forms when none is.
constexpr size_t kUsageWidth = 100;
std::vector<std::string> UsageLines(const Command& command, const std::string& sub = "");
// The help of one command (`kesttool <command> [<sub>] --help`): its usage lines (UsageLines),
// the sub's sentence (the command's when it has none), and "example: kesttool <example>", the
// sub's example when it has one.
std::vector<std::string> HelpLines(const Command& command, const std::string& sub = "");
// The words every command shares the rules of, checked before its handler runs (main.cpp), so
// that no command reads them its own way:
// - "--" ends the options: the words after it are passed as they are (a file, a text, a label,
//   the value of the option before it), never a request for help nor an unknown option; the
//   handler gets the words without that "--" ("--name -- --help" names someone "--help"); one
//   spelled as the command's own option is refused (OptionAfterEnd).
// - "--help" or "-h" anywhere before it asks for the help, even where an option's value stands
//   ("--name --help" is the help, never a name).
// - A word before it that begins with "-" and a letter is one of the options the usage names
//   (of the sub's forms when the words name a sub), or the value of one that takes a value
//   ("--alpha -1"); any other is an unknown option, a usage mistake.
constexpr const char* kEndOfOptions = "--";
// Whether the words ask for the help. `sub` is the first word when it names one of the
// command's subcommands, else empty.
bool AsksForHelp(const Command& command, const Args& args, std::string& sub);
// The first word the usage does not name as an option; empty when there is none.
std::string UnknownOption(const Command& command, const Args& args);
// The first word after "--" spelled as one of the command's own options (of the sub's forms):
// the handlers read their options wherever they stand, so such a word would be taken for the
// option, not for data; main refuses it as a usage mistake instead. Empty when there is none.
std::string OptionAfterEnd(const Command& command, const Args& args);
// The first word after "--" that no form of the command (of the sub's forms) has room for:
// the handlers read a word past the places of their files and texts as an option, so such a
// word ("mask rulemix a b c out --end 1 --width 1 -- --help") would be refused as an unknown
// option or taken for one; main refuses it as a usage mistake instead. Empty when there is none.
std::string DataWithoutRoom(const Command& command, const Args& args);
// The words as the handler gets them: without the first "--".
Args WithoutEndOfOptions(const Args& args);
// The registered command of that name; null when there is none.
const Command* FindCommand(const std::string& name);
// The word of `candidates` closest to `word` when one is close enough to be a slip ("chek":
// "check"); empty when none is.
std::string Closest(const std::string& word, const std::vector<std::string>& candidates);

// The exit statuses of the tool.
constexpr int kStatusFailed = 1;
constexpr int kStatusMisuse = 2;

// Prints "kesttool: <message>" as one line to standard error and returns kStatusFailed.
int Fail(const std::string& message);
// Prints "kesttool: <message>" as one line to standard error, as Fail does, for a command that
// goes on (a warning: what it names is still done or left as the line says).
void Warn(const std::string& message);
// Text of several lines from outside (a dump of a file's tree) as shown on standard output:
// each line as kp::EchoText shows it, the line feeds kept.
std::string EchoLines(const std::string& text);
// A usage mistake that has its own reason ("--digits takes 1 to 10"): prints
// "kesttool: <message>" and returns kStatusMisuse.
int Misuse(const std::string& message);
// A usage mistake without a reason of its own: prints one "kesttool: <reason>" line, then
// "usage:" and the command's usage lines (UsageLines, the sub's forms when the words name a
// sub) to standard error, and returns kStatusMisuse. The reason comes from the words the
// command was given (SetCommandWords): a subcommand the command lacks ("scenario has no
// subcommand "chek" (did you mean "check"?)"), an option its usage does not name ("unknown
// option --verbose"), else that the words do not fit the usage.
int UsageError(const char* name);
// The command being run and the words it was given, for UsageError (main sets them before the
// handler runs).
void SetCommandWords(const std::string& name, const Args& words);

// The most a reader takes of a whole file, and what its refusal calls the bound: the reader's
// own (a save, a picture), else the bound of any file read whole (data/size_bound.h), above any
// file of a game and a bound on what a mistaken argument can make the tool allocate.
struct SizeBound {
    uint64_t bytes;
    const char* what;
};
inline constexpr SizeBound kAnyInput{kKestMaxWholeFile, "any file kesttool reads whole"};

// Whole files by host path (the paths named on the command line). ReadFile reads regular
// files only (a folder, a pipe or a device is refused) and at most the bound's bytes, the size
// checked before anything is read (KestSizeRefusal: "<path>: larger than any save (<n> bytes;
// the bound is 256 MiB)"); OpenInput opens one as a stream, for the readers that take a stream,
// with the same refusals of kind. CannotRead is the error line for the last failure of either
// ("cannot read <path> (<why>)": no such file, not a regular file, its name is too long, the
// system's refusal; or the size refusal above).
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, const SizeBound& bound = kAnyInput);
bool OpenInput(KestFileStream& stream, const std::string& path);
std::string CannotRead(const std::string& path);

// The outputs of a command (outputs.cpp). Every file a command names as its output is put in
// place through WriteFile (whole) or CommitOutput (written in pieces), the way the game replaces
// its saves: a temporary file beside it, flushed to the disk and renamed over it, so that a
// failed or killed write leaves the old file whole; a link at the path is replaced by the new
// file, never written through. A command that has shown an error box has failed (main ends it
// with 1): from then on neither puts an output in place, so an existing one stays as it was.
// A run's own record (the pages and events a preview captures as it goes) is not such an
// output: it is written through the platform's captures and event logs.
bool WriteFile(const std::string& path, const void* data, size_t size);
bool CommitOutput(kp::AtomicFileWriter& writer);
bool CommitOutput(KestFileStream& stream);
// The error line of the last output that was not written, with its cause: "cannot write <path>
// (<cause>)", the cause as the atomic replace names it (kp::LastReplaceFailure: no space left,
// a file too large for the file-size limit, a folder in its place, a name too long), or the
// error box that keeps it from being written.
std::string CannotWrite(const std::string& path);
// Makes the output folder a command names (and the folders above it) unless it is one: 0, else
// "cannot make <path> (<the system's cause>)" as Fail prints it and 1 (a file or a device in its
// place: "Not a directory"; a read-only file system, no permission).
int MakeOutputFolder(const std::string& path);
// Flushes standard output: 0, else "cannot write to standard output (<the system's cause>)"
// as Fail prints it and 1, once for each loss. Main flushes after every command, so that output
// lost on a full disk is never a success and is named after a failure too; a command that
// prints and then fails with a line of its own flushes first, so that its results come before
// that line.
int FlushOutput();
// Flushes standard output in the middle of a command (lines printed as things happen): the
// cause of a flush that fails is kept for FlushOutput, which names it at the end.
void FlushPrinted();
// A whole input script (the file of a --script option) as text, read by the game's own reader
// (kp::ReadInputScript) and held to its bound of 16 MiB by the file's size before a byte is
// read; CannotRead is then that reader's line ("the input script "<path>" (--script) is larger
// than 16 MiB (<n> bytes)", "... cannot be read (<the system's cause>)", "... is a folder").
bool ReadScriptFile(const std::string& path, std::string& script);

// Chooses the headless platform, with no input but the command's own script (KEST_SCRIPT of the
// caller's environment is dropped); false when another backend was already chosen.
bool UseHeadless();

// Parses a decimal unsigned 32-bit number; false on anything else.
bool ParseU32(const std::string& text, uint32_t& out);
// A bound a run may be given in the environment variable `name`: its whole number from 1, held
// to `most`; `fallback` without the variable or for any other value, which is named on standard
// error ("kesttool: <name> ...", once per name), as is a value held to `most`.
uint32_t EnvBound(const char* name, uint32_t fallback, uint32_t most);

}  // namespace kesttool

#define KESTTOOL_CONCAT2(a, b) a##b
#define KESTTOOL_CONCAT(a, b) KESTTOOL_CONCAT2(a, b)
#define KESTTOOL_COMMAND(name, usage, about, example, fn) \
    static const ::kesttool::Registration KESTTOOL_CONCAT(kesttool_registration_, __LINE__)(name, usage, about, example, fn)
