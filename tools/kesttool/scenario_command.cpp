// kesttool scenario cell <text>  the word and the parameters of a script command cell
// kesttool scenario tags <text>  the tags of an effect line with their parameters
// kesttool scenario effect <text> the lines through the director's checks (scenario_effect.cpp)
// kesttool scenario trace <game folder> ...        a headless run of the project (scenario_trace.cpp)
// kesttool scenario play <game folder> <out-folder> ...
//                                  the project played with the engine's director or the game's
//                                  (scenario_play.cpp, scenario_play_game.cpp)
// kesttool scenario check <game folder>            the script checker's report (scenario_check.cpp)
// kesttool scenario pack <game folder> <archive>   the project's data archive (scenario_check.cpp)
// kesttool scenario words                          the command words, for the script reference
//                                                  (scenario_words.cpp)
// (the options of each are in the usage at the end of this file)
//
// The argument is UTF-8 and is read as the script's code page 932; the output is UTF-8, one
// result per line:
//   word $go            tag wav
//   param label         (two spaces)file=se/a.wav
// A report of the parser ("書式エラー [...]") goes to standard error, with status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "core/face_marks.h"
#include "core/tag.h"
#include "data/mem_stream.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/scenario_check.h"
#include "tools/kesttool/scenario_play.h"
#include "tools/kesttool/scenario_effect.h"
#include "tools/kesttool/scenario_trace.h"
#include "tools/kesttool/scenario_words.h"

namespace {

void PrintLine(const std::string& cp932) { std::printf("%s\n", kp::EchoText(KestTextForPerson(cp932)).c_str()); }

// The reports a player wrote into its log stream, one failure line each.
int FailWithReports(KestMemStream* log) {
    std::string text(log->GetSize(), '\0');
    log->Seek(0);
    if (!text.empty()) log->Read(text.data(), static_cast<uint32_t>(text.size()));
    int status = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        status = kesttool::Fail(KestTextForPerson(text.substr(start, end - start)));
        start = end + 2;
    }
    return status != 0 ? status : kesttool::Fail("the text was refused");
}

int RunScenario(const kesttool::Args& words) {
    // `play --game` and `check` set the game up: --keep-saves keeps what they write to its saves.
    kesttool::Args args = words;
    kesttool::TakeKeepSaves(args);
    if (!args.empty() && args[0] == "trace") return kesttool::RunScenarioTrace(args);
    if (!args.empty() && args[0] == "play") return kesttool::RunScenarioPlay(args);
    if (!args.empty() && args[0] == "effect") return kesttool::RunScenarioEffect(args);
    if (!args.empty() && args[0] == "check") return kesttool::RunScenarioCheck(args);
    if (!args.empty() && args[0] == "pack") return kesttool::RunScenarioPack(args);
    if (!args.empty() && args[0] == "words") return kesttool::RunScenarioWords(args);
    if (args.size() != 2 || (args[0] != "cell" && args[0] != "tags")) return kesttool::UsageError("scenario");
    std::string text;
    if (!kp::Utf8ToSjis(args[1], text)) return kesttool::Misuse("the text has characters without a code page 932 form");

    // A player that is never initialised takes the parsers' reports into a memory stream.
    ref_ptr<KestScenario> player(new KestScenario());
    ref_ptr<KestMemStream> log(new KestMemStream());
    player->SetLogStream(log.get(), false);

    if (args[0] == "cell") {
        KestScCommandCell cell;
        const HRESULT result = KestScParseCommandCell(player.get(), text.c_str(), cell);
        if (result == E_FAIL) return kesttool::Fail("a command cell begins with $");
        if (FAILED(result)) return FailWithReports(log.get());
        PrintLine("word " + cell.word);
        for (const std::string& param : cell.params) PrintLine("param " + param);
        return 0;
    }
    std::vector<KestTag> tags;
    if (FAILED(KestScScanEffectTags(player.get(), text.c_str(), tags))) return FailWithReports(log.get());
    for (const KestTag& tag : tags) {
        PrintLine("tag " + tag.word);
        for (const auto& [key, value] : tag.params) PrintLine("  " + key + "=" + value);
    }
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("scenario",
                 "scenario cell <text> | scenario tags <text> | scenario effect <text> | "
                 "scenario trace <game folder> [--label <label>] [--answers <n,n,...>] [--save-at <n> <out.sav>] "
                 "[--load <file.sav>] | "
                 "scenario play <game folder> <out-folder> [--label <label>] [--script <input script>] "
                 "[--frames-every <n>] [--check] [--answers <id,id,...>] [--auto] [--events] | "
                 "scenario play <game folder> <out-folder> --game [--label <label>] [--script <input script>] "
                 "[--frames-every <n>] [--answers <id,id,...>] [--auto] [--events] [--keep-saves] | "
                 "scenario check <game folder> [--keep-saves] | scenario pack <game folder> <archive name> | scenario words",
                 "Reads, checks, traces, plays and packs a game folder's scenario headless.\n"
                 "cell: Prints the word and the parameters of one script command cell.\n"
                 "tags: Prints the tags of an effect line with their parameters.\n"
                 "effect: Runs the lines of an effect column through the director's checks.\n"
                 "trace: Runs a game folder's scenario headless, drawing nothing, and prints its labels, pages, commands, menus and flags.\n"
                 "play: Plays a game folder's scenario headless with the engine's director, or the game's with --game, and writes its page frames.\n"
                 "check: Checks a game folder's scripts and tables and names what a run would trip on.\n"
                 "pack: Packs a game folder's scenario into the data archive of the developer mode.\n"
                 "words: Prints the command words a script may use, for the script reference.",
                 "scenario play demo out --game --auto\n"
                 "scenario cell '$go start'\n"
                 "scenario tags '<wav loop file=se/a.wav>'\n"
                 "scenario effect '<se file=a.wav>'\n"
                 "scenario trace demo --answers 1,2\n"
                 "scenario check demo\n"
                 "scenario pack demo scenario.arc\n"
                 "scenario words",
                 RunScenario);
