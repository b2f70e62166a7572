// The sound family's device object and buffers (see platform/sound.h).
#include "platform/sound.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include "platform/internal.h"
#include "platform/sound_internal.h"

namespace kp {
using namespace detail;

namespace {

// One bit for each SoundFault value, shared by all devices and buffers: CreateDevice is bit 0 and
// Lock is bit 3, so both together make 9.
std::atomic<uint32_t> faults{0};

bool Faulty(SoundFault f) { return (faults.load() >> static_cast<uint32_t>(f)) & 1u; }

// Accepts only formats whose fields agree with each other, since the block size is later used as a
// divisor and for cursor arithmetic. Stereo 16-bit needs nBlockAlign 2 * 16 / 8 = 4; a zero block
// size cannot pass. The average byte rate is not checked.
bool ValidPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels < 1 || f.nChannels > kSoundMaxChannels) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32) {
        return false;
    }
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// A primary buffer only holds a format and settings. A secondary one owns a voice that the mixer
// reads, possibly on the audio thread, so shared voice fields are touched under voice_.lock.
// Methods that depend on or change playback call CatchUp first, so that time already passed is
// mixed with the old state. CatchUp must come before the lock: the mixer takes the same
// non-recursive mutex.
class Buffer final : public SoundBuffer {
public:
    // A primary buffer when format is null.
    Buffer(std::shared_ptr<SoundCore> core, DWORD flags, DWORD bytes, const WAVEFORMATEX* format)
        : core_(std::move(core)), flags_(flags), primary_(format == nullptr) {
        if (primary_) {
            format_ = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, kMixRate, kMixRate * 4, 4, 16, 0};
            return;
        }
        format_ = *format;
        format_.cbSize = 0;
        // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for the signed formats.
        voice_.bytes.assign(bytes, format_.wBitsPerSample == 8 ? 0x80 : 0);
        voice_.blockAlign = format_.nBlockAlign;
        voice_.bytesPerSample = format_.wBitsPerSample / 8u;
        voice_.channels = format_.nChannels;
        // Only whole frames count: 10 bytes with a block size of 4 make 2 frames.
        voice_.frames = bytes / format_.nBlockAlign;
        voice_.frequency = format_.nSamplesPerSec;
        // Added last, because the mixer may read the voice from the audio thread as soon as it
        // knows it.
        core_->mixer.Add(&voice_);
    }
    ~Buffer() override {
        // The mixer holds a plain pointer to the voice, so it has to let go before the member is
        // destroyed.
        if (!primary_) core_->mixer.Remove(&voice_);
    }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // The count is copied to a local because refs_ no longer exists after the delete.
        const uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT GetCaps(SoundBufferCaps* caps) override {
        // dwSize must be filled in by the caller; a primary buffer reports 0 bytes.
        if (!caps || caps->dwSize < sizeof(SoundBufferCaps)) return DSERR_INVALIDPARAM;
        caps->dwFlags = flags_;
        caps->dwBufferBytes = static_cast<DWORD>(voice_.bytes.size());
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (primary_) {
            if (play) *play = 0;
            if (write) *write = 0;
            return DS_OK;
        }
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        const DWORD cursor = Cursor();
        // Play and write cursors are the same here, as Lock hands out a copy and no region ahead
        // of the play cursor has to be avoided.
        if (play) *play = cursor;
        if (write) *write = cursor;
        return DS_OK;
    }

    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override {
        // A null format is a size query and then needs sizeWritten. Otherwise at most
        // sizeAllocated bytes are copied, so a short destination gets a truncated structure.
        if (!format) {
            if (!sizeWritten) return DSERR_INVALIDPARAM;
            *sizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        const DWORD n = std::min<DWORD>(sizeAllocated, sizeof(WAVEFORMATEX));
        std::memcpy(format, &format_, n);
        if (sizeWritten) *sizeWritten = n;
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        // The control flags given at creation decide which settings can be read or changed.
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        *volume = volume_;
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override {
        if (!pan) return DSERR_INVALIDPARAM;
        if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        *pan = pan_;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override {
        if (!frequency) return DSERR_INVALIDPARAM;
        // Frequency belongs to the voice, so a primary buffer refuses it whatever its flags say.
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY) || primary_) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> g(voice_.lock);
        *frequency = voice_.frequency;
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = 0;
        if (primary_) return DS_OK;
        // Mixing up to now first lets a one-shot that has ended by the clock be reported as
        // stopped.
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        // The looping bit is reported only together with playing; a stopped buffer gives 0 even if
        // it was last started as a loop.
        if (voice_.playing) *status = DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    // Copies the region into staging_, with both pieces back to back, and remembers its shape for
    // Unlock. The mixer goes on reading the old bytes meanwhile. The pointers handed out stay
    // valid until the next Lock refills staging_.
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags) override {
        if (primary_) return DSERR_INVALIDCALL;
        if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
        if (locked_) return DSERR_INVALIDCALL;
        if (Faulty(SoundFault::Lock)) return DSERR_BUFFERLOST;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        const DWORD size = static_cast<DWORD>(voice_.bytes.size());
        if (flags & DSBLOCK_FROMWRITECURSOR) offset = Cursor();
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        // Splits at the end of the buffer: size 1000, offset 900 and 300 bytes give a first piece
        // of 100 and a second of 200 from the start. Without ptr2 the second is 0 and the lock
        // covers 100 bytes.
        const DWORD first = std::min(bytes, size - offset);
        const DWORD second = ptr2 ? bytes - first : 0;
        staging_.assign(voice_.bytes.begin() + offset, voice_.bytes.begin() + offset + first);
        staging_.insert(staging_.end(), voice_.bytes.begin(), voice_.bytes.begin() + second);
        lockOffset_ = offset;
        lockFirst_ = first;
        lockSecond_ = second;
        locked_ = true;
        *ptr1 = staging_.data();
        *bytes1 = first;
        if (ptr2) *ptr2 = second ? staging_.data() + first : nullptr;
        if (bytes2) *bytes2 = second;
        return DS_OK;
    }

    // Copies the written part of each piece back into the voice. The counts may be smaller than
    // what was locked, even 0, and the remaining bytes keep their old content.
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) override {
        if (primary_) return DSERR_INVALIDCALL;
        // Only the pointers that Lock returned are accepted. A mismatch leaves the lock open, so
        // the caller can try again with the right values.
        if (!locked_ || ptr1 != staging_.data() || bytes1 > lockFirst_ || bytes2 > lockSecond_ ||
            (bytes2 && ptr2 != staging_.data() + lockFirst_)) {
            return DSERR_INVALIDPARAM;
        }
        // The lock is released before the fault test, so a forced failure discards the staged data
        // but does not block the next Lock.
        locked_ = false;
        if (Faulty(SoundFault::Unlock)) return DSERR_INVALIDCALL;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        // The first piece returns to the locked offset and the second to the start of the buffer,
        // the reverse of the split in Lock.
        std::copy(staging_.begin(), staging_.begin() + bytes1, voice_.bytes.begin() + lockOffset_);
        std::copy(staging_.begin() + lockFirst_, staging_.begin() + lockFirst_ + bytes2, voice_.bytes.begin());
        return DS_OK;
    }

    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
        if (reserved != 0) return DSERR_INVALIDPARAM;
        if (primary_) return DS_OK;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        // Starts from the current position, so Play after Stop resumes. A buffer smaller than one
        // frame, such as 4 bytes with a block size of 32, has nothing to play and stays stopped.
        voice_.playing = voice_.frames > 0;
        voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD offset) override {
        if (primary_) return DSERR_INVALIDCALL;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        if (offset >= voice_.bytes.size()) return DSERR_INVALIDPARAM;
        // The position is a frame number in the upper 32 bits with a fraction below. Offset 10
        // with a block size of 4 becomes frame 2, which GetCurrentPosition reports as byte 8; the
        // fraction is reset.
        voice_.position = uint64_t{offset / voice_.blockAlign} << 32;
        return DS_OK;
    }

    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        // Only the primary buffer can change format; a secondary one keeps that of its creation,
        // which its voice and data depend on.
        if (!primary_) return DSERR_INVALIDCALL;
        if (!format || !ValidPcm(*format)) return DSERR_BADFORMAT;
        // Recorded and reported back; the output stays 44100 Hz, 16-bit stereo.
        format_ = *format;
        format_.cbSize = 0;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        // Sound due before this call is mixed at the old volume. No lock is held here, since
        // ApplyGains takes it.
        core_->CatchUp();
        volume_ = volume;
        ApplyGains();
        return DS_OK;
    }

    HRESULT SetPan(LONG pan) override {
        if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        core_->CatchUp();
        pan_ = pan;
        ApplyGains();
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD frequency) override {
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY) || primary_) return DSERR_CONTROLUNAVAIL;
        // DSBFREQUENCY_ORIGINAL is 0, below the allowed minimum, so it has to be replaced by the
        // creation rate before the range test.
        if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        voice_.frequency = frequency;
        return DS_OK;
    }

    HRESULT Stop() override {
        if (primary_) return DS_OK;
        core_->CatchUp();
        std::lock_guard<std::mutex> g(voice_.lock);
        voice_.playing = false;
        return DS_OK;
    }

private:
    // Turns the whole-frame part of the position into bytes: frame 10 with a block size of 4 is
    // byte 40. The caller must hold voice_.lock.
    DWORD Cursor() const { return static_cast<DWORD>(voice_.position >> 32) * voice_.blockAlign; }

    // Works out both side gains from volume and pan together, so changing one keeps the other.
    // They are stored under one lock, and the mixer never sees a new left gain with an old right
    // one. A primary buffer has no mixed voice to update.
    void ApplyGains() {
        if (primary_) return;
        int32_t left = 0, right = 0;
        SoundSideGains(volume_, pan_, left, right);
        std::lock_guard<std::mutex> g(voice_.lock);
        voice_.gainLeft = left;
        voice_.gainRight = right;
    }

    // Shared with the device, so the mixer still exists for Remove when a buffer outlives the
    // device.
    std::shared_ptr<SoundCore> core_;
    uint32_t refs_ = 1;
    DWORD flags_;
    bool primary_;
    WAVEFORMATEX format_{};
    SoundVoice voice_;
    // Volume and pan are kept as the caller set them, for the getters; the voice holds only the
    // gains derived from them.
    LONG volume_ = 0;
    LONG pan_ = 0;
    // The region handed out by Lock (engine thread only).
    std::vector<uint8_t> staging_;
    bool locked_ = false;
    DWORD lockOffset_ = 0, lockFirst_ = 0, lockSecond_ = 0;
};

// Owns the output and shares the core with its buffers. It has to be opened, then initialised,
// before it can create buffers.
class Device final : public SoundDevice {
public:
    Device() : core_(std::make_shared<SoundCore>()) {}
    ~Device() override {
        // Buffers may keep the core alive after the device, so its pointer is cleared before the
        // output it refers to is destroyed. The output goes while the core it references still
        // exists.
        core_->output = nullptr;
        output_.reset();
    }
    bool Open() {
        output_ = GetBackend().Headless() ? OpenHeadlessSoundOutput(*core_) : OpenSdlSoundOutput(*core_);
        core_->output = output_.get();
        return output_ != nullptr;
    }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT Initialize(const GUID*) override {
        if (initialised_) return DSERR_ALREADYINITIALIZED;
        initialised_ = true;
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override {
        // The window must be live and the level between 1 and 4, but nothing is stored.
        if (!Live(hwnd) || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    HRESULT CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer, void* outer) override {
        // dwSize below 20, aggregation through outer, or a null pointer is refused before *buffer
        // is written; later failures leave it null.
        if (!desc || !buffer || outer || desc->dwSize < 20) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (!initialised_) return DSERR_UNINITIALIZED;
        core_->CatchUp();
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // The primary buffer takes its format through SetFormat, so a size or format given
            // here is an error.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
            if (Faulty(SoundFault::PrimaryBuffer)) return DSERR_GENERIC;
            *buffer = new Buffer(core_, desc->dwFlags, 0, nullptr);
            return DS_OK;
        }
        if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (!ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        // Tested after the arguments, so a forced failure does not hide a wrong description.
        if (Faulty(SoundFault::CreateBuffer)) return DSERR_OUTOFMEMORY;
        *buffer = new Buffer(core_, desc->dwFlags, desc->dwBufferBytes, desc->lpwfxFormat);
        return DS_OK;
    }

private:
    std::shared_ptr<SoundCore> core_;
    std::unique_ptr<SoundOutput> output_;
    uint32_t refs_ = 1;
    bool initialised_ = false;
};

}  // namespace

HRESULT CreateSoundDevice(SoundDevice** device) {
    if (!device) return DSERR_INVALIDPARAM;
    *device = nullptr;
    if (Faulty(SoundFault::CreateDevice)) return DSERR_NODRIVER;
    auto made = std::make_unique<Device>();
    // On failure the unique_ptr destroys the half-made device and *device stays null. On success,
    // release hands the caller the single reference the device starts with.
    if (!made->Open()) return DSERR_NODRIVER;
    *device = made.release();
    return DS_OK;
}

void SetSoundFault(SoundFault fault, bool on) {
    // Atomic or / and-not changes just this fault's bit and keeps the other switches as they are.
    const uint32_t bit = 1u << static_cast<uint32_t>(fault);
    if (on) {
        faults.fetch_or(bit);
    } else {
        faults.fetch_and(~bit);
    }
}

void ClearSoundFaults() { faults.store(0); }

}  // namespace kp
