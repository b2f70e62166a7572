// KestScenario's words for a label a go, a menu entry or a gosub does not find: where a label of
// that name is after all (a small label of another label, a label of a script file "_project"
// does not list) and what the writer writes instead. The game's box keeps its own words; these
// follow it in the check's report and in the system log.
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/stream_list.h"
#include "data/stream_mng.h"
#include "platform/echo_text.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

namespace {

// Script files looked at for labels past the project's list: a folder of more is not read
// further (the words are a help, not a load).
constexpr int32_t kUnlistedFilesRead = 256;

// The file name without its extension.
std::string Stem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool Listed(IKCDBNode* tables, const std::string& stem) {
    for (const char* list : {"project/files", "project/macrofiles"}) {
        IKCDBData* data = tables != nullptr ? tables->GetData(list) : nullptr;
        if (data == nullptr || data->GetType() != KEST_CDB_STRINGARRAY) continue;
        auto* entries = static_cast<IKCDBDataStringArray*>(data);
        for (int32_t i = 0; i < entries->GetCount(); ++i) {
            if (KestScEqualNoCase(entries->GetAt(i), stem)) return true;
        }
    }
    return false;
}

}  // namespace

const std::vector<KestScenario::UnlistedLabel>& KestScenario::UnlistedLabels() const {
    if (unlistedRead_) return unlistedLabels_;
    unlistedRead_ = true;
    IKCDBNode* tables = table_.get();
    int32_t read = 0;
    // Through the scripts' alias, as the game opens them: in the demo's layout "scenario/" is
    // config.cfg's data/scenario (a folder or an archive).
    const std::vector<std::string> names = KestListResourceFolder("scenario/");
    for (const char* extension : {"*.csv", "*.bcs"}) {
        for (const std::string& name : names) {
            // The tables start with '_'; a listed file is loaded (or named as a load fault).
            if (name.empty() || name[0] == '_' || !kp::MatchesPattern(extension, name)) continue;
            const std::string stem = Stem(name);
            if (Listed(tables, stem) || ++read > kUnlistedFilesRead) continue;
            const std::string path = "scenario/" + name;
            ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
            ref_ptr<KestCsvRead> table(new KestCsvRead());
            if (stream.get() == nullptr || !table->LoadStream(stream.get())) continue;
            const int32_t seq = KestScFindColumn(*table, "%seq%");
            if (seq < 0) continue;
            std::string owner;
            for (int32_t r = 1; r < table->GetRows(); ++r) {
                const std::string cell = table->GetText(seq, r);
                if (!KestScIsLabelCell(cell)) continue;
                UnlistedLabel label{stem, KestFormatMessage("%s(%d)", path.c_str(), r), cell.substr(1), {}, {}};
                if (cell[0] == '*') {
                    if (owner.empty()) continue;  // the file's unnamed label: no name reaches it
                    label.owner = owner;
                    label.small = label.key;
                    label.key = owner + "." + label.small;
                } else {
                    owner = label.key;
                }
                unlistedLabels_.push_back(std::move(label));
            }
        }
    }
    return unlistedLabels_;
}

std::string KestScenario::LabelElsewhere(const std::string& wanted, bool gosub) const {
    if (wanted.empty()) return {};
    // A small label of a loaded label: the name alone reaches it only from its own label.
    for (const auto& [key, label] : labels_) {
        if (label.small != wanted) continue;
        const std::string qualified = KestScQuoted(label.owner + "." + label.small);
        const std::string head = KestScQuoted(wanted) + " is a small label of " + KestScQuoted(label.owner) + " (" +
                                 DefinitionPlace(label) + ")";
        if (gosub) {
            if (label.type == KEST_SC_LABEL_SMALL_SUB) return head + ": $gosub reaches it written " + qualified;
            return head + ", a big label's: $gosub runs only a sub label (&name) or a small label of one";
        }
        return head + ": a $go or a menu entry reaches only a small label of the label it runs in, or a big label, so " +
               qualified + " is refused too (" + kp::Lit("go:飛び先が、他の大ラベルまたはサブラベルに属している") +
               "); go to " + KestScQuoted(label.owner) + ", or make it a big label (@" + label.small + ")";
    }
    // A label of a script file the project does not load.
    for (const UnlistedLabel& label : UnlistedLabels()) {
        if (label.key != wanted && label.small != wanted) continue;
        const std::string what = label.small.empty()
                                     ? KestScQuoted(wanted) + " is defined in "
                                     : KestScQuoted(wanted) + " is a small label of " + KestScQuoted(label.owner) + " in ";
        return what + label.place + ", a script file that _project does not list, so the game does not load it: add " +
               label.file + " to scenario/_project";
    }
    return {};
}

void KestScenario::NoteLabelElsewhere(const std::string& wanted, bool gosub) {
    const std::string note = LabelElsewhere(wanted, gosub);
    if (note.empty()) return;
    // Beside the error's own line and in the system log, no box: the box keeps its words.
    if (IKStream* stream = logStream_.get()) {
        const std::string line = FramePrefix() + kp::CapText(note, kp::ShownCode::Cp932, kMessageTextBytes) + "\r\n";
        stream->Write(line.data(), static_cast<uint32_t>(line.size()));
    }
    LogRowLoss(note);
}
