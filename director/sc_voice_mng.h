// KestScVoiceMng: the voices of the current page. A page may name one or more voice files
// (speakers talking together) with its speakers and a volume; the manager loads them as
// streamed sounds at the volume the player's settings ask for (a general voice setting and one
// per speaker), starts them together, tells whether any still plays and stops them. Usage:
//
//     KestScVoiceMng voices(player);
//     voices.Load("a01.wav＠a02.wav", "ミオ＠ハル", 0);   // CP932 texts
//     voices.Play();
//     ... while (voices.IsPlaying()) run frames ...
//     voices.Stop(300);                                   // fade out over 300 ms
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/pcm_sound.h"
#include "core/object.h"
#include "platform/types.h"

class IKScPlayer;

// The items of a CP932 list text separated by sep, found only at character starts (a trail
// byte never starts a separator). A separator at the very end adds no empty item; an empty
// text is one empty item; a text starting with the separator has an empty first item.
std::vector<std::string> KestSplitText(const char* text, const char* sep);

// One volume step of the player's settings: s (held to -10..0) moves volume towards silence,
// ((10000 - 50 s²) × (volume + 10000)) / 10000 - 10000, truncated toward zero, in 64 bits.
int32_t KestScaleVoiceVolume(int32_t volume, int32_t setting);

// The alternative voice path: the path up to three characters before the last of ".", "w",
// "a", "v", then "b.wav" ("voice/a01.wav" → "voice/a01b.wav"); the path itself when there is
// none of them or the last lies within the first three bytes.
std::string KestAltVoicePath(const std::string& path);

class KestScVoiceMng : public KestObject {
public:
    explicit KestScVoiceMng(IKScPlayer* player);
    ~KestScVoiceMng() override;

    // Replaces the voices by the page's: voices and speakers are "＠"-separated lists, volume
    // the page's voice volume (held to -10000..0). Voices that do not open are skipped.
    HRESULT Load(const char* voices, const char* speakers, int32_t volume);
    // Every voice starts once, in load order.
    HRESULT Play();
    bool IsPlaying();
    // Every voice fades out over fadeMs and the list empties; the voices go when they end.
    HRESULT Stop(int32_t fadeMs);
    // The voices of the page, in load order.
    const std::vector<ref_ptr<IKPcmStream>>& GetVoices() const { return voices_; }

private:
    int32_t SpeakerSetting(const std::string& speaker);

    IKScPlayer* player_;  // not counted: the director holds both
    std::vector<ref_ptr<IKPcmStream>> voices_;
    // Stopped voices still fading out: a stream that is released stops at once, so they are
    // held until they end (dropped at the next Load or Stop).
    std::vector<ref_ptr<IKPcmStream>> fading_;
};
