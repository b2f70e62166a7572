// kesttool chart make <notes.txt> <out.zbs> [--count N]   a chart from lines "<time ms> <key>"
// kesttool chart info <file.zbs> [--notes]                what the game's reader makes of a chart
// kesttool chart flight <game folder> <chart.zbs> <ms>[,<ms>...]
//                                                         where the notes are at those music times
//
// The notes file holds one record per line: the time in ms (signed 32-bit) and the key byte as
// stored (0-5 a note, 10-15 a special note, any other value from -128 to 127 written as given,
// which the game skips). Blank lines and text after "#" are ignored. --count writes another
// count field than the number of records (0-65535).
//
// kesttool chart keys <chart.zbs> <out.txt> --start <ms> [--offsets <d>,...] [--hold <ms>]
//                   [--keys <k0>,...,<k5>] [--stock <ms>,...]
//                                                         an input script pressing the notes' keys
//
// keys writes, for each note in chart order, its lane key going down at start + time + d and
// up after the hold (default 50 ms; before that key's next press at the latest); the offsets
// cycle over the notes and "x" leaves a note without a press; --stock presses Enter at those
// music times. Keys default to game.ini's defaults. It prints
// "<out.txt>: <n> presses, <m> notes without a press" (tools/common/chart_keys.h). A press
// whose lines would fall past the last time a script line may name (24 h) is left out, and
// the first such one is named on standard error.
//
// flight sets the game up on the folder (its pictures give the layout), makes the chart's notes
// on a headless root job behind the key reader, and runs one frame at each music position in
// turn, with no key pressed; it prints "<ms> note <i> lane <l> state <s> x <x> y <y> alpha <a>"
// for each note in view (alpha above 0). Note numbers count the notes, skipped records left out.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/echo_text.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "minigame/chart_records.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "tools/common/game_setup.h"
#include "tools/common/recording_music.h"
#include "tools/common/chart_keys.h"
#include "tools/common/chart_summary.h"
#include "tools/common/chart_writer.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/scenario_trace.h"

namespace {

// Parses the notes text; on a bad line names it in error.
bool ParseNotes(const std::string& path, const std::string& text, std::vector<KestChartRecord>& out,
                std::string& error) {
    if (KestParseChartText(text, out, error)) return true;
    error = path + " " + error;
    return false;
}

// Why a file is no chart the game can read, for the commands' one line; empty for a chart.
std::string ChartRefusal(const std::string& path, const KestChartRecords& chart, size_t size) {
    if (chart.status == KestChartRecords::kBadMagic) return path + " is not a chart (it does not begin with \"ZBS\" and a zero byte)";
    if (chart.status == KestChartRecords::kShortHeader) {
        return path + " is not a chart: its header ends after " + std::to_string(size) + " of its " +
               std::to_string(kKestChartHeaderSize) + " bytes";
    }
    return "";
}

int Make(const kesttool::Args& a) {
    if (a.size() != 3 && !(a.size() == 5 && a[3] == "--count")) return kesttool::UsageError("chart");
    std::optional<uint16_t> count;
    if (a.size() == 5) {
        uint32_t n = 0;
        if (!kesttool::ParseU32(a[4], n) || n > 65535) return kesttool::Misuse("--count must be 0 to 65535");
        count = static_cast<uint16_t>(n);
    }
    std::vector<uint8_t> text;
    if (!kesttool::ReadFile(a[1], text)) return kesttool::Fail(kesttool::CannotRead(a[1]));
    std::vector<KestChartRecord> records;
    std::string error;
    if (!ParseNotes(a[1], std::string(text.begin(), text.end()), records, error)) return kesttool::Fail(error);
    if (!count && records.size() > 65535) {
        return kesttool::Fail(a[1] + " has " + std::to_string(records.size()) +
                              " records and the count field holds at most 65535 (give --count)");
    }
    const std::vector<uint8_t> zbs = KestWriteChart(records, count);
    if (!kesttool::WriteFile(a[2], zbs.data(), zbs.size())) return kesttool::Fail(kesttool::CannotWrite(a[2]));
    std::printf("%s: %zu records, %zu bytes\n", kp::EchoText(a[2]).c_str(), records.size(), zbs.size());
    return 0;
}

int Info(const kesttool::Args& a) {
    if (a.size() != 2 && !(a.size() == 3 && a[2] == "--notes")) return kesttool::UsageError("chart");
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(a[1], bytes)) return kesttool::Fail(kesttool::CannotRead(a[1]));
    const KestChartRecords chart = KestReadChartRecords(bytes.data(), bytes.size());
    const std::string refusal = ChartRefusal(a[1], chart, bytes.size());
    if (!refusal.empty()) return kesttool::Fail(refusal);
    for (const std::string& line : KestChartSummary(chart, a.size() == 3)) std::printf("%s\n", line.c_str());
    return 0;
}

int Flight(const kesttool::Args& a) {
    if (a.size() != 4) return kesttool::UsageError("chart");
    std::vector<int32_t> times;
    size_t from = 0;
    while (true) {
        const size_t comma = a[3].find(',', from);
        int32_t ms = 0;
        if (!kesttool::ParseI32(a[3].substr(from, comma == std::string::npos ? std::string::npos : comma - from), ms))
            return kesttool::Misuse("times must be milliseconds separated by commas: " + a[3]);
        times.push_back(ms);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(a[2], bytes)) return kesttool::Fail(kesttool::CannotRead(a[2]));
    const KestChartRecords chart = KestReadChartRecords(bytes.data(), bytes.size());
    if (const std::string refusal = ChartRefusal(a[2], chart, bytes.size()); !refusal.empty())
        return kesttool::Fail(refusal);

    // The layout comes from the game's pictures: a folder that is not a game gives no layout,
    // and positions computed without one would read as real.
    std::string folder;
    if (const int status = kesttool::EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    if (const auto ended = kesttool::StartGameRun(game)) return *ended;
    ref_ptr<IKMusicMng> real;
    KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, real);
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    int status = 0;
    {
        ref_ptr<KestRootJob> root(new KestRootJob());
        const int32_t size[2] = {800, 600};
        root->Init(size);
        ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck());
        root->AddChild(keys.get(), 0);
        const std::vector<ref_ptr<SnowBall>> notes = KestMakeChartNotes(chart, keys.get(), nullptr, nullptr);
        for (const auto& n : notes) root->AddChild(n.get(), 25);
        for (int32_t ms : times) {
            music->position = ms;
            root->FramePass();
            for (size_t i = 0; i < notes.size(); ++i) {
                KestSpriteBg* ball = notes[i]->GetBall();
                if (ball->GetAlpha() == 0) continue;
                const float* at = ball->GetPosition();
                std::printf("%d note %zu lane %d state %d x %d y %d alpha %d\n", ms, i, notes[i]->GetLane(),
                            notes[i]->GetState(), static_cast<int>(at[0]), static_cast<int>(at[1]), ball->GetAlpha());
            }
        }
        root->RemoveAllChildren();
        if (const int failed = kesttool::FlushOutput()) status = failed;
    }
    KestRegisterInstance(IID_KestMusicMngInstance, real.get());
    return status;
}

// "a,b,c" as whole numbers.
bool ParseList(const std::string& text, std::vector<int32_t>& out) {
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) {
        int32_t v = 0;
        if (!kesttool::ParseI32(word, v)) return false;
        out.push_back(v);
    }
    return !out.empty();
}

int Keys(const kesttool::Args& a) {
    if (a.size() < 3) return kesttool::UsageError("chart");
    KestChartKeyOptions o;
    bool haveStart = false;
    for (size_t i = 3; i < a.size(); ++i) {
        const std::string& flag = a[i];
        if (i + 1 >= a.size()) return kesttool::UsageError("chart");
        const std::string& value = a[++i];
        if (flag == "--start") {
            int32_t start = 0;
            if (!kesttool::ParseI32(value, start)) return kesttool::Misuse("--start takes milliseconds");
            o.start = start;
            haveStart = true;
        } else if (flag == "--offsets") {
            if (!KestParseKeyOffsets(value, o.offsets)) return kesttool::Misuse("--offsets takes whole numbers or x, separated by commas");
        } else if (flag == "--hold") {
            if (!kesttool::ParseI32(value, o.hold) || o.hold < 1) return kesttool::Misuse("--hold takes milliseconds above 0");
        } else if (flag == "--keys") {
            std::vector<int32_t> keys;
            if (!ParseList(value, keys) || keys.size() != 6 ||
                std::any_of(keys.begin(), keys.end(), [](int32_t k) { return k < 1 || k > 255; })) {
                return kesttool::Misuse("--keys takes six key codes from 1 to 255");
            }
            for (int i = 0; i < 6; ++i) o.keys[i] = static_cast<uint8_t>(keys[i]);
        } else if (flag == "--stock") {
            if (!ParseList(value, o.stock)) return kesttool::Misuse("--stock takes milliseconds separated by commas");
        } else {
            return kesttool::UsageError("chart");
        }
    }
    if (!haveStart) return kesttool::Misuse("chart keys needs --start <ms>");
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(a[1], bytes)) return kesttool::Fail(kesttool::CannotRead(a[1]));
    const KestChartRecords chart = KestReadChartRecords(bytes.data(), bytes.size());
    if (const std::string refusal = ChartRefusal(a[1], chart, bytes.size()); !refusal.empty())
        return kesttool::Fail(refusal);
    if (chart.truncated) {
        kesttool::Warn(a[1] + " is cut short: its count says " + std::to_string(chart.count) + " records and " +
                       std::to_string(chart.records.size()) + " are there; presses for those");
    }
    const KestChartKeyScript script = KestMakeChartKeys(chart, o);
    if (!script.pastBound.empty()) {
        kesttool::Warn(a[1] + ": " + script.pastBound + " would be pressed past the input script's bound of " +
                       std::to_string(kp::kScriptTimeLimitMs) + " ms (24 h) from --start; left without a press");
    }
    if (!kesttool::WriteFile(a[2], script.text.data(), script.text.size())) return kesttool::Fail(kesttool::CannotWrite(a[2]));
    std::printf("%s: %u presses, %u notes without a press\n", kp::EchoText(a[2]).c_str(), script.presses, script.unpressed);
    return 0;
}

int RunChart(const kesttool::Args& a) {
    if (!a.empty() && a[0] == "keys") return Keys(a);
    if (!a.empty() && a[0] == "flight") return Flight(a);
    if (!a.empty() && a[0] == "make") return Make(a);
    if (!a.empty() && a[0] == "info") return Info(a);
    return kesttool::UsageError("chart");
}

}  // namespace

KESTTOOL_COMMAND("chart",
                 "chart make <notes.txt> <out.zbs> [--count N] | chart info <file.zbs> [--notes] | "
                 "chart flight <game folder> <chart.zbs> <ms>[,<ms>...] | "
                 "chart keys <chart.zbs> <out.txt> --start <ms> [--offsets <d>,...] [--hold <ms>] "
                 "[--keys <k0>,...,<k5>] [--stock <ms>,...]",
                 "Makes and reads minigame charts, shows where their notes fly on a game's layout and writes input scripts that press them.\n"
                 "make: Makes a minigame chart from lines \"<time ms> <key>\".\n"
                 "info: Says what the game's reader makes of a minigame chart, its notes with --notes.\n"
                 "flight: Shows where a chart's notes are on a game's layout at the given music times.\n"
                 "keys: Writes an input script that presses the keys of a chart's notes.",
                 "chart make notes.txt song.zbs\n"
                 "chart info song.zbs --notes\n"
                 "chart flight demo song.zbs 1000,2000\n"
                 "chart keys song.zbs keys.txt --start 3000",
                 RunChart);
