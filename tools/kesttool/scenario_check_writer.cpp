// kesttool scenario check: the findings added after the report (see scenario_check_writer.h).
#include "tools/kesttool/scenario_check_writer.h"

#include <algorithm>
#include <set>

#include "core/face_marks.h"
#include "core/page_text.h"
#include "core/report.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/avg_director.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"
#include "tools/kesttool/scenario_check_cells.h"
#include "tools/kesttool/scenario_check_entries.h"
#include "tools/kesttool/scenario_check_moves.h"

namespace kesttool {

namespace {

// True when a label of the name is loaded: a big or sub label, or a small label of that name
// under any label (which owner a run reaches it from is the run's).
bool HasLabel(const KestScenario& player, const std::string& name) {
    if (player.GetLabels().count(name) != 0) return true;
    for (const auto& [key, label] : player.GetLabels()) {
        if (!label.small.empty() && label.small == name) return true;
    }
    return false;
}

// The cause of a need the project does not meet, or empty when it is met. `name` is the
// need's own name or the parameter that names it.
std::string UnmetNeed(KestScenario& player, const AvgDirector::ScriptNeed& need, const std::string& name) {
    switch (need.kind) {
    case AvgDirector::ScriptNeed::kVariable:
        if (player.IsVariableDefined(name.c_str())) return {};
        return "uses the variable " + KestScQuoted(name) + ", which the tables (_variable) do not declare";
    case AvgDirector::ScriptNeed::kLabel:
        if (HasLabel(player, name)) return {};
        {
            // A label of a script file the project does not list is named with that file.
            const std::string elsewhere = player.LabelElsewhere(name, false);
            const std::string none = elsewhere.empty() ? ", which no script file has" : ", which no loaded script file has: " + elsewhere;
            if (need.param >= 0) return "goes to the label " + KestScQuoted(name) + none;
            return "starts at the label " + KestScQuoted(name) + none;
        }
    case AvgDirector::ScriptNeed::kLabelText:
        if (name.size() <= KEST_LABEL_TEXT_LIMIT) return {};
        return KestFormatMessage("gives %zu bytes where the game keeps %zu: ", name.size(),
                                 static_cast<size_t>(KEST_LABEL_TEXT_LIMIT)) +
               KestLabelCutMessage(need.name.c_str());
    case AvgDirector::ScriptNeed::kBg: {
        IKCDBNode* tables = player.GetTableNode();
        if (tables != nullptr && tables->FindNode(("bg/" + name).c_str()) != nullptr) return {};
        return "shows background " + KestScQuoted(name) + ", which the _bg table lacks";
    }
    }
    return {};
}

// True when `a` becomes `b` by at most one slip of the keyboard: a character left out, one too
// many, one changed, or two side by side swapped.
bool OneSlipApart(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const size_t n = a.size(), m = b.size();
    if (n == m) {
        size_t first = 0;
        while (a[first] == b[first]) ++first;
        if (a.compare(first + 1, std::string::npos, b, first + 1, std::string::npos) == 0) return true;  // changed
        return first + 1 < n && a[first] == b[first + 1] && a[first + 1] == b[first] &&
               a.compare(first + 2, std::string::npos, b, first + 2, std::string::npos) == 0;  // swapped
    }
    const std::string& longer = n > m ? a : b;
    const std::string& shorter = n > m ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    size_t first = 0;
    while (first < shorter.size() && longer[first] == shorter[first]) ++first;
    return longer.compare(first + 1, std::string::npos, shorter, first, std::string::npos) == 0;
}

// An "$exit" code that is none of the codes the game tells apart but one of them written with
// other capitals or with one slip ("TRUE", "ture"): the game compares codes exactly, so it is
// another ending, and what the known code does (the true ending's count, which opens the
// extras; the gallery's return) is lost. Empty for a known code and for any other code (an
// ending of the writer's own, counted in exitcount).
std::string EndingCodeFinding(const std::string& word, const std::string& code) {
    const std::vector<std::string> known = AppClass::EndingCodes();
    if (std::find(known.begin(), known.end(), code) != known.end()) return std::string();
    for (const std::string& meant : known) {
        if (!OneSlipApart(KestScLowerWord(code), KestScLowerWord(meant))) continue;
        std::string codes;
        for (const std::string& each : known) codes += (codes.empty() ? "" : ", ") + KestScQuoted(each);
        return word + " " + code + ": the game compares ending codes exactly, so " + KestScQuoted(code) +
               " is not the ending " + KestScQuoted(meant) +
               " but another one (counted in exitcount; the extras stay closed until a true ending); the codes the "
               "game tells apart: " + codes;
    }
    return std::string();
}

}  // namespace

std::vector<std::string> WriterFindings(KestScenario& player, size_t boxesBefore, std::vector<std::string>* warnings) {
    std::vector<std::string> lines;
    const KestScLintResult lint = KestScLintScripts(player);
    for (const KestScLintFinding& finding : lint.findings) {
        lines.push_back(KestTextForPerson(finding.place + " " + finding.what));
    }
    for (const KestScLintFinding& warning : lint.warnings) {
        if (warnings != nullptr) warnings->push_back(KestTextForPerson(warning.place + " " + warning.what));
    }
    for (const std::string& line : EntryWidthFindings(lint)) lines.push_back(line);
    for (const auto& [word, uses] : lint.words) {
        for (const KestScLintUse& use : uses) {
            // The game's words drop what they do not read (the interpreter's own refuse the row,
            // which the report names).
            const std::string loss = AvgDirector::ExtraParamsLoss(word, use.params);
            if (!loss.empty()) lines.push_back(KestTextForPerson(use.place + " " + loss));
            if (KestScLowerWord(word) == "$exit" && !use.params.empty()) {
                const std::string finding = EndingCodeFinding(word, use.params[0]);
                if (!finding.empty()) lines.push_back(KestTextForPerson(use.place + " " + finding));
            }
        }
    }
    for (const std::string& line : CellFindings(player, warnings)) lines.push_back(line);
    std::set<std::string> passedOver;
    const std::vector<std::string> staging = StagingFindings(player, &passedOver);
    for (const std::string& line : LongMoveWaitFindings(player, passedOver)) lines.push_back(line);
    for (const std::string& line : staging) lines.push_back(line);
    for (const AvgDirector::ScriptNeed& need : AvgDirector::ScriptNeeds()) {
        if (need.word.empty()) {
            const std::string cause = UnmetNeed(player, need, need.name);
            if (!cause.empty()) lines.push_back(KestTextForPerson("[game] every new game " + cause));
            continue;
        }
        const auto used = lint.words.find(need.word);
        if (used == lint.words.end() || used->second.empty()) continue;  // a word no script runs needs nothing
        if (need.param < 0) {
            const std::string cause = UnmetNeed(player, need, need.name);
            const std::string& first = used->second.front().place;
            if (!cause.empty()) lines.push_back(KestTextForPerson(first + " " + need.word + " " + cause));
            continue;
        }
        // A label or a text a parameter gives, at every row (an empty or defined one only the
        // run knows).
        for (const KestScLintUse& use : used->second) {
            if (static_cast<size_t>(need.param) >= use.params.size()) continue;
            const std::string& name = use.params[static_cast<size_t>(need.param)];
            if (name.empty() || name.find("<!") != std::string::npos) continue;
            const std::string cause = UnmetNeed(player, need, name);
            if (!cause.empty()) lines.push_back(KestTextForPerson(use.place + " " + need.word + " " + cause));
        }
    }
    const std::string caption = kp::Lit("エラー");
    const auto& boxes = kp::headless::MessageBoxes();
    for (size_t i = boxesBefore; i < boxes.size(); ++i) {
        if (boxes[i].caption == caption) lines.push_back("[error box] " + KestTextForPerson(boxes[i].text));
    }
    return lines;
}

std::vector<std::string> MissingTableWarnings(const KestScenario& player) {
    std::vector<std::string> lines;
    for (const std::string& table : player.GetMissingTables()) {
        lines.push_back(KestTextForPerson(table) +
                        ": the table is missing (neither .csv nor .bcs opens); the game goes on without it and says "
                        "nothing");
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
