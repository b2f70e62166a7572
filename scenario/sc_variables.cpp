// KestScenario's variables and defines.
//
// A variable is a 32-bit Long at "flags/<name>" (the name exactly as written) in the local node
// (one play, saved with it) or the global node (saved with the global data). A name beginning
// with '$' is looked up in the global node first, every other name in the local node first.
// Lookups never create anything; only DefineVariable writes a new variable.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/report.h"
#include "core/text_scanner.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_scenario.h"

namespace {

std::string FlagPath(const char* name) { return std::string("flags/") + (name != nullptr ? name : ""); }

// Calls `define` for every Long value of the table's node at `path`, in its enumeration order.
template <typename F>
void ForEachTableLong(IKCDBNode* table, const char* path, F define) {
    IKCDBNode* node = table != nullptr ? table->FindNode(path) : nullptr;
    if (node == nullptr) return;
    KestCDBDataEnum* position = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(position)) {
        if (value->GetType() == KEST_CDB_LONG) define(value->GetName(), static_cast<IKCDBDataLong*>(value)->Get());
    }
    node->EndEnum(position);
}

}  // namespace

bool KestScenario::DefineVariable(const char* name, bool local, int32_t value, bool overwrite) {
    const std::string path = FlagPath(name);
    IKCDBNode* node = local ? local_.get() : global_.get();
    if (node != nullptr) {
        if (IKCDBDataLong* held = KestScFindLong(node, path.c_str())) {
            if (overwrite) held->Set(value);
        } else {
            node->GetLong(path.c_str())->Set(value);  // replaces a value of another type
        }
    }
    if (local && defaultLocal_.get() != nullptr) defaultLocal_->GetLong(path.c_str())->Set(value);
    return true;
}

// The box names the variable only; the log line beside it names the row too.
void KestScenario::LogUndefinedVariable(const char* name, const char* what) {
    const std::string place = FramePrefix();
    const std::string line = (place.empty() ? std::string("[outside the scripts] ") : place) + "the variable " +
                             (name != nullptr ? name : "") +
                             ", which the tables (_variable) do not declare, was " + what;
    // Once per row for the run, as every loss line: a loop reads it again and again.
    if (!KestFirstTimeInRun("row loss:" + line)) return;
    KestSystemLog().Print(line);
    KestTrace().Print(line);
}

bool KestScenario::IsVariableDefined(const char* name) {
    const std::string path = FlagPath(name);
    return KestScFindLong(local_.get(), path.c_str()) != nullptr || KestScFindLong(global_.get(), path.c_str()) != nullptr;
}

int32_t KestScenario::GetVariable(const char* name) {
    const std::string path = FlagPath(name);
    const bool global = name != nullptr && name[0] == '$';
    IKCDBNode* first = global ? global_.get() : local_.get();
    IKCDBNode* second = global ? local_.get() : global_.get();
    if (IKCDBDataLong* value = KestScFindLong(first, path.c_str())) return value->Get();
    if (IKCDBDataLong* value = KestScFindLong(second, path.c_str())) return value->Get();
    LogError(kp::Lit("定義されていない変数が参照されました(%s)"), name != nullptr ? name : "");
    LogUndefinedVariable(name, "read; it reads as 0");
    return 0;
}

HRESULT KestScenario::SetVariable(const char* name, int32_t value) {
    const std::string path = FlagPath(name);
    const bool global = name != nullptr && name[0] == '$';
    IKCDBNode* first = global ? global_.get() : local_.get();
    IKCDBNode* second = global ? local_.get() : global_.get();
    IKCDBDataLong* held = KestScFindLong(first, path.c_str());
    if (held == nullptr) held = KestScFindLong(second, path.c_str());
    if (held == nullptr) {
        ReportError(kp::Lit("定義されていない変数が参照されました(%s)"), name != nullptr ? name : "");
        LogUndefinedVariable(name, "written; the value is not kept");
        return E_FAIL;
    }
    held->Set(value);
    return S_OK;
}

int32_t KestScenario::EvaluateOperand(const char* text) {
    if (text == nullptr) return 0;
    if (IsVariableDefined(text)) return GetVariable(text);
    return KestCsvParseInt(text);
}

int32_t KestScenario::EvaluateNumberOrVariable(const char* text) {
    if (text == nullptr) text = "";
    const char c = text[0];
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return KestCsvParseInt(text);
    return GetVariable(text);
}

HRESULT KestScenario::ResetLocalFromDefaults() {
    if (local_.get() == nullptr || defaultLocal_.get() == nullptr) return E_FAIL;
    return local_->CopyFrom(defaultLocal_.get());
}

HRESULT KestScenario::ResetGlobalNode() {
    configDefaults_ = BuildConfigDefaults();
    global_ = KestCreateCDBNode();
    IKCDBNode* global = global_.get();
    if (global == nullptr) return S_OK;
    DefineVariable("%memory%", false, 0, true);
    if (IKCDBNode* settings = settings_.get()) global->CreateNode("app")->CopyFrom(settings->CreateNode("app"));
    if (IKCDBNode* defaults = configDefaults_.get()) global->CreateNode("config")->CopyFrom(defaults);
    // The switch is read, not created: a settings node without it loads the global data.
    IKCDBData* init = settings_.get() != nullptr ? settings_->GetData("global_savedata/init") : nullptr;
    const bool load = init == nullptr || init->GetType() != KEST_CDB_LONG || static_cast<IKCDBDataLong*>(init)->Get() == 0;
    if (load) LoadGlobalData();
    ForEachTableLong(table_.get(), "/variable/global",
                     [&](const char* key, int32_t value) { DefineVariable(key, false, value, false); });
    return S_OK;
}

HRESULT KestScenario::ResetLocalNodes() {
    defaultLocal_ = KestCreateCDBNode();
    local_ = KestCreateCDBNode();
    DefineVariable("%cmp_flag%", true, 0, true);
    DefineVariable("%jump%", true, 0, true);
    ForEachTableLong(table_.get(), "/variable/local",
                     [&](const char* key, int32_t value) { DefineVariable(key, true, value, true); });
    return S_OK;
}

std::string KestScenario::ExpandDefines(const char* text, std::vector<std::string>* missing) {
    bool stopped = false;
    return ExpandDefines(text, std::string::npos, stopped, missing);
}

std::string KestScenario::ExpandDefines(const char* text, size_t bound, bool& stopped, std::vector<std::string>* missing) {
    stopped = false;
    const std::string trimmed = KestTrim(text != nullptr ? text : "");
    // '<' is never a trail byte, so a text without "<!" has no mark to replace.
    if (trimmed.find("<!") == std::string::npos) return trimmed;
    std::string out;
    out.reserve(std::min(trimmed.size(), bound));
    // Appends up to one byte past the bound, so that a caller cutting at the bound sees that
    // there was more; the rest is not built.
    auto append = [&](const char* bytes, size_t size) {
        if (bound != std::string::npos && out.size() + size > bound) {
            out.append(bytes, bound + 1 - out.size());
            stopped = true;
            return false;
        }
        out.append(bytes, size);
        return true;
    };
    KestTextScanner scanner(trimmed.c_str(), false);
    while (!scanner.IsEnd()) {
        const char* mark = scanner.GetCursor();
        if (!scanner.Match("<!", true)) {
            const std::string character = scanner.GetChar();
            if (!append(character.data(), character.size())) break;
            scanner.Advance();
            continue;
        }
        scanner.SkipBlanks();
        std::string name;
        if (FAILED(scanner.ReadUntil(">", &name, true))) {
            // No closing ">": the mark and the rest stay as they are written.
            append(mark, static_cast<size_t>(scanner.GetEnd() - mark));
            break;
        }
        scanner.Match(">", true);
        const std::string path = "define/" + KestTrim(name);
        IKCDBDataString* value = KestScFindString(local_.get(), path.c_str());
        if (value == nullptr) value = KestScFindString(table_.get(), path.c_str());
        if (value == nullptr && missing != nullptr) missing->push_back(KestTrim(name));
        const char* replacement = value != nullptr ? value->Get() : kp::Lit("[置き換えエラー]");
        if (!append(replacement, std::strlen(replacement))) break;
    }
    return out;
}

std::vector<std::string> KestScDefineMarkNames(const char* text) {
    std::vector<std::string> names;
    const std::string written = text != nullptr ? text : "";
    if (written.find("<!") == std::string::npos) return names;
    // The marks as ExpandDefines reads them: a mark without its ">" is plain text.
    KestTextScanner scanner(written.c_str(), false);
    while (!scanner.IsEnd()) {
        if (!scanner.Match("<!", true)) {
            scanner.Advance();
            continue;
        }
        scanner.SkipBlanks();
        std::string name;
        if (FAILED(scanner.ReadUntil(">", &name, true))) break;
        scanner.Match(">", true);
        names.push_back(KestTrim(name));
    }
    return names;
}
