// KestScVoiceMng: loading, volumes, start and stop of a page's voices.
#include "director/sc_voice_mng.h"

#include <cstring>

#include "audio/pcm_device.h"
#include "audio/sound_fault_log.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "platform/text.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

// Turns a page's voice and speaker lists into open streams and runs them as one group. Load stops
// the previous group, splits both lists, works out a volume per voice and keeps the streams that
// open in voices_. Play and IsPlaying work on that list. Stop empties it, handing voices with a
// fade time to fading_, which keeps them alive until a later Stop finds them finished.
std::vector<std::string> KestSplitText(const char* text, const char* sep) {
    std::vector<std::string> items;
    const std::string_view s = text != nullptr ? text : "";
    const std::string_view separator = sep != nullptr ? sep : "";
    std::string item;
    bool open = true;  // an item is under way (the empty text is one empty item)
    for (size_t i = 0; i < s.size();) {
        // An empty separator matches nothing, so the whole text becomes one item.
        if (!separator.empty() && s.compare(i, separator.size(), separator) == 0) {
            items.push_back(item);
            item.clear();
            open = false;
            i += separator.size();
            continue;
        }
        // Stepping by whole characters keeps the comparison above from landing on a trail byte.
        const size_t n = kp::SjisCharLen(s, i);
        item.append(s.substr(i, n));
        open = true;
        i += n;
    }
    if (open) items.push_back(item);
    return items;
}

int32_t KestScaleVoiceVolume(int32_t volume, int32_t setting) {
    const int64_t s = setting > 0 ? 0 : (setting < -10 ? -10 : setting);
    // Volume 0 with setting -4 gives 9200 × 10000 / 10000 - 10000 = -800, and with setting -10 it
    // gives -5000. A volume of -10000 stays there at any setting, and setting 0 changes nothing.
    const int64_t v = (10000 - 50 * s * s) * (int64_t{volume} + 10000) / 10000 - 10000;
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

std::string KestAltVoicePath(const std::string& path) {
    // Character starts only: a trail byte that reads as "a" or "w" is part of a kanji.
    std::vector<size_t> starts;
    // Counted in characters, not bytes; starts turns the index back into a byte offset, so
    // stepping back three cannot split a character.
    size_t last = std::string::npos;  // character index of the last of the four
    for (size_t i = 0; i < path.size(); i += kp::SjisCharLen(path, i)) {
        const char c = path[i];
        if (kp::SjisCharLen(path, i) == 1 && (c == '.' || c == 'w' || c == 'a' || c == 'v')) last = starts.size();
        starts.push_back(i);
    }
    // Below index 3 the cut would start before the path: keep the path.
    if (last == std::string::npos || last < 3) return path;
    // In "voice/a01.wav" the last match is the "v" at index 12. Three back is index 9, the dot, so
    // "voice/a01" is kept.
    return path.substr(0, starts[last - 3]) + "b.wav";
}

KestScVoiceMng::KestScVoiceMng(IKScPlayer* player) : player_(player) {}

KestScVoiceMng::~KestScVoiceMng() {
    // A fade time of 0 adds nothing to fading_; clearing that list afterwards also cuts off the
    // fades of earlier calls.
    Stop(0);
    fading_.clear();
}

int32_t KestScVoiceMng::SpeakerSetting(const std::string& speaker) {
    IKCDBNode* global = player_ != nullptr ? player_->GetGlobalNode() : nullptr;
    if (global == nullptr) return 0;
    const std::string key = "config/volume/name/" + speaker;
    // A speaker without a setting of their own uses the shared entry below. Without a player or
    // global node the result is 0, which leaves the volume as it is.
    if (global->FindLong(key.c_str()) != nullptr) return KestScSettingNumber(global, key.c_str(), 0);
    static const std::string other = std::string("config/volume/name/") + kp::Lit("その他");
    return KestScSettingNumber(global, other.c_str(), 0);
}

HRESULT KestScVoiceMng::Load(const char* voices, const char* speakers, int32_t volume) {
    Stop(0);
    const std::vector<std::string> items = KestSplitText(voices, kp::Lit("＠"));
    const std::vector<std::string> names = KestSplitText(speakers, kp::Lit("＠"));
    // A script volume outside the device's range would leave the voice at full level.
    const int32_t pageVolume = volume > 0 ? 0 : (volume < -10000 ? -10000 : volume);
    IKCDBNode* global = player_ != nullptr ? player_->GetGlobalNode() : nullptr;
    IKCDBNode* local = player_ != nullptr ? player_->GetLocalNode() : nullptr;
    const int32_t general = KestScSettingNumber(global, "config/volume/voice", 0);
    const bool nameMod = local != nullptr && local->GetLong("namemod/enable")->Get() != 0;
    IKPcmDevice* device = KestIfSingleton<IKPcmDevice>::Get(IID_KestPcmDeviceInstance);
    for (size_t i = 0; i < items.size(); ++i) {
        int32_t level = KestScaleVoiceVolume(pageVolume, general);
        // The two settings are applied one after the other: general -4 turns 0 into -800, then
        // speaker -10 gives 5000 × 9200 / 10000 - 10000 = -5400. A voice beyond the end of the
        // speaker list gets the general step only.
        if (i < names.size()) level = KestScaleVoiceVolume(level, SpeakerSetting(names[i]));
        if (device == nullptr) continue;  // no sound device: nothing to load
        IKPcmStream* raw = nullptr;
        if (FAILED(device->CreatePcmStream(&raw)) || raw == nullptr) continue;
        ref_ptr<IKPcmStream> stream;
        stream.attach(raw);
        const std::string path = "voice/" + items[i];
        bool loaded = false;
        // The alternative file is tried first, and its absence is no fault: the plain path
        // follows, and only its failure is logged.
        if (nameMod) loaded = SUCCEEDED(stream->LoadFile(KestAltVoicePath(path).c_str(), nullptr));
        if (!loaded) loaded = SUCCEEDED(stream->LoadFile(path.c_str(), nullptr));
        if (!loaded) {
            KestLogSoundFault("KestScVoiceMng", path);
            continue;
        }
        stream->SetVolume(level);
        // Skipped voices leave no gap, so an index here need not match the item's place in the
        // page's list.
        voices_.push_back(stream);
    }
    return 0;
}

HRESULT KestScVoiceMng::Play() {
    for (ref_ptr<IKPcmStream>& voice : voices_) voice->Play(false);
    return 0;
}

// Only voices_ is asked, so after Stop the answer is false even while voices are still fading out.
bool KestScVoiceMng::IsPlaying() {
    for (ref_ptr<IKPcmStream>& voice : voices_) {
        if (voice->IsPlaying()) return true;
    }
    return false;
}

HRESULT KestScVoiceMng::Stop(int32_t fadeMs) {
    const uint32_t ms = fadeMs > 0 ? static_cast<uint32_t>(fadeMs) : 0;
    // Finished fades go first, so the list does not grow with every page.
    std::erase_if(fading_, [](ref_ptr<IKPcmStream>& voice) { return !voice->IsPlaying(); });
    for (ref_ptr<IKPcmStream>& voice : voices_) {
        voice->SetFadeOutTime(ms);
        voice->Stop();
        // This second reference outlives the clear below; with no fade time none is taken.
        if (ms != 0) fading_.push_back(voice);
    }
    voices_.clear();
    return 0;
}
