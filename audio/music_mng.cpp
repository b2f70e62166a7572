// The music manager: tracks started by name, number or stream, fading over each other.
#include "audio/music_mng_impl.h"

#include <cstring>

#include "audio/sound_fault_log.h"
#include "platform/text.h"

namespace {
// Negative times count as 0; a plain cast would turn -1 into 4294967295 ms, a fade of weeks.
uint32_t Ms(int32_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }
constexpr int32_t kEnableFadeMs = 500;
}  // namespace

KestMusicMng::KestMusicMng() = default;
KestMusicMng::~KestMusicMng() { Term(); }

bool KestMusicMng::SameName(const std::string& a, const char* b) { return kp::SameNameNoCase(a, b); }

HRESULT KestMusicMng::Init(IKPcmDevice* device) {
    // A second Init starts from scratch: playing tracks, track names and both volumes are gone,
    // and music is enabled again.
    Term();
    device_ = device;
    return S_OK;
}

HRESULT KestMusicMng::Term() {
    device_.release();
    trackNames_.clear();
    tracks_.clear();  // a stream released by its last holder stops at once
    volume_ = 0;
    subVolume_ = 0;
    enabled_ = true;
    return S_OK;
}

HRESULT KestMusicMng::GetDevice(IKPcmDevice** out) {
    if (out == nullptr || device_.get() == nullptr) return E_FAIL;
    return device_.copy_to(out);
}

HRESULT KestMusicMng::SetTrackFile(int32_t track, const char* name) {
    if (name == nullptr) {
        trackNames_.erase(track);
    } else {
        trackNames_[track] = name;
    }
    return S_OK;
}

HRESULT KestMusicMng::PlayTrack(int32_t track, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) {
    auto it = trackNames_.find(track);
    // A number without a file is a request for silence: the current piece fades out and the result
    // is Stop's S_OK, not an error.
    if (it == trackNames_.end()) return Stop(fadeOutMs);
    const std::string name = it->second;
    return PlayFile(name.c_str(), loop, fadeInMs, fadeOutMs, startFrame);
}

HRESULT KestMusicMng::StartNewTrack(Track track, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) {
    // The oldest go at once (their streams stop when released); the current one fades out.
    while (tracks_.size() > 2) tracks_.pop_back();
    // Stop works on the front track, so it must run before the new one is pushed. With three
    // tracks alive, the loop above leaves two and the push makes three again.
    Stop(fadeOutMs);
    track.loop = loop;
    track.start = startFrame;
    tracks_.push_front(std::move(track));
    const HRESULT hr = StartCurrentTrack(fadeInMs);
    // Removes the new track if it got no stream, along with older ones that have already stopped.
    // The result was taken before this, so a failed start is still reported.
    Update();
    return hr;
}

HRESULT KestMusicMng::PlayFile(const char* name, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) {
    if (name == nullptr) name = "";
    // Asking for the file that is already current lets it play on, and the new loop, fade and
    // start values are ignored. After Stop the track is inactive, so the same name starts afresh
    // and fades in over its old self.
    if (!tracks_.empty() && tracks_.front().active && tracks_.front().source.get() == nullptr &&
        SameName(tracks_.front().fileName, name)) {
        Update();
        return S_OK;
    }
    Track track;
    track.fileName = name;
    return StartNewTrack(std::move(track), loop, fadeInMs, fadeOutMs, startFrame);
}

HRESULT KestMusicMng::PlayStream(IKStream* stream, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) {
    // Streams are compared by pointer, not content. The null check keeps a null request from
    // matching a track started by file name, whose source is null too.
    if (!tracks_.empty() && tracks_.front().active && stream != nullptr && tracks_.front().source.get() == stream) {
        Update();
        return S_OK;
    }
    Track track;
    track.source = stream;
    StartNewTrack(std::move(track), loop, fadeInMs, fadeOutMs, startFrame);
    return S_OK;
}

HRESULT KestMusicMng::StartCurrentTrack(int32_t fadeInMs) {
    if (tracks_.empty()) return S_OK;
    // Being disabled is not an error: a new track simply gets no stream, and the Update in
    // StartNewTrack drops it.
    if (!enabled_) {
        FadeOutCurrentTrack(0);
        return S_OK;
    }
    Track& track = tracks_.front();
    if (!track.active) return S_OK;
    // On re-enabling, the track may still hold the stream that is fading out; it goes before a new
    // one is made, so a failure below leaves the track without a stream.
    track.stream.release();
    if (device_.get() == nullptr) return E_FAIL;
    ref_ptr<IKPcmStream> stream;
    IKPcmStream* created = nullptr;
    if (SUCCEEDED(device_->CreatePcmStream(&created)) && created != nullptr) stream.attach(created);
    if (stream.get() == nullptr) return E_FAIL;
    HRESULT hr = track.source.get() != nullptr ? stream->Load(track.source.get(), nullptr)
                                                : stream->LoadFile(track.fileName.c_str(), nullptr);
    if (FAILED(hr) && track.source.get() == nullptr) KestLogSoundFault("KestMusicMng", track.fileName);
    // A stream opens without decoding: a file that plays nothing (or only a part) is named here.
    if (SUCCEEDED(hr) && track.source.get() == nullptr) KestLogSilentSound("KestMusicMng", track.fileName);
    if (SUCCEEDED(hr)) {
        // Volume, fade-in and position are set before Play so that they hold from the first sound.
        // A negative start frame becomes 0.
        stream->SetVolume(KestCombineVolume(volume_, subVolume_));
        stream->SetFadeInTime(Ms(fadeInMs));
        stream->Seek(static_cast<uint32_t>(track.start > 0 ? track.start : 0));
        hr = stream->Play(track.loop);
    }
    // A track without a stream is removed by the next Update.
    if (FAILED(hr)) return hr;
    // Stored only after Play succeeded, so a track that has a stream was really started.
    track.stream = stream;
    return S_OK;
}

void KestMusicMng::FadeOutCurrentTrack(int32_t ms) {
    if (tracks_.empty()) return;
    IKPcmStream* stream = tracks_.front().stream.get();
    if (stream != nullptr && stream->IsPlaying()) {
        // The fade time has to be set before Stop, which uses it. The stream counts as playing
        // until the fade ends, which keeps its track in the list.
        stream->SetFadeOutTime(Ms(ms));
        stream->Stop();
    }
}

HRESULT KestMusicMng::Stop(int32_t fadeOutMs) {
    if (tracks_.empty()) return S_OK;
    // Cleared even without a stream: IsPlaying turns false at once while the sound still fades,
    // and SetEnabled will not restart the piece.
    tracks_.front().active = false;
    FadeOutCurrentTrack(fadeOutMs);
    return S_OK;
}

bool KestMusicMng::IsPlaying() {
    if (tracks_.empty()) return false;
    const Track& track = tracks_.front();
    return track.active && track.stream.get() != nullptr && track.stream->IsPlaying();
}

HRESULT KestMusicMng::SetEnabled(bool enabled) {
    if (enabled == enabled_) return S_OK;
    enabled_ = enabled;
    if (enabled) {
        // Disabling leaves the track active, so if no Update has dropped it since, it starts again
        // here, from its start frame and not from where it faded.
        StartCurrentTrack(kEnableFadeMs);
    } else {
        FadeOutCurrentTrack(kEnableFadeMs);
    }
    return S_OK;
}

void KestMusicMng::ApplyMusicVolume() {
    // Only the current piece follows a volume change; tracks fading out keep the volume they had.
    // A piece started later picks up both values in StartCurrentTrack.
    if (IsPlaying()) tracks_.front().stream->SetVolume(KestCombineVolume(volume_, subVolume_));
}

HRESULT KestMusicMng::SetVolume(int32_t volume) {
    if (volume == volume_) return S_OK;
    volume_ = volume;
    ApplyMusicVolume();
    return S_OK;
}

HRESULT KestMusicMng::SetSubVolume(int32_t volume) {
    if (volume == subVolume_) return S_OK;
    subVolume_ = volume;
    ApplyMusicVolume();
    return S_OK;
}

bool KestMusicMng::IsEnabled() { return enabled_; }
int32_t KestMusicMng::GetVolume() { return volume_; }
int32_t KestMusicMng::GetSubVolume() { return subVolume_; }

HRESULT KestMusicMng::Update() {
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->stream.get() == nullptr || !it->stream->IsPlaying()) {
            // If the front track goes, an older one still fading moves up, but Stop has already
            // made it inactive, so IsPlaying stays false.
            it = tracks_.erase(it);
        } else {
            ++it;
        }
    }
    return S_OK;
}

int32_t KestMusicMng::GetPosition() {
    KestPcmPlayInfo info{};
    info.flags = KestPcmPlayInfo::kPosition;
    return GetPlayInfo(&info) == S_OK ? info.position : 0;
}

HRESULT KestMusicMng::GetPlayInfo(KestPcmPlayInfo* info) {
    // 1 is S_FALSE, which SUCCEEDED accepts, so callers must compare with S_OK as GetPosition
    // does.
    if (info == nullptr) return 1;
    // Nothing is written without a track; GetPosition gets 0 then because it zeroes its structure
    // first.
    if (tracks_.empty()) return S_OK;
    KestPcmPlayInfo local{};
    local.flags = info->flags;
    IKPcmStream* stream = tracks_.front().stream.get();
    if (stream == nullptr) {
        // A track without a stream: not playing, position 0.
        if (info->flags & KestPcmPlayInfo::kPosition) info->position = 0;
        return S_OK;
    }
    // The stream fills a zeroed copy, and only the fields asked for are copied back; the caller's
    // other fields stay untouched.
    stream->GetPlayInfo(&local);
    if (info->flags & KestPcmPlayInfo::kChannels) info->channels = local.channels;
    if (info->flags & KestPcmPlayInfo::kCurrent) std::memcpy(info->current, local.current, sizeof local.current);
    if (info->flags & KestPcmPlayInfo::kMean) {
        std::memcpy(info->mean10, local.mean10, sizeof local.mean10);
        std::memcpy(info->mean50, local.mean50, sizeof local.mean50);
        std::memcpy(info->mean100, local.mean100, sizeof local.mean100);
    }
    if (info->flags & KestPcmPlayInfo::kPeak) {
        std::memcpy(info->peak10, local.peak10, sizeof local.peak10);
        std::memcpy(info->peak50, local.peak50, sizeof local.peak50);
        std::memcpy(info->peak100, local.peak100, sizeof local.peak100);
    }
    if (info->flags & KestPcmPlayInfo::kPosition) info->position = local.position;
    return S_OK;
}

int32_t KestMusicMng::GetLength() {
    if (tracks_.empty() || tracks_.front().stream.get() == nullptr) return 0;
    return static_cast<int32_t>(tracks_.front().stream->GetLength());
}
