// KestScMusicMng: the music ramp's start, finish and per-frame step.
#include "director/sc_music_mng.h"

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/guids.h"
#include "core/singleton.h"

namespace {

void SetSubVolume(int32_t volume) {
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->SetSubVolume(volume);
}

}  // namespace

KestScMusicMng::KestScMusicMng() { counter_.Reset(0, 0); }

KestScMusicMng::~KestScMusicMng() = default;

HRESULT KestScMusicMng::Start(int32_t from, int32_t to, int32_t timeMs) {
    from_ = from;
    to_ = to;
    duration_ = timeMs;
    counter_.Reset(0, 1);
    return 0;
}

HRESULT KestScMusicMng::Finish() {
    counter_.Reset(0, 0);
    SetSubVolume(to_);
    return 0;
}

void KestScMusicMng::OnFrame() {
    if (counter_.GetUserValue() != 1) return;
    const int32_t elapsed = counter_.GetTime();
    SetSubVolume(KestEaseValue<int32_t>(0, duration_, elapsed, from_, to_));
    // The frame that reaches the end sets the end volume; the ramp stops at the next one.
    if (elapsed > duration_) counter_.SetUserValue(0);
}
