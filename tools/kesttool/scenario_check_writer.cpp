// kesttool scenario check: the findings added after the report (see scenario_check_writer.h).
#include "tools/kesttool/scenario_check_writer.h"

#include <algorithm>

#include "data/cdb.h"
#include "game/avg_director.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"

namespace kesttool {

namespace {

// The cause of a need the project does not meet, or empty when it is met.
std::string UnmetNeed(KestScenario& player, const AvgDirector::ScriptNeed& need) {
    switch (need.kind) {
    case AvgDirector::ScriptNeed::kVariable:
        if (player.IsVariableDefined(need.name.c_str())) return {};
        return "uses the variable " + need.name + ", which the tables (_variable) do not declare";
    case AvgDirector::ScriptNeed::kLabel:
        if (player.GetLabels().count(need.name) != 0) return {};
        return "starts at the label " + need.name + ", which no script file has";
    case AvgDirector::ScriptNeed::kBg: {
        IKCDBNode* tables = player.GetTableNode();
        if (tables != nullptr && tables->FindNode(("bg/" + need.name).c_str()) != nullptr) return {};
        return "shows background " + need.name + ", which the _bg table lacks";
    }
    }
    return {};
}

}  // namespace

std::vector<std::string> WriterFindings(KestScenario& player, size_t boxesBefore) {
    std::vector<std::string> lines;
    const KestScLintResult lint = KestScLintScripts(player);
    for (const KestScLintFinding& finding : lint.findings) {
        lines.push_back(kp::SjisToUtf8Lossy(finding.place + " " + finding.what));
    }
    for (const AvgDirector::ScriptNeed& need : AvgDirector::ScriptNeeds()) {
        std::string who = "every new game";
        if (!need.word.empty()) {
            const auto used = lint.words.find(need.word);
            if (used == lint.words.end()) continue;  // a word no script runs needs nothing
            who = need.word + " (first at " + used->second + ")";
        }
        const std::string cause = UnmetNeed(player, need);
        if (!cause.empty()) lines.push_back(kp::SjisToUtf8Lossy("[game] " + who + " " + cause));
    }
    const std::string caption = kp::Lit("エラー");
    const auto& boxes = kp::headless::MessageBoxes();
    for (size_t i = boxesBefore; i < boxes.size(); ++i) {
        if (boxes[i].caption == caption) lines.push_back("[error box] " + kp::SjisToUtf8Lossy(boxes[i].text));
    }
    return lines;
}

std::vector<std::string> MissingFileLines(const std::string& report) {
    const std::string head = kp::Lit("§ファイル存在チェック");
    const std::string next = kp::Lit("§ファイル未使用チェック");
    const std::string mark = kp::Lit("[ファイルが存在しない]");
    std::vector<std::string> lines;
    size_t start = report.find(head);
    const size_t end = std::min(report.find(next, start == std::string::npos ? 0 : start), report.size());
    if (start == std::string::npos) return lines;
    // The section's lines end in "\n" alone, as the report writes them.
    while (start < end) {
        size_t stop = report.find('\n', start);
        if (stop == std::string::npos || stop > end) stop = end;
        const std::string line = report.substr(start, stop - start);
        if (line.compare(0, mark.size(), mark) == 0) lines.push_back(line);
        start = stop + 1;
    }
    return lines;
}

}  // namespace kesttool
