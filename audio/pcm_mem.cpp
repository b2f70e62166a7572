// In-memory sounds: the whole sound decoded at load time, played from one buffer.
#include "audio/pcm_mem.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/pcm_decoder.h"
#include "audio/pcm_device_impl.h"
#include "core/report.h"
#include "data/mem_stream.h"
#include "data/size_bound.h"
#include "platform/text.h"

namespace {
// Load pulls the whole sound out of a decoder in pieces, gathers them in a memory stream, and only
// then, with the total known, makes a mixer buffer of that size and fills it. After that the
// decoder is no longer needed: playback works on buffer_ alone, and Duplicate copies from buffer
// to buffer. A null buffer_ means nothing is loaded. volume_ and pan_ are kept apart from the
// buffer, so they can be set before Load and are applied by Play.
constexpr int32_t kDecodePiece = 10000;
constexpr DWORD kMemFlags = kp::DSBCAPS_GLOBALFOCUS | kp::DSBCAPS_CTRLVOLUME | kp::DSBCAPS_STATIC;  // 0x8082
}  // namespace

KestPcmMem::KestPcmMem(KestPcmDevice* device) : device_(device) {}

KestPcmMem::~KestPcmMem() {
    ReleaseBuffer();
    // Harmless for duplicates, which are not in the list.
    if (device_.get() != nullptr) device_->Unregister(this);
}

void KestPcmMem::ReleaseBuffer() {
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
}

HRESULT KestPcmMem::Play(bool loop) {
    if (buffer_ == nullptr) return E_FAIL;
    // Applied at each start because a buffer made by Load has not been given the volume yet, and
    // the master may have changed since the last call.
    SetVolume(volume_);
    buffer_->SetPan(pan_);
    // Playing a sound that is already running starts it over from the beginning.
    buffer_->SetCurrentPosition(0);
    return buffer_->Play(0, 0, loop ? kp::DSBPLAY_LOOPING : 0);
}

HRESULT KestPcmMem::Stop() {
    if (buffer_ != nullptr) {
        buffer_->Stop();
        // Stopping a mixer buffer leaves its cursor where it was, so it is rewound here.
        buffer_->SetCurrentPosition(0);
    }
    return S_OK;
}

HRESULT KestPcmMem::SetVolume(int32_t volume) {
    volume_ = volume;
    // Only the buffer gets the combined value; volume_ stays the sound's own, so repeated master
    // changes do not add up. Own -2000 with master -5000 gives 8000 * 5000 / 10000 - 10000 =
    // -6000.
    if (buffer_ != nullptr) buffer_->SetVolume(KestCombineVolume(volume, device_->GetMasterVolume()));
    return S_OK;
}

// Unlike volume and pan, the frequency is not remembered: set without a buffer it is dropped, and
// Load starts from the format's rate.
HRESULT KestPcmMem::SetFrequency(uint32_t hertz) { return buffer_ != nullptr ? buffer_->SetFrequency(hertz) : S_OK; }

HRESULT KestPcmMem::SetPan(int32_t pan) {
    pan_ = pan;
    if (buffer_ != nullptr) buffer_->SetPan(pan);
    return S_OK;
}

int32_t KestPcmMem::GetVolume() { return volume_; }

bool KestPcmMem::IsPlaying() {
    DWORD status = 0;
    return buffer_ != nullptr && SUCCEEDED(buffer_->GetStatus(&status)) && (status & kp::DSBSTATUS_PLAYING) != 0;
}

uint32_t KestPcmMem::GetFrequency() {
    DWORD hertz = 0;
    if (buffer_ == nullptr || FAILED(buffer_->GetFrequency(&hertz))) return 0;
    return hertz;
}

int32_t KestPcmMem::GetPan() { return pan_; }

HRESULT KestPcmMem::GetPlayInfo(KestPcmPlayInfo*) { return S_OK; }

HRESULT KestPcmMem::Load(IKStream* stream, IKPcmDecoder* given) {
    // The old sound goes first, so a failed load leaves the object empty.
    ReleaseBuffer();
    size_ = 0;
    ref_ptr<IKPcmDecoder> decoder = KestPcmDecoderOrDefault(given);
    // The order matters: the stream is checked for null before its size is asked, and the size
    // before the decoder opens it.
    if (decoder.get() == nullptr || stream == nullptr || !KestPcmMemSizeRefusal(stream).empty() ||
        decoder->Open(stream) < 0)
        return E_FAIL;

    // The whole sound, bounded by the largest buffer the mixer makes: a decoder that never
    // ends or a small file that expands hugely fails instead of taking all memory.
    ref_ptr<KestMemStream> data(new KestMemStream());
    std::vector<uint8_t> piece(kDecodePiece);
    uint64_t total = 0;
    for (;;) {
        const int32_t got = decoder->Decode(piece.data(), kDecodePiece);
        // Zero and negative results both end the loop, so a decoder that fails partway leaves a
        // shorter sound, not a failed load.
        if (got <= 0) break;
        total += static_cast<uint32_t>(got);
        // Tested before the write, so the memory stream never holds more than kMaxBytes; it also
        // makes the narrowing to 32 bits below lossless.
        if (total > kMaxBytes) return E_FAIL;
        data->Write(piece.data(), static_cast<uint32_t>(got));
    }
    const uint32_t size = static_cast<uint32_t>(total);

    kp::WAVEFORMATEX format = *decoder->GetFormat();
    kp::SoundBufferDesc desc{20, kMemFlags, size, 0, &format};
    kp::SoundBuffer* buffer = nullptr;
    if (FAILED(device_->CreateBuffer(&desc, &buffer)) || buffer == nullptr) return E_FAIL;
    // Stored before the lock so that Unload can release it on the failures below. Unload also sets
    // the own volume back to 0, which the earlier failures do not.
    buffer_ = buffer;
    size_ = size;

    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer_->Lock(0, size, &p1, &n1, &p2, &n2, 0))) {
        Unload();
        return E_FAIL;
    }
    data->Seek(0);
    const uint32_t copied = data->Read(p1, n1);
    if (copied < n1) std::memset(static_cast<uint8_t*>(p1) + copied, 0, n1 - copied);
    // The lock may hand the range out in two parts; the second read goes on where the first
    // stopped. Bytes the stream cannot supply are zeroed.
    if (p2 != nullptr && n2 > 0) {
        const uint32_t more = data->Read(p2, n2);
        if (more < n2) std::memset(static_cast<uint8_t*>(p2) + more, 0, n2 - more);
    }
    if (FAILED(buffer_->Unlock(p1, n1, p2, n2))) {
        Unload();
        KestErrorBox(kp::Lit("エラー")).Print("Unlock");
        return E_FAIL;
    }
    return S_OK;
}

std::string KestPcmMemSizeRefusal(IKStream* stream) {
    // A sound's decoded bytes come from its file's bytes: a file larger than the largest
    // decoded sound, less its headers, holds a sound that is larger still.
    constexpr uint64_t kMaxFile = uint64_t{KestPcmMem::kMaxBytes} + 1 + (uint64_t{1} << 20);
    // The limit allows 1048576 bytes (1 << 20) for headers. The answer is a reason in words, and
    // Load goes on only when it is empty.
    return KestStreamSizeRefusal(stream, kMaxFile, "any sound held in memory");
}

HRESULT KestPcmMem::LoadFile(const char* name, IKPcmDecoder* decoder) { return KestLoadPcmFile(this, name, decoder); }

HRESULT KestPcmMem::Unload() {
    ReleaseBuffer();
    size_ = 0;
    // The volume returns to 0, which is full; the pan is kept.
    volume_ = 0;
    return S_OK;
}

uint32_t KestPcmMem::GetSize() { return size_; }

bool KestPcmMem::CopyInto(KestPcmMem& copy) {
    kp::SoundBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    kp::WAVEFORMATEX format{};
    // Needs a loaded buffer, which Duplicate checks. Size and format are read back from it because
    // no decoder is kept after Load.
    if (FAILED(buffer_->GetCaps(&caps)) || FAILED(buffer_->GetFormat(&format, sizeof format, nullptr))) return false;
    kp::SoundBufferDesc desc{20, kMemFlags, caps.dwBufferBytes, 0, &format};
    kp::SoundBuffer* buffer = nullptr;
    if (FAILED(device_->CreateBuffer(&desc, &buffer)) || buffer == nullptr) return false;
    // Handed to the copy at once, so that Duplicate's Unload releases it if a later step fails.
    copy.buffer_ = buffer;
    copy.size_ = size_;
    void* s1 = nullptr;
    void* s2 = nullptr;
    DWORD sn1 = 0;
    DWORD sn2 = 0;
    if (FAILED(buffer_->Lock(0, caps.dwBufferBytes, &s1, &sn1, &s2, &sn2, 0))) return false;
    void* d1 = nullptr;
    void* d2 = nullptr;
    DWORD dn1 = 0;
    DWORD dn2 = 0;
    if (FAILED(buffer->Lock(0, caps.dwBufferBytes, &d1, &dn1, &d2, &dn2, 0))) {
        // The source is already locked here and must be unlocked before leaving.
        buffer_->Unlock(s1, 0, s2, 0);
        return false;
    }
    // The smaller length keeps the copy inside both locked parts.
    std::memcpy(d1, s1, std::min(sn1, dn1));
    const bool unlocked = SUCCEEDED(buffer->Unlock(d1, dn1, d2, 0));
    // The source was only read: nothing goes back.
    const bool sourceUnlocked = SUCCEEDED(buffer_->Unlock(s1, 0, s2, 0));
    return unlocked && sourceUnlocked;
}

HRESULT KestPcmMem::Duplicate(IKPcmMem** out) {
    if (out == nullptr) return E_POINTER;
    // Not entered in the device's list: the master volume reaches it at its next SetVolume
    // or Play, and Term does not stop it.
    ref_ptr<KestPcmMem> copy(new KestPcmMem(device_.get()));
    HRESULT hr = S_OK;
    // Only data and size are copied: the new sound starts with volume 0 and pan 0, whatever this
    // one has.
    if (buffer_ == nullptr || !CopyInto(*copy.get())) {
        copy->Unload();
        hr = E_FAIL;
    }
    // Handed out even when copying failed: an empty sound whose Play answers E_FAIL.
    copy->AddRef();
    *out = copy.get();
    return hr;
}

HRESULT KestNullPcmMem::Duplicate(IKPcmMem** out) {
    if (out == nullptr) return E_POINTER;
    *out = new KestNullPcmMem();
    (*out)->AddRef();
    return S_OK;
}
