// kesttool scenario check: the report's lines with what they quote as written (see
// scenario_check_written.h).
#include "tools/kesttool/scenario_check_written.h"

#include "data/cdb.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_written.h"

namespace kesttool {

namespace {

bool IsUndefinedCharacter(const std::string& message) {
    return message == kp::Lit("未定義のキャラＩＤが使用されている:");
}

// The character the _stand table defines as `name` but for blanks at its ends, or empty.
std::string BlankStandName(KestScenario& player, const std::string& name) {
    IKCDBNode* tables = player.GetTableNode();
    IKCDBNode* stands = tables != nullptr ? tables->FindNode("stand") : nullptr;
    if (stands == nullptr || name.empty()) return std::string();
    std::string found;
    KestCDBNodeEnum* position = stands->BeginNodeEnum();
    while (IKCDBNode* character = stands->NextNode(position)) {
        const std::string defined = character->GetName() != nullptr ? character->GetName() : "";
        if (defined != name && KestScTrimWide(defined) == name) found = defined;
    }
    stands->EndEnum(position);
    return found;
}

}  // namespace

std::string ShowWritten(KestScenario& player, const std::string& line) {
    const size_t place = line.find("] ");
    if (line.empty() || line[0] != '[' || place == std::string::npos) return line;
    const std::string message = line.substr(place + 2);
    const std::string noLabel = kp::Lit("go:指定ラベルが見つからない:(");
    if (message.compare(0, noLabel.size(), noLabel) == 0 && message.size() >= noLabel.size() + 2) {
        const std::string wanted = message.substr(noLabel.size(), message.size() - noLabel.size() - 2);
        const std::string note = KestScBlankLabelNote(player, wanted);
        return note.empty() ? line : line + " (" + note + ")";
    }
    // The game's own messages (Japanese, no blank in them) end in what they quote, after their
    // last colon; the check's own findings quote with KestScQuoted already.
    const size_t colon = message.rfind(':');
    if (colon == std::string::npos || message.find(' ') < colon) return line;
    bool japanese = false;
    for (size_t at = 0; at < colon; ++at) japanese = japanese || static_cast<unsigned char>(message[at]) >= 0x80;
    if (!japanese) return line;
    const std::string value = message.substr(colon + 1);
    const std::string meant = KestScTrimWide(value);
    const std::string quoted = KestScQuoted(value);
    if (meant == value && quoted.size() == value.size() + 2) {
        // Written plainly, but the _stand table defines the name with a blank at an end: that
        // row is the one to change (its own finding names it).
        const std::string defined =
            IsUndefinedCharacter(message.substr(0, colon + 1)) ? BlankStandName(player, value) : std::string();
        return defined.empty() ? line : line + " (the _stand table defines " + KestScQuoted(defined) + "; write both alike)";
    }
    std::string note = "written " + quoted;
    const std::string head = message.substr(0, colon + 1);
    if (head == kp::Lit("未定義のシーケンスコマンドかも知れません:")) {
        const std::string cure = KestScWideSpaceWordNote(value);
        if (!cure.empty()) note += "; " + cure;
    } else if (head == kp::Lit("未定義のキャラＩＤが使用されている:")) {
        IKCDBNode* tables = player.GetTableNode();
        if (!meant.empty() && tables != nullptr && tables->FindString(("stand/" + meant + "/stx").c_str()) != nullptr) {
            note += "; the _stand table defines " + KestScQuoted(meant) + ", without the blanks";
        }
    }
    return line + " (" + note + ")";
}

}  // namespace kesttool
