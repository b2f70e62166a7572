// The interpreter's words' parameters read otherwise than written (see sc_word_param_loss.h).
// Each rule follows the word that reads the parameter (sc_words_values.cpp, sc_words_flow.cpp,
// sc_words_menu.cpp) and the player's number readers (sc_variables.cpp).
#include "scenario/sc_word_param_loss.h"

#include "data/cdb.h"
#include "data/csv_read.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

namespace {

bool StartsAsNumber(const std::string& text) {
    const char c = text.empty() ? '\0' : text[0];
    return c == '+' || c == '-' || (c >= '0' && c <= '9');
}

// A value read as a number when it starts like one (else as a variable's name, which the
// undeclared-variable findings cover).
void NumberLike(const std::string& word, const std::vector<std::string>& params, size_t i, const char* name,
                std::vector<std::string>& out) {
    const std::string& value = KestScParamAt(params, i);
    const std::string reading = StartsAsNumber(value) ? KestScNumberReading(value) : std::string();
    if (reading.empty()) return;
    out.push_back(word + ": the " + name + " " + KestScQuoted(value) + " " + reading);
}

bool Arithmetic(const std::string& word) {
    return word == "$fadd" || word == "$fsub" || word == "$fmul" || word == "$fdiv" || word == "$fmod";
}

}  // namespace

std::vector<std::string> KestScWordParamLosses(KestScenario& player, const std::string& lowered,
                                               const std::vector<std::string>& params, bool undeclaredOperands) {
    std::vector<std::string> out;
    for (const std::string& param : params) {
        if (param.find("<!") != std::string::npos) return out;  // a define: the run's to judge
    }
    if (lowered == "$frand") {
        const std::string& limit = KestScParamAt(params, 1);
        if (!KestScIsWholeNumber(limit)) {
            out.push_back(lowered + ": the limit " + KestScQuoted(limit) +
                          " is no whole number (the word reads no variable there): the game reads " +
                          std::to_string(KestCsvParseInt(limit.c_str())) +
                          (KestCsvParseInt(limit.c_str()) == 0 ? ", so the variable becomes 0" : ""));
        }
    } else if (lowered == "$fset" || lowered.starts_with("$fcdb_set_")) {
        NumberLike(lowered, params, 1, "value", out);
    } else if (lowered == "$cmp" || lowered == "$and_cmp" || lowered == "$or_cmp") {
        NumberLike(lowered, params, 0, "value", out);
        NumberLike(lowered, params, 2, "value", out);
    } else if (Arithmetic(lowered)) {
        // An operand that starts like a number is read as one unless a variable has its name
        // (the lint passes over such values, so the check names it here as the log does); one
        // that does not is an undeclared variable's name, which the lint names as a read.
        const std::string& operand = KestScParamAt(params, 1);
        const bool declared = player.IsVariableDefined(operand.c_str());
        if (!declared && StartsAsNumber(operand)) {
            NumberLike(lowered, params, 1, "operand", out);
        } else if (undeclaredOperands && !KestScIsWholeNumber(operand) && !declared) {
            out.push_back(lowered + ": the operand " + KestScQuoted(operand) +
                          " is neither a whole number nor a declared variable: the game reads " +
                          std::to_string(KestCsvParseInt(operand.c_str())));
        }
    } else if (lowered == "$stand") {
        // The cloth is kept under the name as written and read when a page shows that name.
        IKCDBNode* tables = player.GetTableNode();
        const std::string& who = KestScParamAt(params, 0);
        std::string cloth = KestScParamAt(params, 1).empty() ? std::string("default") : KestScParamAt(params, 1);
        if (tables != nullptr && KestScFindString(tables, ("stand/" + who + "/stx").c_str()) == nullptr) {
            out.push_back(lowered + ": the _stand table has no character " + KestScQuoted(who) +
                          ": no standing picture wears the cloth " + KestScQuoted(cloth));
        } else if (tables != nullptr) {
            if (cloth == "default") {
                IKCDBDataString* standard = KestScFindString(tables, ("stand/" + who + "/default_cloth").c_str());
                cloth = standard != nullptr ? standard->Get() : "";
            }
            if (tables->FindNode(("stand/" + who + "/face_map/" + cloth).c_str()) == nullptr) {
                out.push_back(lowered + ": the character " + KestScQuoted(who) + " has no costume " + KestScQuoted(cloth) +
                              " in the _stand table: its standing picture shows nobody until another $stand");
            }
        }
    } else if (lowered == "$menu_item" || lowered == "$jump_item") {
        // The id is always read as a number: a name there is read as 0.
        const std::string& id = KestScParamAt(params, 0);
        const std::string reading = KestScNumberReading(id);
        if (!reading.empty()) out.push_back(lowered + ": the id " + KestScQuoted(id) + " " + reading);
    } else if (lowered == "$menu_begin") {
        const std::string& mode = KestScParamAt(params, 1);
        if (!mode.empty() && !KestScEqualNoCase(mode, "mem_only") && !KestScEqualNoCase(mode, "mem_no")) {
            out.push_back(lowered + ": the mode " + KestScQuoted(mode) +
                          " is neither mem_only nor mem_no: the menu is shown as a plain menu");
        }
    }
    return out;
}

std::string KestScCdbPathLoss(const std::string& lowered, const std::string& path, IKCDBNode* node) {
    if (KestScFindLong(node, path.c_str()) != nullptr) return std::string();
    const char* data = lowered.ends_with("_local") ? "the play's" : lowered.ends_with("_global") ? "the global" : "the tables'";
    return lowered + ": " + data + " data holds no number at " + KestScQuoted(path) +
           (lowered.starts_with("$fcdb_get_") ? ": the variable keeps its value" : ": nothing is written");
}
