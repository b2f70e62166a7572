// The ring of a streamed sound: start of playback with its prefill, the tick with its three
// fade states, the refill behind the play cursor, the fill with its carry, and the play
// information read at the play cursor.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/pcm_device_impl.h"
#include "audio/pcm_stream.h"
#include "core/ease_value.h"
#include "platform/timer.h"

namespace {
// DSBCAPS_GLOBALFOCUS | CTRLVOLUME | CTRLFREQUENCY | LOCSOFTWARE | STATIC; the device drops
// STATIC.
constexpr DWORD kRingFlags = 0x80AA;
// A refill waits for this many played bytes, and decodes only more than kMinFill.
constexpr uint32_t kMinPlayed = 10240;
// At or below this the fill is skipped. The bytes stay free in the ring, so they are part of the
// amount worked out at the next refill.
constexpr uint32_t kMinFill = 1024;

// The ease function is given signed times here. A larger value saturates at INT32_MAX instead of
// turning negative in the cast.
int32_t ClampMs(uint32_t ms) { return static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX)); }
}  // namespace

// The signed view of the unsigned difference holds across a wrap: written 0x100 and played
// 0xFFFFFF00 give 0x200, so 512 bytes are ahead.
uint32_t KestPcmStream::Unplayed() const {
    // The totals wrap after some hours of playing; their difference does not.
    const int32_t ahead = static_cast<int32_t>(bytesWritten_ - bytesPlayed_);
    return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

// Lock splits a range that crosses the end: in a ring of 1000 bytes, offset 900 and count 300 give
// 100 bytes at the end and 200 at the front. If the lock fails, the bytes stay as they were.
void KestPcmStream::ZeroRing(uint32_t offset, uint32_t count) {
    if (buffer_ == nullptr || count == 0) return;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer_->Lock(offset, count, &p1, &n1, &p2, &n2, 0))) return;
    if (p1 != nullptr) std::memset(p1, 0, n1);
    if (p2 != nullptr) std::memset(p2, 0, n2);
    buffer_->Unlock(p1, n1, p2, n2);
}

// Builds a new ring for the decoder's format, fills it halfway and starts it muted. A failure
// clears opened_ and leaves no new buffer behind.
void KestPcmStream::StartPlayback() {
    bytesPlayed_ = 0;
    lastCursor_ = 0;
    bufferSize_ = 0;
    fadeState_ = kFadeIn;
    if (decoder_.get() == nullptr) {
        opened_ = false;
        return;
    }
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
    const uint32_t size = decoder_->GetBufferBytes(kBufferSeconds);
    kp::WAVEFORMATEX format = *decoder_->GetFormat();
    kp::SoundBufferDesc desc{20, kRingFlags, size, 0, &format};
    kp::SoundBuffer* buffer = nullptr;
    if (FAILED(device_->CreateBuffer(&desc, &buffer)) || buffer == nullptr) {
        opened_ = false;  // the next tick ends the stream
        return;
    }
    buffer_ = buffer;
    bufferSize_ = size;
    // Only half the ring is prefilled, and the cursor could reach the rest before it is written,
    // so all of it must be silent first.
    ZeroRing(0, size);

    // Prefill half the ring.
    buffer_->SetCurrentPosition(0);
    // Fill works out its room from these totals, so they have to be reset before the prefill; old
    // totals would distort it.
    carry_ = 0;
    writePosition_ = 0;
    lastCursor_ = 0;
    bytesWritten_ = 0;
    bytesPlayed_ = 0;
    Fill(bufferSize_ / 2);
    refillTime_ = kp::timeGetTime();

    // The fade clock starts after the prefill, so time spent decoding does not shorten the
    // fade-in.
    stateStart_ = kp::timeGetTime();
    // Muted before Play, so nothing is heard at another volume until the first Tick sets the
    // fade's start.
    buffer_->SetVolume(kp::DSBVOLUME_MIN);
    buffer_->SetPan(pan_);
    // The ring itself loops whatever loop_ says; otherwise the buffer would stop after one pass.
    // The end of a piece is detected in Refill.
    buffer_->Play(0, 0, kp::DSBPLAY_LOOPING);
    playing_ = true;
    Tick();
}

// A second call does nothing, because playing_ is false by then and the one buffer reference has
// already been given back.
void KestPcmStream::StopPlayback() {
    if (playing_ && buffer_ != nullptr) {
        buffer_->Stop();
        buffer_->Release();
        buffer_ = nullptr;
    }
    playing_ = false;
}

// The master volume is read on every call, so a change to it is heard from the next tick.
void KestPcmStream::ApplyVolume(int32_t volume) {
    if (buffer_ != nullptr) buffer_->SetVolume(KestCombineVolume(volume, device_->GetMasterVolume()));
}

bool KestPcmStream::Tick() {
    if (!playing_) return false;
    if (!opened_) {
        StopPlayback();
        return false;
    }
    const uint32_t now = kp::timeGetTime();
    // Unsigned subtraction survives a wrap of the clock: start 0xFFFFFFF0 and now 0x10 give 32 ms.
    const uint32_t since = now - stateStart_;
    // The fades are single precision, as the mixer's volume steps were designed: a fade-in to
    // 0 starts at exactly -4000 and passes -2000 half way.
    const float span = static_cast<float>(targetVolume_) + 10000.0f;
    switch (fadeState_) {
        case kFadeIn: {
            // Capped so that a late tick lands on the target volume and not beyond it.
            const uint32_t elapsed = std::min(fadeInTime_, since);
            const float f = KestEaseValue<float>(0, ClampMs(fadeInTime_), ClampMs(elapsed), 0.6f, 1.0f);
            // With a target of -2000 the span is 8000: f = 0.6 gives -5200, and f = 1 gives -2000.
            const float v = f * span - 10000.0f;
            ApplyVolume(static_cast<int32_t>(v));
            if (since > fadeInTime_) fadeState_ = kHold;
            break;
        }
        case kHold:
            ApplyVolume(targetVolume_);
            break;
        default: {
            // For a target of 0, f runs from 0 to 0.4 and the volume from 0 down to -4000; the
            // first tick past the fade time then stops the buffer.
            const uint32_t elapsed = std::min(fadeOutTime_, since);
            const float f = KestEaseValue<float>(0, ClampMs(fadeOutTime_), ClampMs(elapsed), 0.0f, 0.4f);
            const float v = (1.0f - f) * span - 10000.0f;
            ApplyVolume(static_cast<int32_t>(v));
            if (since > fadeOutTime_) {
                StopPlayback();
                return false;
            }
            break;
        }
    }
    if (!Refill()) {
        StopPlayback();
        return false;
    }
    // The state check lets the fade-out begin once; without it, each tick would restart its clock
    // and the fade would never finish. The new state takes effect at the next tick.
    if (stopRequested_ && fadeState_ != kFadeOut) {
        fadeState_ = kFadeOut;
        stateStart_ = now;
    }
    kp::Sleep(0);
    return true;
}

bool KestPcmStream::Refill() {
    if (buffer_ == nullptr || bufferSize_ == 0) return true;
    DWORD cursor = 0;
    // An unmoved cursor must leave here, since the wrap formula below would count it as a whole
    // ring played.
    if (FAILED(buffer_->GetCurrentPosition(&cursor, nullptr)) || cursor == lastCursor_) return true;
    // In a ring of 100000 bytes, a move from 90000 to 5000 counts as 10000 + 5000 = 15000. Whole
    // extra laps cannot be seen, so ticks must come more often than once per lap.
    const uint32_t played = cursor > lastCursor_ ? cursor - lastCursor_ : bufferSize_ - lastCursor_ + cursor;
    // lastCursor_ stays put, so these bytes are counted again with later ones until there are
    // enough.
    if (played < kMinPlayed) return true;
    // The buffer loops, so stale sound would be heard again on the next lap if the decoder had
    // nothing to put over it.
    ZeroRing(lastCursor_, played);
    bytesPlayed_ += played;
    // Taken together with bytesPlayed_, because GetPlayInfo adds the time since this moment to the
    // bytes counted so far.
    refillTime_ = kp::timeGetTime();
    lastCursor_ = cursor;

    // A tenth of the ring stays free between the data and the cursor. In a ring of 100000 bytes
    // with 50000 unplayed, 40000 are free, but one refill asks for at most a quarter, 25000.
    const uint32_t room = 9 * bufferSize_ / 10;
    const uint32_t unplayed = Unplayed();
    const uint32_t amount = std::min(bufferSize_ / 4, room > unplayed ? room - unplayed : 0);
    if (amount > kMinFill) Fill(amount);

    // Silence counts as played but not as written, so played passes written once the data has run
    // out. Written 50000 and played 60240 end a sound that does not loop.
    return loop_ || static_cast<int32_t>(bytesPlayed_ - bytesWritten_) <= 0;
}

// Writes one contiguous piece per call, up to the end of the ring at most, and leaves the rest to
// the next call through carry_.
void KestPcmStream::Fill(uint32_t request) {
    if (request == 0 || buffer_ == nullptr) return;
    const uint32_t room = 9 * bufferSize_ / 10;
    const uint32_t unplayed = Unplayed();
    // What did not fit before the end of the ring last time comes first, but never more than
    // the room: a ring of a few blocks (a codec whose blocks round four seconds down to one)
    // would otherwise be written past its play cursor, and the refill's zeroing of what was
    // played would then silence bytes not yet heard.
    const uint32_t free = room > unplayed ? room - unplayed : 0;
    uint32_t want = std::min(std::min(request, free) + carry_, free);
    carry_ = 0;
    // In a ring of 100000 bytes, a want of 25000 at position 90000 writes 10000 now and carries
    // 15000, which the next call adds to its request at the front.
    if (writePosition_ + want > bufferSize_) {
        carry_ = writePosition_ + want - bufferSize_;
        want = bufferSize_ - writePosition_;
    }
    if (want == 0) return;

    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (FAILED(buffer_->Lock(writePosition_, want, &p1, &n1, nullptr, nullptr, 0))) {
        buffer_->Stop();
        return;
    }
    int32_t got = decoder_->Decode(p1, static_cast<int32_t>(n1));
    // A negative result counts as nothing decoded, and the next line caps a result larger than the
    // piece.
    if (got < 0) got = 0;
    const uint32_t decoded = std::min(static_cast<uint32_t>(got), static_cast<uint32_t>(n1));
    if (decoded > 0 && decoded < n1) std::memset(static_cast<uint8_t*>(p1) + decoded, 0, n1 - decoded);
    if (FAILED(buffer_->Unlock(p1, n1, p2, n2))) {
        buffer_->Stop();
        return;
    }
    writePosition_ = (writePosition_ + decoded) % bufferSize_;
    if (decoded < want) carry_ = want - decoded;
    // Only decoded bytes count, not the zeroed tail; the end test in Refill depends on this.
    bytesWritten_ += decoded;
}

// Fills only the fields whose flags are set. The sample fields also stay untouched when there is
// no buffer or it cannot be locked.
HRESULT KestPcmStream::GetPlayInfo(KestPcmPlayInfo* info) {
    if (info == nullptr || decoder_.get() == nullptr) return 1;
    const kp::WAVEFORMATEX* format = decoder_->GetFormat();
    const int32_t channels = std::min<int32_t>(format->nChannels, 8);
    const uint32_t bytesPerSample = format->wBitsPerSample / 8u;
    if (info->flags & KestPcmPlayInfo::kChannels) info->channels = channels;

    const bool wantsSamples = (info->flags & (KestPcmPlayInfo::kCurrent | KestPcmPlayInfo::kMean |
                                              KestPcmPlayInfo::kPeak)) != 0;
    if (buffer_ != nullptr && wantsSamples && channels > 0 && bytesPerSample > 0) {
        // The stride uses the real channel count, not the one capped at 8, so frames stay aligned
        // in wider formats. For 16-bit stereo a frame is 4 bytes and the window 400.
        const uint32_t frameBytes = bytesPerSample * static_cast<uint32_t>(format->nChannels);
        const uint32_t want = std::min(frameBytes * 100, bufferSize_);
        DWORD cursor = 0;
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        if (SUCCEEDED(buffer_->GetCurrentPosition(&cursor, nullptr)) &&
            SUCCEEDED(buffer_->Lock(cursor, want, &p1, &n1, &p2, &n2, 0))) {
            // Joining both pieces lets a window across the ring's end be read as one run, and the
            // lock is held only for the copy.
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + n1);
            if (p2 != nullptr) bytes.insert(bytes.end(), static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p2) + n2);
            // Zero lengths tell the buffer that nothing was written.
            buffer_->Unlock(p1, 0, p2, 0);
            // A sample as signed 16 bits: 8-bit data is unsigned, wider data keeps its top
            // two bytes.
            auto sample = [&](uint32_t frame, int32_t c) -> int32_t {
                const size_t at = (size_t{frame} * format->nChannels + static_cast<uint32_t>(c)) * bytesPerSample;
                if (at + bytesPerSample > bytes.size()) return 0;
                // 128 becomes 0, 255 becomes 32512 and 0 becomes -32768.
                if (bytesPerSample == 1) return (static_cast<int32_t>(bytes[at]) - 128) * 256;
                const uint8_t* p = &bytes[at + bytesPerSample - 2];
                return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            };
            if (info->flags & KestPcmPlayInfo::kCurrent) {
                for (int32_t c = 0; c < channels; ++c) info->current[c] = sample(0, c);
            }
            const bool mean = (info->flags & KestPcmPlayInfo::kMean) != 0;
            const bool peak = (info->flags & KestPcmPlayInfo::kPeak) != 0;
            if (mean || peak) {
                // All eight slots are cleared, so channels the format lacks read as 0.
                for (int32_t c = 0; c < 8; ++c) {
                    if (mean) info->mean10[c] = info->mean50[c] = info->mean100[c] = 0;
                    if (peak) info->peak10[c] = info->peak50[c] = info->peak100[c] = 0;
                }
                const uint32_t frames = static_cast<uint32_t>(bytes.size() / frameBytes);
                for (int32_t c = 0; c < channels; ++c) {
                    int32_t s10 = 0, s50 = 0, s100 = 0, m10 = 0, m50 = 0, m100 = 0;
                    for (uint32_t f = 0; f < std::min<uint32_t>(frames, 100); ++f) {
                        // Even -32768 has a positive value in 32 bits, and a hundred such values
                        // sum to 3276800, far from overflowing.
                        const int32_t v = std::abs(sample(f, c));
                        if (f < 10) s10 += v, m10 = std::max(m10, v);
                        if (f < 50) s50 += v, m50 = std::max(m50, v);
                        s100 += v;
                        m100 = std::max(m100, v);
                    }
                    if (mean) {
                        // The divisors are fixed, so frames missing from a short window weigh as
                        // silence.
                        info->mean10[c] = s10 / 10;
                        info->mean50[c] = s50 / 50;
                        info->mean100[c] = s100 / 100;
                    }
                    if (peak) {
                        info->peak10[c] = m10;
                        info->peak50[c] = m50;
                        info->peak100[c] = m100;
                    }
                }
            }
        }
    }
    if (info->flags & KestPcmPlayInfo::kPosition) {
        int64_t position = 0;
        if (format->nAvgBytesPerSec != 0) {
            // At 176400 bytes a second, 88200 played bytes are 500 ms.
            position = static_cast<int64_t>(static_cast<double>(bytesPlayed_) / format->nAvgBytesPerSec * 1000.0);
        }
        // bytesPlayed_ moves only at a refill, in steps of at least kMinPlayed; the clock fills in
        // the time between.
        if (refillTime_ >= 0) position += static_cast<uint32_t>(kp::timeGetTime() - static_cast<uint32_t>(refillTime_));
        info->position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, INT32_MAX));
    }
    return S_OK;
}
