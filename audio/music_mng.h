// The music manager: one current piece at a time, started by file name, track number or
// stream, with the old piece fading out under the new one's fade-in. Created by class
// identifier (CLSID_KestMusicMng) and published under IID_KestMusicMngInstance when a sound
// device exists. The music volume is the combination of a first volume (the player's setting)
// and a second one (temporary changes). Volumes are hundredths of a decibel.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKPcmDevice;
class IKStream;
struct KestPcmPlayInfo;

class IKMusicMng : public IUnknown {
public:
    // Ends any previous use and keeps a reference to the device. Returns 0.
    virtual HRESULT Init(IKPcmDevice* device) = 0;
    virtual HRESULT Term() = 0;
    // The device with a reference, or E_FAIL without one.
    virtual HRESULT GetDevice(IKPcmDevice** out) = 0;
    // Names the file of a track number; null erases it. Returns 0.
    virtual HRESULT SetTrackFile(int32_t track, const char* name) = 0;
    virtual HRESULT PlayTrack(int32_t track, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) = 0;
    virtual HRESULT PlayStream(IKStream* stream, bool loop, int32_t fadeInMs, int32_t fadeOutMs,
                               int32_t startFrame) = 0;
    virtual HRESULT PlayFile(const char* name, bool loop, int32_t fadeInMs, int32_t fadeOutMs, int32_t startFrame) = 0;
    // Marks the current piece inactive and fades it out (0: at once). Returns 0.
    virtual HRESULT Stop(int32_t fadeOutMs) = 0;
    virtual bool IsPlaying() = 0;
    virtual HRESULT SetEnabled(bool enabled) = 0;
    virtual HRESULT SetVolume(int32_t volume) = 0;
    virtual HRESULT SetSubVolume(int32_t volume) = 0;
    virtual bool IsEnabled() = 0;
    virtual int32_t GetVolume() = 0;
    virtual int32_t GetSubVolume() = 0;
    // Once per frame: drops pieces whose stream has stopped. Returns 0.
    virtual HRESULT Update() = 0;
    // Milliseconds played of the current piece, 0 when unknown.
    virtual int32_t GetPosition() = 0;
    virtual HRESULT GetPlayInfo(KestPcmPlayInfo* info) = 0;
    // Length of the current piece in milliseconds, 0 without one.
    virtual int32_t GetLength() = 0;
    virtual ~IKMusicMng() {}
};
