// KestMusicMng: the music manager behind IKMusicMng (see audio/music_mng.h). Tracks are kept
// newest first: the newest is the current piece, the older ones are fading out and leave at
// the first Update that finds their stream stopped; at most three exist.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "audio/music_mng.h"
#include "audio/pcm_device.h"
#include "audio/pcm_sound.h"
#include "data/stream.h"

class KestMusicMng : public KestUnknown<IKMusicMng> {
public:
    struct Track {
        bool active = true;  // the piece that was asked for
        bool loop = false;
        int32_t start = 0;   // sample frame to start at
        ref_ptr<IKStream> source;  // given to PlayStream
        std::string fileName;      // given to PlayFile
        ref_ptr<IKPcmStream> stream;
    };

    KestMusicMng();
    ~KestMusicMng() override;

    HRESULT Init(IKPcmDevice* device) override;
    HRESULT Term() override;
    HRESULT GetDevice(IKPcmDevice** out) override;
    HRESULT SetTrackFile(int32_t track, const char* name) override;
    HRESULT PlayTrack(int32_t track, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) override;
    HRESULT PlayStream(IKStream* stream, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) override;
    HRESULT PlayFile(const char* name, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) override;
    HRESULT Stop(int32_t fadeOutMs) override;
    bool IsPlaying() override;
    HRESULT SetEnabled(bool enabled) override;
    HRESULT SetVolume(int32_t volume) override;
    HRESULT SetSubVolume(int32_t volume) override;
    bool IsEnabled() override;
    int32_t GetVolume() override;
    int32_t GetSubVolume() override;
    HRESULT Update() override;
    int32_t GetPosition() override;
    HRESULT GetPlayInfo(KestPcmPlayInfo* info) override;
    int32_t GetLength() override;

    // Tracks alive, current first (tests).
    const std::list<Track>& GetTracks() const { return tracks_; }

    // Equal names ignoring ASCII letter case outside double-byte characters (a trail byte is
    // compared as it is).
    static bool SameName(const std::string& a, const char* b);

private:
    HRESULT StartCurrentTrack(int32_t fadeInMs);
    void FadeOutCurrentTrack(int32_t ms);
    // Drops the oldest tracks while more than two exist, fades out the current one, puts the
    // new track in front and starts it; the result of starting.
    HRESULT StartNewTrack(Track track, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame);
    void ApplyMusicVolume();

    ref_ptr<IKPcmDevice> device_;
    std::map<int32_t, std::string> trackNames_;
    std::list<Track> tracks_;
    int32_t volume_ = 0;
    int32_t subVolume_ = 0;
    bool enabled_ = true;
};
