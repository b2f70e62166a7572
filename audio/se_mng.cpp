// The sound-effect manager: registered effects with their voices, streamed effects, and the
// identifiers of the sounds that play.
#include "audio/se_mng_impl.h"

#include "audio/sound_fault_log.h"

KestSeMng::KestSeMng() = default;
KestSeMng::~KestSeMng() { Term(); }

// Term also puts both volumes back to 0 and enables sound, so such settings have to be made after
// Init.
HRESULT KestSeMng::Init(IKPcmDevice* device) {
    Term();
    device_ = device;
    return S_OK;
}

HRESULT KestSeMng::Term() {
    nextId_ = 0;
    frame_ = 1;
    masterVolume_ = 0;
    defaultVolume_ = 0;
    enabled_ = true;
    playing_.clear();
    device_.release();
    return S_OK;
}

HRESULT KestSeMng::GetDevice(IKPcmDevice** out) {
    if (out == nullptr || device_.get() == nullptr) return E_FAIL;
    return device_.copy_to(out);
}

// Registering a key again replaces its voices. The first voice loads the file and the others are
// duplicates of it. At least one entry is always made, even without a device, which lets Play take
// the front voice. A failed load is logged and still returns S_OK.
HRESULT KestSeMng::Register(int32_t key, const char* fileName, int32_t voices) {
    RegisteredSound& entry = registered_[key];
    entry.voices.clear();
    entry.fileName = fileName != nullptr ? fileName : "";
    if (voices < 1) voices = 1;
    ref_ptr<IKPcmMem> first;
    for (int32_t i = 0; i < voices; ++i) {
        ref_ptr<PlayingInfo> voice(new PlayingInfo());
        if (device_.get() != nullptr) {
            IKPcmMem* sound = nullptr;
            if (i == 0) {
                device_->CreatePcmMem(&sound);
                if (sound != nullptr && FAILED(sound->LoadFile(entry.fileName.c_str(), nullptr))) {
                    KestLogSoundFault("KestSeMng", entry.fileName);  // its voices stay silent
                }
            } else if (first.get() != nullptr) {
                first->Duplicate(&sound);  // a failed copy is a silent voice
            }
            if (sound != nullptr) {
                ref_ptr<IKPcmMem> held;
                held.attach(sound);
                // Kept as the source for the duplicates; if no object was created here, the
                // remaining voices have none either.
                if (i == 0) first = held;
                voice->sound = held;
            }
        }
        entry.voices.push_back(voice);
    }
    return S_OK;
}

// Every start takes a fresh identifier, so one from an earlier use of the same voice no longer
// finds anything. While disabled, the sound is listed but not played, and unless it loops the next
// Update drops it.
void KestSeMng::StartSound(const ref_ptr<PlayingInfo>& info, int32_t* id) {
    info->startFrame = frame_;
    info->active = true;
    info->id = nextId_++;
    // A voice without a sound object (no device, a failed copy) gets an identifier and leaves
    // at the next Update.
    if (enabled_ && info->sound.get() != nullptr) {
        // Set before Play, so the voice does not begin at the volume of its previous use.
        info->sound->SetVolume(KestCombineVolume(masterVolume_, info->volume));
        info->sound->Play(info->loop);
    }
    playing_[info->id] = info;
    if (id != nullptr) *id = info->id;
}

// Marks the voice free, stops it if it sounds and takes it off the list. The caller must hold its
// own reference if it uses info afterwards.
void KestSeMng::RemoveSound(PlayingInfo& info) {
    info.active = false;
    if (info.sound.get() != nullptr && info.sound->IsPlaying()) info.sound->Stop();
    // Copied out, because erase may destroy the info that holds it.
    const int32_t id = info.id;
    playing_.erase(id);  // may drop the last reference of info
}

HRESULT KestSeMng::Update() {
    ++frame_;
    for (auto it = playing_.begin(); it != playing_.end();) {
        // The reference keeps info alive through the erase, and the iterator moves on first
        // because the erase invalidates the entry it was on.
        ref_ptr<PlayingInfo> info = it->second;
        ++it;
        const bool plays = info->sound.get() != nullptr && info->sound->IsPlaying();
        // A looping sound stays listed until it is stopped by a call, even if it is not sounding.
        if (!info->loop && !plays) RemoveSound(*info.get());
    }
    for (auto& [key, entry] : registered_) entry.startedThisFrame = false;
    return S_OK;
}

// Each call creates its own stream and info, apart from the registered voices. The identifier
// stays -1 on every failure.
HRESULT KestSeMng::PlayFile(const char* fileName, bool loop, int32_t* id) {
    if (id != nullptr) *id = -1;
    ref_ptr<PlayingInfo> info(new PlayingInfo());
    info->loop = loop;
    info->volume = defaultVolume_;
    if (device_.get() == nullptr) return E_FAIL;
    IKPcmStream* stream = nullptr;
    device_->CreatePcmStream(&stream);
    if (stream == nullptr) return E_FAIL;
    ref_ptr<IKPcmStream> held;
    held.attach(stream);
    const HRESULT hr = held->LoadFile(fileName, nullptr);
    if (FAILED(hr)) {
        if (fileName != nullptr) KestLogSoundFault("KestSeMng", fileName);
        return hr;
    }
    info->sound = held;
    StartSound(info, id);
    return S_OK;
}

// Starts a free voice of the key, or restarts the oldest one when none is free.
HRESULT KestSeMng::Play(int32_t key, bool loop, int32_t* id) {
    if (id != nullptr) *id = -1;
    auto found = registered_.find(key);
    if (found == registered_.end()) return E_FAIL;
    RegisteredSound& entry = found->second;
    // Loops are streamed from the registered file name, so they use no voice and are not held to
    // one start per frame.
    if (loop) {
        const std::string name = entry.fileName;
        return PlayFile(name.c_str(), true, id);
    }
    // A second start in the same frame succeeds without a sound: the result is S_OK and the
    // identifier stays -1.
    if (entry.startedThisFrame) return S_OK;
    entry.startedThisFrame = true;
    for (const ref_ptr<PlayingInfo>& voice : entry.voices) {
        if (!voice->active) {
            voice->volume = defaultVolume_;
            StartSound(voice, id);
            return S_OK;
        }
    }
    // Every voice sounds: the one started longest ago starts again (first in the list on a
    // tie) and keeps its own volume.
    ref_ptr<PlayingInfo> oldest = entry.voices.front();
    for (const ref_ptr<PlayingInfo>& voice : entry.voices) {
        if (voice->startFrame < oldest->startFrame) oldest = voice;
    }
    // Removing it first ends the old identifier; otherwise the same voice would be listed under
    // two.
    RemoveSound(*oldest.get());
    StartSound(oldest, id);
    return S_OK;
}

// An unknown or finished identifier is not an error. The reference keeps info alive while it is
// removed from the list.
HRESULT KestSeMng::Stop(int32_t id) {
    auto it = playing_.find(id);
    if (it == playing_.end()) return S_OK;
    ref_ptr<PlayingInfo> info = it->second;
    RemoveSound(*info.get());
    return S_OK;
}

// A sound that has ended is still listed until the next Update, so the sound object itself is
// asked.
bool KestSeMng::IsPlaying(int32_t id) {
    auto it = playing_.find(id);
    if (it == playing_.end()) return false;
    IKPcmBase* sound = it->second->sound.get();
    return sound != nullptr && sound->IsPlaying();
}

// Reaches the key's voices only. A loop started through Play is a separate stream and is stopped
// by its identifier.
HRESULT KestSeMng::StopKey(int32_t key) {
    auto found = registered_.find(key);
    if (found == registered_.end()) return E_FAIL;
    for (const ref_ptr<PlayingInfo>& voice : found->second.voices) {
        if (voice->active) RemoveSound(*voice.get());
    }
    return S_OK;
}

bool KestSeMng::IsKeyPlaying(int32_t key) {
    auto found = registered_.find(key);
    if (found == registered_.end()) return false;
    for (const ref_ptr<PlayingInfo>& voice : found->second.voices) {
        if (voice->sound.get() != nullptr && voice->sound->IsPlaying()) return true;
    }
    return false;
}

// Each Stop erases the entry it is given, so starting again from the front ends with an empty
// list.
HRESULT KestSeMng::StopAll() {
    while (!playing_.empty()) Stop(playing_.begin()->first);
    return S_OK;
}

// Applies to later starts; sounds already playing go on.
HRESULT KestSeMng::SetEnabled(bool enabled) {
    enabled_ = enabled;
    return S_OK;
}

// Each listed sound is combined anew with its own volume, so the differences set by SetSoundVolume
// are kept.
HRESULT KestSeMng::SetVolume(int32_t volume) {
    if (volume == masterVolume_) return S_OK;
    masterVolume_ = volume;
    for (auto& [id, info] : playing_) {
        if (info->sound.get() != nullptr) info->sound->SetVolume(KestCombineVolume(masterVolume_, info->volume));
    }
    return S_OK;
}

// Used by sounds started afterwards; those already playing keep their volume.
HRESULT KestSeMng::SetDefaultVolume(int32_t volume) {
    defaultVolume_ = volume;
    return S_OK;
}

bool KestSeMng::IsEnabled() { return enabled_; }
int32_t KestSeMng::GetVolume() { return masterVolume_; }
int32_t KestSeMng::GetDefaultVolume() { return defaultVolume_; }

HRESULT KestSeMng::SetSoundVolume(int32_t id, int32_t volume) {
    auto it = playing_.find(id);
    if (it == playing_.end()) return S_OK;
    PlayingInfo& info = *it->second.get();
    // Stored uncombined, so that a later change of the master volume can be combined with it
    // again.
    info.volume = volume;
    if (info.sound.get() != nullptr) info.sound->SetVolume(KestCombineVolume(masterVolume_, volume));
    return S_OK;
}

// Asks the sound object and not info.volume. An unknown identifier and a silent voice both give 0,
// which is also a valid volume.
int32_t KestSeMng::GetSoundVolume(int32_t id) {
    auto it = playing_.find(id);
    if (it == playing_.end() || it->second->sound.get() == nullptr) return 0;
    return it->second->sound->GetVolume();
}
