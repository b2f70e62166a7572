// The sound device: output set-up and tear-down, master volume, creation of sounds and
// buffers, and the timer handler that steps the stream jobs.
#include "audio/pcm_device_impl.h"

#include <algorithm>

#include "audio/pcm_mem.h"
#include "audio/pcm_stream.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/stream_mng.h"
#include "platform/message.h"
#include "platform/timer.h"

// Owns the mixer's device object and primary buffer, and makes sounds that play through them. Init
// sets up the output, hooks a callback and a timer onto the window and creates the root job; each
// WM_TIMER then reaches OnWindowMessage, which runs one pass of that job. sound_ is the switch for
// the rest: while it is null, CreateSound hands out silent sounds and CreateBuffer fails. Real
// sounds are listed in registry_ as bare pointers, which SetMasterVolume and Term walk, so a sound
// must unregister before it is destroyed.
KestPcmDevice::KestPcmDevice() = default;

KestPcmDevice::~KestPcmDevice() {
    Term();
    registry_.clear();
    // The window must not call a device that is gone.
    if (window_.get() != nullptr && callback_.get() != nullptr) window_->RemoveCallback(callback_.get());
}

// The primary buffer goes before the device object that made it. Both pointers are nulled, so a
// second call does nothing.
void KestPcmDevice::ReleaseOutput() {
    if (primary_ != nullptr) primary_->Release();
    primary_ = nullptr;
    if (sound_ != nullptr) sound_->Release();
    sound_ = nullptr;
}

HRESULT KestPcmDevice::Init(IKWindow* window) {
    window_ = window;
    ReleaseOutput();
    HWND hwnd = window != nullptr ? window->GetHandle() : nullptr;
    if (FAILED(kp::CreateSoundDevice(&sound_)) || sound_ == nullptr) {
        sound_ = nullptr;
        Term();
        return E_FAIL;
    }
    if (FAILED(sound_->Initialize(nullptr)) || FAILED(sound_->SetCooperativeLevel(hwnd, kp::DSSCL_PRIORITY))) {
        Term();
        return E_FAIL;
    }
    // A primary buffer is described without size or format; the format is set on the finished
    // buffer just below.
    kp::SoundBufferDesc primary{20, kp::DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (SUCCEEDED(CreateBuffer(&primary, &primary_)) && primary_ != nullptr) {
        SetPrimaryFormat(16, 44100, 2);
    } else {
        primary_ = nullptr;
        // Term runs before the callback, timer and root job are set up below, so those still come
        // into being and Init returns S_OK.
        Term();  // silent from here on: sounds are null sounds
    }
    if (window != nullptr) {
        // The callback outlives Term, which only takes it off the window; a later Init adds the
        // same object again.
        if (callback_.get() == nullptr) {
            callback_ = KestCreateCallback_mr5(this, &KestPcmDevice::OnWindowMessage);
        }
        window->AddCallback(callback_);
        timer_ = kp::SetTimer(hwnd, 0, 50);
    }
    KestCreateInstance<KestRootJob>(CLSID_KestRootJob, rootJob_);
    return S_OK;
}

HRESULT KestPcmDevice::Term() {
    // A sound may leave the list while it stops; walk a copy.
    const std::vector<IKPcmBase*> sounds = registry_;
    for (IKPcmBase* sound : sounds) {
        // Stopping one sound may have destroyed another in the copy, so each pointer is looked up
        // in the live list before it is used.
        if (std::find(registry_.begin(), registry_.end(), sound) != registry_.end()) sound->Stop();
    }
    rootJob_.release();
    if (window_.get() != nullptr) {
        kp::KillTimer(window_->GetHandle(), 0);
        if (callback_.get() != nullptr) window_->RemoveCallback(callback_.get());
    }
    timer_ = 0;
    ReleaseOutput();
    return S_OK;
}

HRESULT KestPcmDevice::SetPrimaryFormat(int32_t bits, int32_t samplesPerSecond, int32_t channels) {
    kp::WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = static_cast<uint16_t>(channels);
    format.nSamplesPerSec = static_cast<uint32_t>(samplesPerSecond);
    format.wBitsPerSample = static_cast<uint16_t>(bits);
    // Bytes per frame: 16 bits and 2 channels give 16 / 8 * 2 = 4, and at 44100 Hz the next line
    // gives 176400 bytes a second.
    format.nBlockAlign = static_cast<uint16_t>(bits / 8 * channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 18;
    if (primary_ != nullptr) primary_->SetFormat(&format);
    return S_OK;
}

HRESULT KestPcmDevice::SetMasterVolume(int32_t volume) {
    if (volume == masterVolume_) return S_OK;
    masterVolume_ = volume;
    const std::vector<IKPcmBase*> sounds = registry_;
    // Giving a sound its own volume again makes it combine with the new master, which must
    // therefore be stored first.
    for (IKPcmBase* sound : sounds) sound->SetVolume(sound->GetVolume());
    return S_OK;
}

int32_t KestPcmDevice::GetMasterVolume() { return masterVolume_; }

template <class Real, class Null, class I>
HRESULT KestPcmDevice::CreateSound(I** out) {
    if (out == nullptr) return E_POINTER;
    I* sound = nullptr;
    if (sound_ == nullptr) {
        // The choice is made once: a sound created without output stays silent even if a later
        // Init succeeds.
        sound = new Null();  // silent, and not entered in the list
    } else {
        sound = new Real(this);
        registry_.push_back(sound);
    }
    sound->AddRef();
    *out = sound;
    return S_OK;
}

HRESULT KestPcmDevice::CreatePcmMem(IKPcmMem** out) { return CreateSound<KestPcmMem, KestNullPcmMem>(out); }
HRESULT KestPcmDevice::CreatePcmStream(IKPcmStream** out) { return CreateSound<KestPcmStream, KestNullPcmStream>(out); }

HRESULT KestPcmDevice::CreateBuffer(kp::SoundBufferDesc* description, kp::SoundBuffer** out) {
    if (sound_ == nullptr || description == nullptr) return E_FAIL;
    // Changes the caller's description in place.
    description->dwFlags = (description->dwFlags & ~kp::DSBCAPS_STATIC) | kp::DSBCAPS_LOCSOFTWARE;
    return sound_->CreateSoundBuffer(description, out, nullptr);
}

KestRootJob* KestPcmDevice::GetRootJob() { return rootJob_.get(); }

void KestPcmDevice::Unregister(IKPcmBase* sound) {
    auto it = std::find(registry_.begin(), registry_.end(), sound);
    // A sound that was never entered, such as a duplicate of an in-memory sound, is ignored.
    if (it != registry_.end()) registry_.erase(it);
}

bool KestPcmDevice::IsRegistered(IKPcmBase* sound) const {
    return std::find(registry_.begin(), registry_.end(), sound) != registry_.end();
}

LRESULT KestPcmDevice::OnWindowMessage(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo&) {
    // Whatever the timer's identifier: the refill ticks need only be regular. The message is
    // left to the other callbacks.
    if (message == kp::WM_TIMER && rootJob_.get() != nullptr) {
        // The extra reference keeps the job alive if something in the pass calls Term, which
        // releases rootJob_.
        ref_ptr<KestRootJob> keep(rootJob_);
        keep->FramePass();
    }
    return 0;
}

ref_ptr<IKPcmDecoder> KestPcmDecoderOrDefault(IKPcmDecoder* given) {
    ref_ptr<IKPcmDecoder> decoder(given);
    if (decoder.get() == nullptr) KestCreateInstance<IKPcmDecoder>(CLSID_KestPcmDecorder, decoder);
    return decoder;
}

HRESULT KestLoadPcmFile(IKPcmBase* sound, const char* name, IKPcmDecoder* decoder) {
    if (name == nullptr) return E_FAIL;
    ref_ptr<IKStream> stream = KestOpenStream(name);
    if (stream.get() == nullptr) return E_FAIL;
    // The local reference to the stream ends on return, so a decoder that reads on after Load must
    // hold its own.
    return sound->Load(stream.get(), decoder);
}
