// The sound-effect manager: effects registered under a key with a number of voices (decoded
// into memory once), started at most once per frame per key; looping effects and effects
// played by file name are streamed. Every started sound gets an identifier (-1: none started)
// through which it is stopped, tested and given its own volume; a master volume applies to
// all. Created by class identifier (CLSID_KestSeMng) and published under IID_KestSeMngInstance
// when a sound device exists. Volumes are hundredths of a decibel.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKPcmDevice;

class IKSeMng : public IUnknown {
public:
    // Ends any previous use and keeps a reference to the device. Returns 0.
    virtual HRESULT Init(IKPcmDevice* device) = 0;
    virtual HRESULT Term() = 0;
    virtual HRESULT GetDevice(IKPcmDevice** out) = 0;
    virtual HRESULT Register(int32_t key, const char* fileName, int32_t voices) = 0;
    // Once per frame: counts the frame, drops finished sounds that do not loop, clears every
    // key's started-this-frame mark. Returns 0.
    virtual HRESULT Update() = 0;
    virtual HRESULT PlayFile(const char* fileName, bool loop, int32_t* id) = 0;
    virtual HRESULT Play(int32_t key, bool loop, int32_t* id) = 0;
    virtual HRESULT Stop(int32_t id) = 0;
    virtual bool IsPlaying(int32_t id) = 0;
    virtual HRESULT StopKey(int32_t key) = 0;
    virtual bool IsKeyPlaying(int32_t key) = 0;
    virtual HRESULT StopAll() = 0;
    virtual HRESULT SetEnabled(bool enabled) = 0;
    virtual HRESULT SetVolume(int32_t volume) = 0;
    virtual HRESULT SetDefaultVolume(int32_t volume) = 0;
    virtual bool IsEnabled() = 0;
    virtual int32_t GetVolume() = 0;
    virtual int32_t GetDefaultVolume() = 0;
    virtual HRESULT SetSoundVolume(int32_t id, int32_t volume) = 0;
    virtual int32_t GetSoundVolume(int32_t id) = 0;
    virtual ~IKSeMng() {}
};
