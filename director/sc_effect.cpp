// KestScEffect's shared part, the bounded number readers, and the two sound effects: Effect_Se
// (a sound effect with fades, started again when a looping sound was stopped from outside) and
// SEAutoFader (lowers another entry's sound while a given speaker talks).
#include "director/sc_effect.h"

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "audio/se_mng.h"
#include "audio/sound_fault_log.h"
#include "core/float_int.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "director/kest_sc_director.h"
#include "director/page_cell_log.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_player.h"

namespace {

constexpr float kPi = 3.141592f;
// The fade formulas below repeat this level as the literal 7000.0f, so the two must change
// together. It also serves as a marker: a volume equal to it takes a shortcut past the curve.
constexpr int32_t kFloor = -7000;  // the silent floor of the fades

// Null while no sound manager exists, so every caller tests the result before using it.
IKSeMng* SeMng() { return KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance); }

int32_t FindLifetime(IKCDBNode* entry) {
    IKCDBDataLong* value = entry->FindLong("sys/lifetime");
    return value != nullptr ? value->Get() : 0;
}

// Saturating "%d" of sscanf from position i; false when no digit follows.
bool ScanInt(std::string_view s, size_t& i, int32_t& out) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // The sign and digits are read through j, and i moves up to it only on success. A lone sign
    // therefore stays in the text that KestEffectTripleRead reports as unread.
    size_t j = i;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) return false;
    int64_t v = 0;
    for (; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j) {
        // Once v reaches 2^40 further digits are consumed but not added, so v cannot overflow
        // however long the number is. Such a v is already outside 32 bits and saturates below:
        // "99999999999999" gives 2147483647.
        if (v < int64_t(1) << 40) v = v * 10 + (s[j] - '0');
    }
    if (negative) v = -v;
    out = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
    i = j;
    return true;
}

// An effect's own lines repeat whenever a loop plays its line again: once for the run.
void EffectLog(const std::string& line) {
    // The whole line is the key, so the same parameter held from a different value still gets its
    // own log line.
    if (KestFirstTimeInRun("effect:" + line)) KestSystemLog().Print(line);
}

}  // namespace

std::string KestEffectText(IKCDBNode* node, const char* path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

int32_t KestEffectNumber(const char* text) { return KestCsvParseInt(text != nullptr ? text : ""); }

int32_t KestEffectClamp(const char* what, int32_t value, int32_t lo, int32_t hi) {
    if (value >= lo && value <= hi) return value;
    const int32_t held = value < lo ? lo : hi;
    EffectLog(KestFormatMessage("effect: %s %d held to %d", what, value, held));
    return held;
}

// Works like KestEffectClamp, but logs the text as written instead of the parsed number. A fade-in
// of "-5" with bounds 0 to kEffectMaxMs gives 0 and a line quoting "-5".
int32_t KestEffectBounded(const char* what, const char* text, int32_t lo, int32_t hi) {
    const int32_t value = KestEffectNumber(text);
    if (value >= lo && value <= hi) return value;
    const int32_t held = value < lo ? lo : hi;
    EffectLog(std::string("effect: ") + what + " " + KestScQuoted(text != nullptr ? text : "") +
              " held to " + std::to_string(held));
    return held;
}

// Fields not reached stay 0, and the result is whatever follows the last thing consumed. "10,20"
// gives 10,20,0 with nothing left; "3, 4,x" gives 3,4,0 and leaves "x"; "1,2,3,4" gives 1,2,3 and
// leaves ",4".
std::string KestEffectTripleRead(const char* text, int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    const std::string_view s = text != nullptr ? text : "";
    size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        if (!ScanInt(s, i, out[k])) break;
        if (k < 2) {
            if (i >= s.size() || s[i] != ',') break;
            ++i;
        }
    }
    return KestTrim(s.substr(i));
}

void KestEffectReadTriple(const char* what, const char* text, int32_t out[3]) {
    if (KestEffectTripleRead(text, out).empty()) return;
    EffectLog(std::string("effect: ") + what + " " + KestScQuoted(text != nullptr ? text : "") +
              KestFormatMessage(" read as %d,%d,%d", out[0], out[1], out[2]));
}

HRESULT KestScEffect::SetName(const char* name, KestScDirector* director) {
    name_ = name != nullptr ? name : "";
    director_ = director;
    return 0;
}

// Looks the entry up afresh on each call, because the player's page changes while the effect keeps
// running. Null without a director, player or page, so callers must check.
IKCDBNode* KestScEffect::FindCurrentEntry(const std::string& name) {
    IKScPlayer* player = director_ != nullptr ? director_->GetPlayer() : nullptr;
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    return page != nullptr ? page->FindNode(("effect/continual/" + name).c_str()) : nullptr;
}

// Effect_Se ---------------------------------------------------------------------------------

Effect_Se::Effect_Se() {
    MarkPersistent();
    counter_.Reset(0, 0);
}

// Forgets any earlier sound id, so that OnDetach cannot stop a sound this attachment did not
// start.
void Effect_Se::OnAttachedToRoot() {
    soundId_ = -1;
    stopRequest_ = 0;
}

// A quarter cosine that leaves the floor slowly and steepens towards the target. For volume -1000
// halfway through the fade, l is about 0.293, giving -293 - 4949.7, truncated to -5242. A zero
// fadeIn returns at the second test, before the division.
int32_t Effect_Se::FadeInVolume(int32_t volume, int32_t t, int32_t fadeIn) {
    if (volume == kFloor || t < 0) return kFloor;
    if (t >= fadeIn) return volume;
    const float x = static_cast<float>(t) / static_cast<float>(fadeIn) * kPi * 0.5f;
    const float l = 1.0f - std::cos(x);
    const float value = static_cast<float>(volume) * l - (1.0f - l) * 7000.0f;
    return KestTruncToInt32(value);
}

// The same curve run downwards from the level the sound had when the fade began. From -1000
// halfway through, it gives -707.1 - 2050.3, truncated to -2757. With a fadeOut of 0 the early
// returns cover every t, so nothing divides by zero.
int32_t Effect_Se::FadeOutVolume(int32_t current, int32_t t, int32_t fadeOut) {
    if (current == kFloor || t >= fadeOut) return kFloor;
    if (t < 0) return current;
    const float x = static_cast<float>(t) / static_cast<float>(fadeOut) * kPi * 0.5f;
    const float l = 1.0f - std::cos(x);
    const float value = (1.0f - l) * static_cast<float>(current) - l * 7000.0f;
    return KestTruncToInt32(value);
}

HRESULT Effect_Se::Setup(IKCDBNode* entry, IKCDBNode*) {
    if (entry == nullptr) {
        // State 0 has no sound under way, so the job can leave at once. In any other state the
        // request is only noted, and OnFrame fades the sound out before removing the job.
        if (counter_.GetUserValue() == 0) {
            RemoveFromParent();
        } else {
            stopRequest_ = 1;
        }
        return 0;
    }
    const std::string command = KestEffectText(entry, "command");
    IKSeMng* se = SeMng();
    // An entry with a nonzero lifetime only renews the name used for writing the id, which leaves
    // the running sound and its fade undisturbed. The exception is a loop whose sound no longer
    // plays: it falls through and is configured and started again.
    if (FindLifetime(entry) != 0 && (command != "se_loop" || (se != nullptr && se->IsPlaying(soundId_)))) {
        entryName_ = entry->GetName();
        return 0;
    }
    file_ = "se/" + KestEffectText(entry, "param/file");
    volume_ = KestEffectBounded("se vol", KestEffectText(entry, "param/vol").c_str(), -10000, 0);
    fadeIn_ = KestEffectBounded("se fadein", KestEffectText(entry, "param/fadein").c_str(), 0, kEffectMaxMs);
    fadeOut_ = KestEffectBounded("se fadeout", KestEffectText(entry, "param/fadeout").c_str(), 0, kEffectMaxMs);
    loop_ = command == "se_loop" ? 1 : 0;
    // Nothing plays yet: state 2 makes the next OnFrame open the file.
    counter_.Reset(0, 2);
    entryName_ = entry->GetName();
    return 0;
}

void Effect_Se::WriteCtrlId(int32_t id) {
    if (IKCDBNode* entry = FindCurrentEntry(entryName_)) entry->GetLong("usr/ctrl_id")->Set(id);
}

void Effect_Se::OnFrame() {
    IKSeMng* se = SeMng();
    const int32_t t = counter_.GetTime();
    // The usual path is 2 start, 3 fade in, 4 hold, 5 stop accepted, 6 fade out, then 0. A stop
    // request is looked at only in states 3 and 4, so one made earlier waits until the sound has
    // been started.
    switch (counter_.GetUserValue()) {
        case 0:
            WriteCtrlId(-1);
            break;
        case 2: {
            soundId_ = -1;
            if (se != nullptr) {
                if (FAILED(se->PlayFile(file_.c_str(), loop_ != 0, &soundId_))) {
                    // Named with the row that gave the line, in the words the check uses.
                    KestDirectorRowLoss(director_ != nullptr ? director_->GetPlayer() : nullptr,
                                        KestSoundFaultLine(loop_ != 0 ? "effect line se_loop" : "effect line se", file_));
                }
                // Silenced right after starting, so the sound is not heard at another level before
                // state 3 sets its first fade volume.
                se->SetSoundVolume(soundId_, kFloor);
            }
            // Restarts the clock after the file has been started, so the time PlayFile took is not
            // counted as part of the fade-in.
            counter_.Reset(0, 3);
            // SEAutoFader finds the sound it lowers through this id, so it has to be written again
            // after every start.
            WriteCtrlId(soundId_);
            break;
        }
        case 3:
            if (stopRequest_ != 0) {
                // currentVolume_ keeps the last fade-in level, which lets the fade-out continue
                // from there when a stop interrupts the fade-in.
                counter_.SetUserValue(5);
            } else if (t < fadeIn_) {
                currentVolume_ = FadeInVolume(volume_, t, fadeIn_);
                if (se != nullptr) se->SetSoundVolume(soundId_, currentVolume_);
            } else {
                currentVolume_ = volume_;
                if (se != nullptr) se->SetSoundVolume(soundId_, currentVolume_);
                counter_.SetUserValue(4);
            }
            break;
        case 4:
            if (stopRequest_ != 0) counter_.SetUserValue(5);
            break;
        case 5:
            // This state exists to set the clock back to 0; until here it has been counting since
            // the sound started.
            counter_.Reset(0, 6);
            break;
        case 6:
            if (t < fadeOut_) {
                // currentVolume_ is left unchanged during the fade because the formula needs the
                // starting level. Storing each result would compound the curve.
                if (se != nullptr) se->SetSoundVolume(soundId_, FadeOutVolume(currentVolume_, t, fadeOut_));
            } else {
                currentVolume_ = kFloor;
                if (se != nullptr) se->SetSoundVolume(soundId_, kFloor);
                counter_.SetUserValue(0);
                RemoveFromParent();
                WriteCtrlId(-1);
            }
            break;
        default:
            break;
    }
}

// Stops the sound without a fade, also when the job is removed in the middle of one.
void Effect_Se::OnDetach() {
    if (soundId_ != -1) {
        if (IKSeMng* se = SeMng()) se->Stop(soundId_);
    }
}

// SEAutoFader --------------------------------------------------------------------------------

SEAutoFader::SEAutoFader() { counter_.Reset(0, 0); }

HRESULT SEAutoFader::Setup(IKCDBNode* entry, IKCDBNode* page) {
    if (entry == nullptr) {
        RemoveFromParent();
        return 0;
    }
    trueName_ = KestEffectText(entry, "param/true_name");
    target_ = KestEffectText(entry, "param/target_id");
    startVolume_ = entry->GetLong("usr/start_vol")->Get();
    // With a lifetime of 0 the level to return to is set to 0 and stored in the entry; later pages
    // read it back from "usr/start_vol".
    if (FindLifetime(entry) == 0) {
        startVolume_ = 0;
        entry->GetLong("usr/start_vol")->Set(0);
        currentVolume_ = 0;
    }
    // The speakers of the page, separated by the full-width "＠"; no value: nobody speaks.
    const std::string speakers = KestEffectText(page, "text/true_name");
    static const std::string at = "\x81\x97";
    bool match = false;
    if (page != nullptr && page->FindString("text/true_name") != nullptr) {
        size_t start = 0;
        for (size_t i = 0;;) {
            // The end of the text counts as a separator too, so the last name is also compared.
            // With trueName_ "B" and speakers "A＠B", the first piece fails and the second matches.
            if (i >= speakers.size() || speakers.compare(i, at.size(), at) == 0) {
                if (speakers.compare(start, i - start, trueName_) == 0 && i - start == trueName_.size()) match = true;
                if (i >= speakers.size()) break;
                i += at.size();
                start = i;
                continue;
            }
            // Steps by whole characters: the second byte of one character and the first byte of
            // the next could otherwise look like the separator.
            i += kp::SjisCharLen(speakers, i);
        }
    }
    const int32_t state = counter_.GetUserValue();
    // A change is requested only when it differs from the present state, so a speaker who goes on
    // talking over several pages does not restart the fade.
    if (match && state == 0) pending_ = 1;
    if (!match && state == 1) pending_ = 0;
    return 0;
}

void SEAutoFader::OnFrame() {
    IKScPlayer* player = director_ != nullptr ? director_->GetPlayer() : nullptr;
    if (player == nullptr || player->GetPageNode() == nullptr) return;
    // Read every frame because Effect_Se writes a new id when it restarts its sound.
    IKCDBNode* entry = FindCurrentEntry(target_);
    targetId_ = entry != nullptr ? entry->GetLong("usr/ctrl_id")->Get() : -1;
    IKSeMng* se = SeMng();
    // While the target is silent nothing is consumed, so a pending change waits until it plays.
    if (se == nullptr || !se->IsPlaying(targetId_)) return;
    const int32_t t = counter_.GetTime();
    const float c = static_cast<float>(t < 1000 ? t : 1000);
    // A half cosine from 0 to 1 over a fixed second, slow at both ends. At 500 ms e is about 0.5,
    // so lowering from 0 has reached about -3500.
    const float e = (std::cos(kPi - c / 1000.0f * kPi) + 1.0f) * 0.5f;
    int32_t value = 0;
    switch (counter_.GetUserValue()) {
        case 0:
            if (currentVolume_ == startVolume_ || t < 0) {
                value = currentVolume_;
            } else if (t > 999) {
                value = startVolume_;
            } else {
                value = KestTruncToInt32((1.0f - e) * static_cast<float>(currentVolume_) +
                                         e * static_cast<float>(startVolume_));
            }
            break;
        case 1:
            if (currentVolume_ == kFloor || t > 999) {
                value = kFloor;
            } else if (t < 0) {
                value = currentVolume_;
            } else {
                value = KestTruncToInt32((1.0f - e) * static_cast<float>(currentVolume_) - e * 7000.0f);
            }
            break;
        default:
            break;
    }
    se->SetSoundVolume(targetId_, value);
    // The new fade starts from the volume just applied, so turning round in mid-fade makes no
    // jump. Until the next change currentVolume_ remains that starting level.
    if (pending_ != 2) {
        counter_.Reset(0, pending_);
        pending_ = 2;
        currentVolume_ = value;
    }
}

// Puts a still playing target back to volume 0; otherwise it would stay lowered with no job left
// to raise it.
void SEAutoFader::OnDetach() {
    if (director_ == nullptr) return;
    IKSeMng* se = SeMng();
    if (se != nullptr && se->IsPlaying(targetId_)) se->SetSoundVolume(targetId_, 0);
}
