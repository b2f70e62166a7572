// KestScDirector::ExecEffectLine: the interpreter of a page's effect lines, in play mode and in
// the script checker's check mode, driven by the table of the words and their parameters
// (effect_words.h); and the two text splitters it uses, ParseParamPairs ("s_fade") and
// SplitList ("shake").
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/se_mng.h"
#include "audio/sound_fault_log.h"
#include "core/app.h"
#include "core/counter.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/stream_mng.h"
#include "director/effect_words.h"
#include "director/missing_file_log.h"
#include "director/page_cell_log.h"
#include "director/kest_sc_director.h"
#include "director/sc_shake.h"
#include "director/stand_mng.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_effect_cell_loss.h"
#include "scenario/sc_player.h"
#include "scenario/sc_scenario.h"

namespace {

using Word = KestEffectAction;

// The test in the macro case comes before the count is raised, so calls nested sixteen deep run
// and the seventeenth is refused and logged.
constexpr int32_t kMaxMacroDepth = 16;
// Macro calls now in progress. The count belongs to the file and not to a director, so all
// directors share it; the macro case raises it around CallLabel and lowers it again afterwards.
int32_t macroDepth = 0;

// Does a pair name reach outside "page_setting/scene_fade/param" ("/" or "\" outside
// double-byte characters)?
bool HasSeparator(const std::string& name) {
    // Stepping by whole characters matters because the second byte of a Shift_JIS character can be
    // 0x5C, the code of the backslash. A bytewise scan would refuse names that merely contain such
    // a character.
    for (size_t i = 0; i < name.size(); i += kp::SjisCharLen(name, i)) {
        if (name[i] == '/' || name[i] == '\\') return true;
    }
    return false;
}

// The bounded numbers of one line; one log line for the whole line when any was held.
class LineNumbers {
public:
    // The word and the parameters are held by reference, so they must outlive this object. The map
    // is not const because Get adds an empty entry for a name it does not find.
    LineNumbers(IKScPlayer* player, const std::string& word, std::map<std::string, std::string>& params)
        : player_(player), word_(word), params_(params) {}
    // The row is written when the object goes out of scope, so a single row covers a case that
    // reads several numbers, such as the music fade. For a wait it appears after the waiting is
    // over.
    ~LineNumbers() {
        if (!held_.empty()) KestDirectorRowLoss(player_, "effect line " + word_ + ": held " + held_);
    }
    // Returns the number when it lies within lo and hi, both included, and the nearer bound
    // otherwise, noting the change for the destructor's row. With the range -10000 to 0, a value
    // read as 500 becomes 0 and one read as -20000 becomes -10000.
    int32_t Get(const char* name, int32_t lo, int32_t hi) {
        const std::string& text = params_[name];
        const int32_t value = KestEffectNumber(text.c_str());
        if (value >= lo && value <= hi) return value;
        const int32_t bounded = value < lo ? lo : hi;
        held_ += std::string(held_.empty() ? "" : ", ") + name + "=" + KestScQuoted(text) + " to " + std::to_string(bounded);
        return bounded;
    }
    int32_t Ms(const char* name) { return Get(name, 0, kEffectMaxMs); }

private:
    IKScPlayer* player_;
    const std::string& word_;
    std::map<std::string, std::string>& params_;
    std::string held_;
};

// Whether a row of the _stand table defines the character (the tables' "stand/<who>/stx").
bool StandDefined(IKCDBNode* tables, const std::string& who) {
    // Without tables the answer is false for any name, so a caller that must tell "not defined"
    // from "not known" has to test the tables itself, as KestScEffectLineCheck does.
    return tables != nullptr && tables->FindString(("stand/" + who + "/stx").c_str()) != nullptr;
}

}  // namespace

// Splits a macro's parameter text into eight comma-separated fields and a ninth that runs to the
// next white space, and returns what was left unread. "a,b" fills two fields and returns an empty
// string; "a,,b" fills the first, stops at the empty second and returns ",b". Fields not reached
// stay empty, and null text reads as empty.
std::string KestReadMacroArgs(const char* text, std::string out[9]) {
    for (int i = 0; i < 9; ++i) out[i].clear();
    const std::string s = text != nullptr ? text : "";
    // A field is cut at 1023 bytes, never inside a double-byte character.
    const auto keep = [](const std::string& field) {
        // The count moves by whole characters: with 1022 bytes kept, a double-byte character would
        // make 1024, so the field ends at 1022 and not at 1023.
        size_t n = 0;
        while (n < field.size()) {
            const size_t len = kp::SjisCharLen(field, n);
            if (n + len > 1023) break;
            n += len;
        }
        return field.substr(0, n);
    };
    size_t i = 0;
    for (int k = 0; k < 8; ++k) {
        // A plain byte search is enough for the comma, since its code 0x2C lies below the range of
        // second bytes in Shift_JIS, which starts at 0x40.
        const size_t end = s.find(',', i);
        const size_t stop = end == std::string::npos ? s.size() : end;
        if (stop == i) return KestTrim(s.substr(i));  // an empty field ends the reading
        out[k] = keep(s.substr(i, stop - i));
        // A field that had to be cut ends the reading. The cut-off tail of that field is returned:
        // for 1030 single-byte characters, the last 7.
        if (out[k].size() < stop - i) return s.substr(i + out[k].size(), stop - i - out[k].size());
        // No comma follows, so this was the last field and nothing is left over.
        if (end == std::string::npos) return std::string();
        i = end + 1;
    }
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // The ninth field ends at white space and not at a comma, so it may contain commas itself:
    // after eight fields, "9,10 x" gives "9,10" and returns "x".
    size_t stop = i;
    while (stop < s.size() && !std::isspace(static_cast<unsigned char>(s[stop]))) ++stop;
    out[8] = keep(s.substr(i, stop - i));
    // When the ninth field is cut, the returned text starts right after the kept bytes and runs to
    // the end of the string, untrimmed.
    if (out[8].size() < stop - i) return s.substr(i + out[8].size());
    return KestTrim(s.substr(stop));
}

// Reads "name=value&name=value" into the map, which is not cleared first: a repeated name keeps
// its last value, and pairs read before an error stay in the map. Empty or null text succeeds
// without adding a pair. A value runs up to the next "&", so "a=b=c" stores "b=c" under "a".
HRESULT KestScDirector::ParseParamPairs(const char* text, std::map<std::string, std::string>& out) {
    const std::string s = text != nullptr ? text : "";
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = i;
        while (eq < s.size() && s[eq] != '=') eq += kp::SjisCharLen(s, eq);
        if (eq >= s.size()) {
            ReportError("%s", kp::Lit("パラメータ解析エラー"));
            return E_FAIL;
        }
        const std::string name = s.substr(i, eq - i);
        size_t amp = eq + 1;
        while (amp < s.size() && s[amp] != '&') amp += kp::SjisCharLen(s, amp);
        out[name] = s.substr(eq + 1, amp - eq - 1);
        // A closing "&" puts the index at the end of the text, so "a=1&" is one pair and no error.
        i = amp < s.size() ? amp + 1 : s.size();
    }
    return 0;
}

// Splits at commas, skipping blanks and tabs before an item; blanks after an unquoted item stay
// part of it. Quotes let an item contain commas. The result on success is never empty: empty text
// gives one empty item, and "1," gives "1" and an empty item. An unclosed quote fails, with the
// items read so far left in the list.
HRESULT KestScDirector::SplitList(const char* text, std::vector<std::string>& out) {
    out.clear();
    const std::string s = text != nullptr ? text : "";
    size_t i = 0;
    for (;;) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size() && s[i] == '"') {
            ++i;
            size_t close = i;
            while (close < s.size() && s[close] != '"') close += kp::SjisCharLen(s, close);
            if (close >= s.size()) {
                ReportError("%s", kp::Lit("書式エラー"));
                return E_FAIL;
            }
            out.push_back(s.substr(i, close - i));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < s.size() && s[end] != ',') end += kp::SjisCharLen(s, end);
            out.push_back(s.substr(i, end - i));
            i = end;
        }
        // The end is tested before the comma is passed, which is why a comma at the very end leads
        // to one more round and an empty last item.
        if (i >= s.size()) break;
        if (s[i] == ',') ++i;
    }
    return 0;
}

// Reads a line into its word and parameters, adds the table's defaults and judges the result. An
// action of -1 with a return of 0 means there is nothing to run: no line, no command or an unknown
// word. A missing required parameter is the one failure; malformed numbers and lists are reported,
// but the action is still set. The checkOnly flag decides whether the losses passed to the local
// helper go to the report or to the log.
HRESULT KestScEffectLineCheck(KestScDirector* director, IKCDBNode* line, std::string& word,
                              std::map<std::string, std::string>& params, int32_t* action, bool checkOnly) {
    word.clear();
    params.clear();
    *action = -1;
    if (line == nullptr) return 0;
    IKCDBDataString* commandValue = line->FindString("command");
    if (commandValue != nullptr && commandValue->Get() != nullptr) word = commandValue->Get();
    if (IKCDBNode* node = line->FindNode("param")) {
        KestCDBDataEnum* position = node->BeginDataEnum();
        while (IKCDBData* value = node->NextData(position)) {
            // A parameter stored as another type than string is left out of the map and so counts
            // as missing, which fails the line if the table requires it.
            if (value->GetType() != KEST_CDB_STRING) continue;
            const char* text = static_cast<IKCDBDataString*>(value)->Get();
            params[value->GetName()] = text != nullptr ? text : "";
        }
        node->EndEnum(position);
    }
    if (word.empty()) return 0;
    // A word or a name the table does not have is passed over, a number read otherwise than
    // written is read as it is: the checker reports it, a play names it with the row in the
    // system log (no box: what the play shows stays).
    const auto name = [director, checkOnly](const std::string& loss) {
        if (checkOnly) {
            director->ReportError("%s", loss.c_str());
        } else {
            KestDirectorRowLoss(director->GetPlayer(), loss);
        }
    };
    // This runs before defaults are filled in, so it judges just what the line itself contains.
    for (const std::string& unknown : KestEffectLineUnknowns(word, params)) name(unknown);
    const KestEffectWord* rule = KestFindEffectWord(word.c_str());
    if (rule == nullptr) return 0;
    std::set<std::string> refused;  // lists the table's own messages name already
    for (const KestEffectParam& param : rule->params) {
        // A word with fewer parameters than the array has room for ends its list with a null name.
        if (param.name == nullptr) break;
        auto found = params.find(param.name);
        if (found == params.end()) {
            if (param.flags & kKestEffectRequired) {
                director->ReportError(kp::Lit("パラメータ%sが指定されていません"), param.name);
                return E_FAIL;
            }
            // An optional parameter without a default stays out of the map here; RunEffectWord
            // later reads it as an empty string.
            if (param.flags & kKestEffectDefault) found = params.emplace(param.name, param.def).first;
        }
        if (found == params.end()) continue;
        const std::string& value = found->second;
        if (param.flags & kKestEffectNumeric) {
            // The test looks at the first character alone: "12x" passes, while an empty value or "
            // 5" is reported. The line goes on in either case.
            const char c = value.empty() ? '\0' : value[0];
            if (!(c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
                director->ReportError(kp::Lit("パラメータは、数値である必要があります(%s=%s)"), word.c_str(),
                                      value.c_str());
            }
        }
        if (param.flags & kKestEffectList) {
            std::vector<std::string> items;
            const bool split = SUCCEEDED(director->SplitList(value.c_str(), items));
            // Both kinds of bad list are recorded, so that KestEffectLineReadings can leave them
            // out and the same value is not named twice.
            if (!split || items.size() > 3) refused.insert(param.name);
            if (!split) {
                director->ReportError(kp::Lit("パラメータの書式が異常です(%s=%s)"), word.c_str(), value.c_str());
                KestDirectorRowLoss(director->GetPlayer(), "effect line " + word + ": bad list " + param.name + "=" +
                                                               KestScQuoted(value));
            } else if (items.size() > 3) {
                director->ReportError(kp::Lit("パラメータの書式が異常です。要素が多すぎます(%s=%s)"), word.c_str(),
                                      value.c_str());
                KestDirectorRowLoss(director->GetPlayer(), "effect line " + word + ": long list " + param.name + "=" +
                                                               KestScQuoted(value));
            }
        }
    }
    // By now the defaults are in the map, so the readings cover them together with the written
    // values.
    for (const std::string& reading : KestEffectLineReadings(word, params, refused)) name(reading);
    // A character no _stand row defines is nobody the line can reach (without tables, as in
    // `kesttool scenario effect`, nothing is known of the characters).
    IKScPlayer* player = director->GetPlayer();
    if (IKCDBNode* tables = player != nullptr ? player->GetTableNode() : nullptr) {
        for (const std::string& character : KestEffectLineCharacters(word, params)) {
            if (StandDefined(tables, character)) continue;
            name("effect line " + word + ": the character " + KestScQuoted(character) +
                 " is none the _stand table defines: the line moves nobody");
        }
    }
    // The play reads s_fade's pairs only when it runs the line: the check reads them here, so a
    // pair without "=" (the line fails) is in its report too.
    if (checkOnly && rule->action == Word::SFade && params["param"].find("<!") == std::string::npos) {
        std::map<std::string, std::string> pairs;
        // The call is made for the error it reports itself. The pairs are thrown away, and a
        // failure changes neither the action nor the return value.
        director->ParseParamPairs(params["param"].c_str(), pairs);
    }
    *action = static_cast<int32_t>(rule->action);
    return 0;
}

// Looks up the file a line names and returns the faults as text, leaving the reporting to the
// caller; CheckPage calls it after the line's check run. It reads the node directly, so the
// defaults that the check adds to its own map are not seen here.
std::vector<std::string> KestEffectLineFileFaults(KestScDirector* director, IKCDBNode* line) {
    std::vector<std::string> out;
    const std::string word = KestEffectText(line, "command");
    const auto text = [line](const char* name) { return KestEffectText(line, (std::string("param/") + name).c_str()); };
    const std::string file = text("file");
    if ((word == "se" || word == "se_loop") && !file.empty() && file.find("<!") == std::string::npos) {
        const std::string fault = KestSoundFaultLine(("effect line " + word).c_str(), "se/" + file, false);
        if (!fault.empty()) out.push_back(fault);
    }
    std::map<std::string, std::string> pairs;
    // A fade without a type is treated like "cross" in the test below. The pairs are parsed only
    // after the cheaper tests have passed, and the file is opened last.
    const std::string type = KestEffectText(line, "param/type");
    if (word == "s_fade" && (type.empty() || type == "cross") && text("param").find("<!") == std::string::npos &&
        SUCCEEDED(director->ParseParamPairs(text("param").c_str(), pairs)) && !pairs["file"].empty() &&
        !KestOpenStream(("pic/" + pairs["file"]).c_str())) {
        out.push_back(KestMissingFileLine("KestScDirector", "pic/" + pairs["file"]));
    }
    return out;
}

// Runs one line in three steps: the check, the log of characters who are not there, then the
// action. Check mode ends after the first step, so it moves, plays and waits for nothing.
HRESULT KestScDirector::ExecEffectLine(IKCDBNode* line, IKCDBNode* page, bool checkOnly) {
    std::string word;
    std::map<std::string, std::string> params;
    int32_t action = -1;
    const HRESULT checked = KestScEffectLineCheck(this, line, word, params, &action, checkOnly);
    if (FAILED(checked) || action < 0 || checkOnly) return checked;
    // This has to come before the action: it records the walks that a later wait reports, and it
    // must see the stands as they are before the line changes them.
    LogAbsentCharacters(word, params, page);
    return RunEffectWord(action, word, params, line, page);
}

// Sorts the characters a line addresses into those already standing, those the page is about to
// bring on and those who are neither. Nothing here stops the line; the result is log rows and the
// enteringWalks_ map.
void KestScDirector::LogAbsentCharacters(const std::string& word, const std::map<std::string, std::string>& params,
                                         IKCDBNode* page) {
    IKScPlayer* player = player_.get();
    IKCDBNode* tables = player != nullptr ? player->GetTableNode() : nullptr;
    KestStandMng* stands = standMng_.get();
    for (const std::string& character : KestEffectLineCharacters(word, params)) {
        // One the tables lack is named by the line's check already.
        if (!StandDefined(tables, character)) continue;
        // The ten slots are the same ones CheckPage goes through. With no page nobody counts as
        // named, so a character who is not standing is logged as absent.
        bool named = false;
        for (int32_t slot = 0; slot < 10 && page != nullptr && !named; ++slot) {
            IKCDBDataString* name = page->FindString(("plane/stand/" + std::to_string(slot) + "/name").c_str());
            named = name != nullptr && character == name->Get();
        }
        // The lines run before the page's planes: a hold keeps only a character the page names.
        const auto pos = params.find("pos");
        const std::string path = pos != params.end() ? pos->second : std::string();
        const bool hold = KestStandMovePathIsHold(path);
        // This test comes before the one for standing characters, because a hold for someone the
        // page leaves out is a loss even while she is still on the stage.
        if (word == "st_move" && !named && hold) {
            KestDirectorRowLoss(player, KestScLeftOutHoldLoss(character));
            continue;
        }
        if (stands != nullptr && stands->FindStand(character.c_str()) != nullptr) continue;
        // A character the page brings on stands once the lines have run: her walk starts then.
        if (named) {
            // The map keeps one path per character: a second walk replaces the first, and a hold
            // takes the entry out again. RunContinualEffects empties the map before a page's lines
            // run.
            if (word == "st_move" && !hold) enteringWalks_[character] = path;
            else if (word == "st_move") enteringWalks_.erase(character);
            continue;
        }
        KestDirectorRowLoss(player, KestScAbsentCharacterLoss(word, character));
    }
}

// Carries out a checked word. Waits and shakes without an id block in here, running frames until
// they are over, while most fades and text settings are just stored in the page for later use. The
// return is 0 except for an s_fade whose pairs cannot be parsed.
HRESULT KestScDirector::RunEffectWord(int32_t action, const std::string& word, std::map<std::string, std::string>& params,
                                      IKCDBNode* line, IKCDBNode* page) {
    IKScPlayer* player = player_.get();
    LineNumbers numbers(player, word, params);
    // Looking up a missing name inserts an empty string, so the reference is valid in any case. It
    // also stays valid when later lookups add entries, since std::map does not move its elements.
    const auto text = [&params](const char* name) -> const std::string& { return params[name]; };
    switch (static_cast<Word>(action)) {
        // The running effect is not touched here. RunContinualEffects finishes it after the page's
        // lines, once it finds no entry for it.
        case Word::Stop:
            if (player != nullptr) player->RemoveContinualEffect(text("id").c_str());
            break;
        case Word::Continue:
            if (player != nullptr) player->MarkContinualEffect(text("id").c_str());
            break;
        case Word::SeStop: {
            const std::string& id = text("id");
            if (id.empty()) break;
            // Read before the effect is looked up, so a number out of range is logged even when no
            // such sound is running.
            const int32_t fadeOut = numbers.Ms("fadeout");
            auto found = effects_.find(id);
            if (found != effects_.end() && found->second.effect.get() != nullptr) {
                const std::string name = found->second.effect->GetName();
                if (name == "se" || name == "se_loop") {
                    // The fade time must reach the effect before its entry is removed, because the
                    // effect is later finished by Setup with a null entry, which carries no time.
                    if (auto* se = dynamic_cast<Effect_Se*>(found->second.effect.get())) se->SetFadeOut(fadeOut);
                }
            }
            if (player != nullptr) player->RemoveContinualEffect(id.c_str());
            break;
        }
        case Word::Se: {
            const std::string& id = text("id");
            // A sound with an id is handed to the player as a continual effect, and
            // RunContinualEffects creates its Effect_Se. This stands before the skip test, so such
            // sounds are registered while skipping too; just the one-off sounds are dropped from
            // skip level 3 on.
            if (!id.empty()) {
                if (player != nullptr) player->SetContinualEffect(id.c_str(), line);
                break;
            }
            if (GetSkipLevel() >= 3) break;
            IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance);
            if (se == nullptr) break;
            const std::string file = "se/" + text("file");
            int32_t sound = -1;
            if (SUCCEEDED(se->PlayFile(file.c_str(), false, &sound))) {
                // The volume can be set only after the start, since PlayFile is what supplies the
                // sound's number.
                se->SetSoundVolume(sound, numbers.Get("vol", -10000, 0));
            } else {
                KestDirectorRowLoss(player, KestSoundFaultLine("effect line se", file));
            }
            break;
        }
        // Neither word starts anything here: RunContinualEffects builds an Effect_Se for "se_loop"
        // and an SEAutoFader for "se_auto_mute".
        case Word::SeLoop:
        case Word::SeAutoMute:
            if (player != nullptr) player->SetContinualEffect(text("id").c_str(), line);
            break;
        case Word::Shake: {
            if (!text("id").empty()) {
                if (player != nullptr) player->SetContinualEffect(text("id").c_str(), line);
                break;
            }
            KestSprite* root = GetRootSprite();
            if (root == nullptr) break;
            // This reference keeps the effect alive after the stage has let it go, so the loop
            // below can still ask it for its parent.
            ref_ptr<Effect_ShakeLayer> shake(new Effect_ShakeLayer());
            shake->SetName(word.c_str(), this);
            shake->Setup(line, page);
            if (KestGetCurrentApp() == nullptr) break;
            root->AddChild(shake.get(), 0);
            // A shake as long as a script gives it (up to an hour) is passed as a wait is.
            while (shake->HasParent()) {
                if (!RunScriptWaitFrame()) {
                    // The stage lets it go, and it puts its targets back, in the next frame.
                    shake->RemoveFromParent();
                    KestRunFrame();
                    break;
                }
            }
            break;
        }
        case Word::Yugami: {
            // RunContinualEffects sets the effect up from the stored entry and not from this map,
            // so the values, defaults included, are written back into the line before it is handed
            // over. They go in as text, without being held to a range.
            IKCDBNode* node = line->CreateNode("param");
            for (const char* name : {"lx", "ly", "rad_rate", "spd_rate", "fadein_time", "fadeout_time"}) {
                node->GetString(name)->Set(text(name).c_str());
            }
            if (player != nullptr) player->SetContinualEffect(text("id").c_str(), line);
            break;
        }
        case Word::StMove: {
            // AddMove takes its time as text, so the number is held to its range first and then
            // turned back into a string.
            const std::string time = std::to_string(numbers.Ms("time"));
            if (KestStandMng* stands = standMng_.get()) {
                stands->AddMove(text("char").c_str(), text("pos").c_str(), time.c_str(), 2, 0);
            }
            break;
        }
        case Word::WaitStMove: {
            auto level = params.find("level");
            // Without skip="true" the threshold is 5, whatever the level says. With it, level
            // "text" gives 1 and anything else 2. The plain wait chooses in the same way.
            const int32_t threshold =
                text("skip") != "true" ? 5 : (level != params.end() && level->second == "text" ? 1 : 2);
            for (const auto& [character, path] : enteringWalks_) {
                KestStandMng::Move* walk = standMng_.get() != nullptr ? standMng_->FindMove(character.c_str()) : nullptr;
                KestDirectorRowLoss(player, KestScEnteringWaitLoss(character, path, walk != nullptr ? walk->duration : 0));
            }
            enteringWalks_.clear();  // named once, at the first wait that passes them over
            // The manager is tested again on each round because a frame has run in between. The
            // wait ends when no move is left to wait for or when RunScriptWaitFrame returns false.
            while (standMng_.get() != nullptr && standMng_->HasMovesToWaitFor()) {
                if (!RunScriptWaitFrame(threshold)) break;
            }
            break;
        }
        case Word::SFade: {
            std::map<std::string, std::string> pairs;
            // Parsing comes before the first write, so a line with bad pairs leaves the page's
            // fade settings as they were.
            if (FAILED(ParseParamPairs(text("param").c_str(), pairs))) {
                auto name = params.find("name");
                KestWarning().Printf(kp::Lit("パラメータ解析エラー(%s :&s)"),
                                     name != params.end() ? name->second.c_str() : "");
                KestDirectorRowLoss(player, "effect line s_fade: bad pairs " + KestScQuoted(text("param")));
                return E_FAIL;
            }
            if (page == nullptr) break;
            page->GetString("page_setting/scene_fade/type")->Set(text("type").c_str());
            page->GetLong("page_setting/scene_fade/time")->Set(numbers.Ms("time"));
            page->GetLong("page_setting/scene_fade/reload")->Set(1);
            // nw="true" wins over wa="true". Only wa="true" without it makes the fade a waited
            // one, and with neither the value is 1.
            const int32_t nonwait = text("nw") == "true" ? 1 : (text("wa") == "true" ? 0 : 1);
            page->GetLong("page_setting/scene_fade/nonwait")->Set(nonwait);
            for (const auto& [name, value] : pairs) {
                // A name with a separator would write elsewhere in the page (a leading "/" at its root).
                if (name.empty() || HasSeparator(name)) {
                    KestDirectorRowLoss(player, "effect line s_fade: pair name " + KestScQuoted(name) + " not stored");
                    continue;
                }
                page->GetString(("page_setting/scene_fade/param/" + name).c_str())->Set(value.c_str());
            }
            break;
        }
        case Word::StFade:
            if (KestStandMng* stands = standMng_.get()) stands->SetMoveMode(text("type").c_str());
            break;
        case Word::TextEffect:
            if (page == nullptr) break;
            page->GetString("page_setting/text_effect/name")->Set(text("type").c_str());
            page->GetLong("page_setting/text_effect/time")->Set(numbers.Ms("time"));
            break;
        case Word::TextSpeed:
            if (page != nullptr) page->GetLong("page_setting/text_speed/time")->Set(numbers.Ms("time"));
            break;
        case Word::Wait: {
            const int32_t threshold = text("skip") != "true" ? 5 : (text("level") == "text" ? 1 : 2);
            // The cast loses nothing, as Ms has already held the number between 0 and
            // kEffectMaxMs.
            const uint32_t ms = static_cast<uint32_t>(numbers.Ms("time"));
            // One frame runs before the counter starts, so its time is not part of the wait, and a
            // wait of 0 still lets one frame pass.
            KestRunFrame();
            KestTimeCounter counter;
            counter.Reset(0, 0);
            while (static_cast<uint32_t>(counter.GetTime()) < ms) {
                if (!RunScriptWaitFrame(threshold)) break;
            }
            break;
        }
        case Word::MFade:
            if (page == nullptr) break;
            page->GetLong("page_setting/music_fade/fadein_time")->Set(numbers.Ms("fadein"));
            page->GetLong("page_setting/music_fade/fadeout_time")->Set(numbers.Ms("fadeout"));
            page->GetLong("page_setting/music_fade/volchange_time")->Set(numbers.Ms("voltime"));
            break;
        case Word::VoiceVolume:
            if (page != nullptr) page->GetLong("page_setting/voice_setting/volume")->Set(numbers.Get("vol", -10000, 0));
            break;
        case Word::Hide:
            if (page != nullptr) page->GetLong("page_setting/window/hide")->Set(1);
            break;
        case Word::Macro: {
            if (player == nullptr) break;
            // A macro calling itself would run until the stack is gone.
            if (macroDepth >= kMaxMacroDepth) {
                // The refused call is logged and the line ends normally, so the lines after it
                // still run.
                KestDirectorRowLoss(player, "effect line macro: " + KestScQuoted(text("label")) +
                                                KestFormatMessage(" nested deeper than %d, not called", kMaxMacroDepth));
                break;
            }
            // Both nodes are needed because the macro works on the previous page's state. With
            // current P2 and previous P1, P2 is saved and current becomes P1; the macro turns that
            // into M; then previous becomes M and current becomes P2 again.
            IKCDBNode* current = player->GetPageNode();
            IKCDBNode* prev = player->GetPrevPageNode();
            if (current == nullptr || prev == nullptr) break;
            ref_ptr<IKCDBNode> saved = KestCreateCDBNode();
            saved->CopyFrom(current);
            // This overwrites the page whose line is being run. The label and the arguments are
            // still good afterwards because they come from the parameter map, which is a copy.
            current->CopyFrom(prev);
            std::string args[9];
            KestReadMacroArgs(text("param").c_str(), args);
            // The destructor lowers the count on every way out of the block, exceptions included;
            // otherwise a failed call would use up one level for good.
            struct Depth {
                Depth() { ++macroDepth; }
                ~Depth() { --macroDepth; }
            } depth;
            player->CallLabel(nullptr, text("label").c_str(), args[0].c_str(), args[1].c_str(), args[2].c_str(),
                              args[3].c_str(), args[4].c_str(), args[5].c_str(), args[6].c_str(), args[7].c_str(),
                              args[8].c_str());
            // The nodes are fetched again because the called label may have left the player with
            // different ones.
            IKCDBNode* afterCurrent = player->GetPageNode();
            IKCDBNode* afterPrev = player->GetPrevPageNode();
            // This copy must come first: the next line puts the saved page over the macro's
            // result, which would then be lost to the previous page.
            if (afterPrev != nullptr && afterCurrent != nullptr) afterPrev->CopyFrom(afterCurrent);
            if (afterCurrent != nullptr) afterCurrent->CopyFrom(saved.get());
            break;
        }
    }
    return 0;
}
