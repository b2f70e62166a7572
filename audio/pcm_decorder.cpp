// KestPcmDecorder: opening, the codec set-up, decoding with loops, seeking and sizes.
#include "audio/pcm_decorder.h"

#include <algorithm>
#include <cstring>

#include "audio/local_acm_holder.h"
#include "core/report.h"
#include "data/le_bytes.h"
#include "data/stream_mng.h"
#include "platform/sound.h"

namespace {

constexpr uint32_t kOutputChunkGoal = 100000;
// The largest loop output kept to be given again at every wrap. A longer loop is decoded at
// each wrap, which then costs at most one block (under kOutputChunkGoal bytes) more than it
// plays, a tenth of this.
constexpr size_t kMaxKeptLoopBytes = size_t{1} << 20;

std::string Channels(uint32_t channels) { return std::to_string(channels) + (channels == 1 ? " channel" : " channels"); }

// Why the mixer could not play a sound of this format, or empty: its buffers take 1 to
// kSoundMaxChannels channels at DSBFREQUENCY_MIN to DSBFREQUENCY_MAX samples a second, and a
// decoder's output keeps the source's channels and rate; PCM passed through keeps its samples
// too, which the buffers take as 8, 16, 24 or 32 bits in frames of one sample a channel.
std::string UnplayableFormat(const uint8_t* format) {
    const uint32_t channels = KestGetLe16(format + 2), rate = KestGetLe32(format + 4);
    if (channels < 1 || channels > kp::kSoundMaxChannels) {
        return std::to_string(channels) + " channels (a sound has 1 to " + std::to_string(kp::kSoundMaxChannels) + ")";
    }
    if (rate < kp::DSBFREQUENCY_MIN || rate > kp::DSBFREQUENCY_MAX) {
        return std::to_string(rate) + " samples a second (a sound has " + std::to_string(kp::DSBFREQUENCY_MIN) +
               " to " + std::to_string(kp::DSBFREQUENCY_MAX) + ")";
    }
    if (KestGetLe16(format) != kp::WAVE_FORMAT_PCM) return {};
    const uint32_t align = KestGetLe16(format + 12), bits = KestGetLe16(format + 14);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return "PCM of " + std::to_string(bits) + " bits a sample (a sound has 8, 16, 24 or 32)";
    }
    if (align != channels * bits / 8) {
        return "block align " + std::to_string(align) + " (a frame of " + Channels(channels) + " of " +
               std::to_string(bits) + " bits is " + std::to_string(channels * bits / 8) + " bytes)";
    }
    return {};
}

// Why an IMA ADPCM format cannot be decoded, or empty: a format block of at least 20 bytes, 1
// or 2 channels of 4-bit codes, samples per block 1 + a multiple of 8, as many as a block's
// output within the chunk the decoder converts at a time, and the block align those give.
std::string ImaFormatFault(const KestWavStream& w) {
    if (w.GetFormatSize() < 20) {
        return "its \"fmt \" chunk ends before the samples per block (IMA ADPCM's takes 20 bytes)";
    }
    const uint8_t* f = w.GetFormatBlock();
    const uint32_t channels = KestGetLe16(f + 2), align = KestGetLe16(f + 12), bits = KestGetLe16(f + 14);
    const uint32_t spb = KestGetLe16(f + 18);
    if (channels > 2) return Channels(channels) + " (IMA ADPCM has 1 or 2)";
    if (bits != 4) return std::to_string(bits) + " bits a sample (IMA ADPCM has 4)";
    if (spb == 0 || (spb - 1) % 8 != 0) {
        return std::to_string(spb) + " samples per block (IMA ADPCM has 1 + a multiple of 8)";
    }
    const uint32_t most = kOutputChunkGoal / (2 * channels);
    if (spb > most) {
        return std::to_string(spb) + " samples per block (a block of " + Channels(channels) + " holds at most " +
               std::to_string(most - (most - 1) % 8) + ")";
    }
    const uint32_t expected = 4 * channels + (spb - 1) * channels / 2;
    if (align != expected) {
        return "block align " + std::to_string(align) + " (a block of " + Channels(channels) + " and " +
               std::to_string(spb) + " samples is " + std::to_string(expected) + " bytes)";
    }
    return {};
}

}  // namespace

KestPcmDecorder::KestPcmDecorder() {}

KestPcmDecorder::~KestPcmDecorder() { Close(); }

HRESULT KestPcmDecorder::Fail(std::string why) {
    error_ = std::move(why);
    KestTrace().Printf("KestPcmDecorder: %s", error_.c_str());
    return E_FAIL;
}

HRESULT KestPcmDecorder::Open(IKStream* stream) {
    Close();
    error_.clear();
    wave_ = new KestWavStream();
    wave_->Open(stream);
    if (!wave_->GetFormatBlock()) return Fail(wave_->LastError().empty() ? "no \"fmt \" chunk" : wave_->LastError());
    if (!wave_->IsPlayable()) return Fail(wave_->LastError());
    if (!wave_->HasData()) return Fail("no \"data\" chunk");
    if (const std::string why = UnplayableFormat(wave_->GetFormatBlock()); !why.empty()) {
        // A damaged format is a damaged file: named in the system log, not only to a debugger.
        Fail("the mixer cannot play " + why);
        KestSystemLog().Print("KestPcmDecorder: " + error_);
        return E_FAIL;
    }
    srcFormat_ = reinterpret_cast<const kp::WAVEFORMATEX*>(wave_->GetFormatBlock());
    const uint16_t tag = KestGetLe16(wave_->GetFormatBlock());
    if (tag == kp::WAVE_FORMAT_PCM) {
        passThrough_ = true;
        std::memcpy(&outFormat_, wave_->GetFormatBlock(), sizeof outFormat_);
        return 0;
    }
    ima_ = tag == kp::WAVE_FORMAT_IMA_ADPCM;
    if (ima_) {
        if (const std::string why = ImaFormatFault(*wave_); !why.empty()) return Fail("not a valid IMA ADPCM format: " + why);
        samplesPerBlock_ = KestGetLe16(wave_->GetFormatBlock() + 18);
        imaFrames_ = wave_->FrameCount();
    }

    // The local driver first, then whatever codec the system has.
    const kp::HACMDRIVER local = KestLocalACMHolder::Get().GetDriver();
    const kp::HACMDRIVER drivers[2] = {local, nullptr};
    bool opened = false;
    for (int i = local ? 0 : 1; i < 2 && !opened; ++i) {
        std::memset(&outFormat_, 0, sizeof outFormat_);
        outFormat_.wFormatTag = kp::WAVE_FORMAT_PCM;
        if (kp::acmFormatSuggest(drivers[i], srcFormat_, &outFormat_, sizeof outFormat_,
                                 kp::ACM_FORMATSUGGESTF_WFORMATTAG) != kp::MMSYSERR_NOERROR) {
            continue;
        }
        opened = kp::acmStreamOpen(&acm_, drivers[i], srcFormat_, &outFormat_, nullptr, 0, 0,
                                   kp::ACM_STREAMOPENF_NONREALTIME) == kp::MMSYSERR_NOERROR;
        if (!opened) acm_ = nullptr;
    }
    if (!opened) return Fail("no codec converts format tag " + std::to_string(tag));
    // The codec sizes a compressed stream's chunks by the rate the format block gives it.
    if (!ima_ && srcFormat_->nAvgBytesPerSec == 0) {
        return Fail("0 average bytes a second (a compressed stream's rate is 1 or more)");
    }

    // A size query answering 0 would make Decode go round without ever producing data.
    if (kp::acmStreamSize(acm_, kOutputChunkGoal, &srcChunk_, kp::ACM_STREAMSIZEF_DESTINATION) !=
            kp::MMSYSERR_NOERROR ||
        srcChunk_ == 0 ||
        kp::acmStreamSize(acm_, srcChunk_, &outChunk_, kp::ACM_STREAMSIZEF_SOURCE) != kp::MMSYSERR_NOERROR ||
        outChunk_ == 0 || outChunk_ > 0x3FFFFFFF) {
        return Fail("the codec cannot size its chunks");
    }
    srcBuffer_.reset(new uint8_t[srcChunk_]);
    outBuffer_.reset(new uint8_t[outChunk_]);
    ring_ = new KestRingBuffer(static_cast<int32_t>(outChunk_ * 2));
    header_ = kp::ACMSTREAMHEADER{};
    header_.cbStruct = sizeof header_;
    header_.pbSrc = srcBuffer_.get();
    header_.cbSrcLength = srcChunk_;
    header_.pbDst = outBuffer_.get();
    header_.cbDstLength = outChunk_;
    return 1;
}

HRESULT KestPcmDecorder::OpenFile(const char* name) {
    ref_ptr<IKStream> stream = KestOpenStream(name);
    if (!stream) return Fail(std::string("cannot open ") + (name ? name : "(null)"));
    return Open(stream.get());
}

HRESULT KestPcmDecorder::Close() {
    if (acm_) kp::acmStreamClose(acm_, 0);
    acm_ = nullptr;
    if (wave_) wave_->ReleaseSource();
    wave_ = nullptr;
    srcFormat_ = nullptr;
    srcBuffer_.reset();
    outBuffer_.reset();
    srcChunk_ = outChunk_ = 0;
    ring_ = nullptr;
    inRing_ = nullptr;
    passThrough_ = ima_ = draining_ = false;
    samplesPerBlock_ = 0;
    imaFrames_ = 0;
    DropKeptLoop();
    replaying_ = false;
    loopBytes_.clear();
    loopBytes_.shrink_to_fit();
    return 0;
}

void KestPcmDecorder::DropKeptLoop() {
    keptLoop_ = KeptLoop::kNone;
    // A replay under way still owns the bytes; the next wrap decodes again.
    if (!replaying_) {
        loopBytes_.clear();
        loopBytes_.shrink_to_fit();
    }
}

HRESULT KestPcmDecorder::SetLoopFromLabel(bool loop) {
    const int32_t at = wave_ ? wave_->FindLabel("loop") : -1;
    return SetLoop(loop, at < 0 ? 0 : static_cast<uint32_t>(at));
}

HRESULT KestPcmDecorder::SetLoop(bool loop, uint32_t startSample) {
    if (loop != loop_ || startSample != loopStart_) DropKeptLoop();
    loop_ = loop;
    loopStart_ = startSample;
    return 0;
}

void KestPcmDecorder::SeekPcm(uint32_t sampleFrame) {
    const uint32_t align = srcFormat_->nBlockAlign;
    if (align == 0) return;
    uint64_t offset = uint64_t{srcFormat_->wBitsPerSample} * srcFormat_->nChannels * sampleFrame / 8;
    offset -= offset % align;
    wave_->Seek(static_cast<uint32_t>(std::min<uint64_t>(offset, 0xFFFFFFFFu)));
}

void KestPcmDecorder::RestartConversion(uint32_t sampleFrame, bool clearRing) {
    // A loop wrap finds the ring empty already; only a seek throws away (and zeroes) its data.
    if (clearRing) ring_->Clear();
    kp::acmStreamReset(acm_, 0);
    draining_ = false;
    if (ima_) {
        const uint64_t offset = uint64_t{srcFormat_->nBlockAlign} * (sampleFrame / samplesPerBlock_);
        wave_->Seek(static_cast<uint32_t>(std::min<uint64_t>(offset, 0xFFFFFFFFu)));
    } else {
        // A compressed stream other than IMA ADPCM can only start from its beginning.
        wave_->Seek(0);
    }
}

HRESULT KestPcmDecorder::Seek(uint32_t sampleFrame) {
    if (!wave_ || !srcFormat_) return 0;
    if (passThrough_) {
        SeekPcm(sampleFrame);
    } else {
        // A seek ends a replay, and a recording that would no longer start at the loop point.
        replaying_ = false;
        if (keptLoop_ == KeptLoop::kRecording || keptLoop_ == KeptLoop::kNone) DropKeptLoop();
        RestartConversion(sampleFrame, true);
    }
    return 0;
}

int32_t KestPcmDecorder::Decode(void* buffer, int32_t bytes) {
    if (!wave_ || !srcFormat_ || !buffer || bytes <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    return passThrough_ ? DecodePassThrough(out, bytes) : DecodeConverted(out, bytes);
}

int32_t KestPcmDecorder::DecodePassThrough(uint8_t* out, int32_t bytes) {
    uint32_t remaining = static_cast<uint32_t>(bytes);
    bool wrapped = false;
    while (remaining > 0) {
        const uint32_t got = wave_->Read(out, remaining);
        out += got;
        remaining -= got;
        if (got) wrapped = false;
        if (remaining == 0) break;
        // A wrap that reads nothing (empty data, loop point at the end) ends the call.
        if (!loop_ || (wrapped && got == 0)) break;
        SeekPcm(loopStart_);
        wrapped = true;
    }
    return bytes - static_cast<int32_t>(remaining);
}

bool KestPcmDecorder::ConvertStep(uint32_t bytes, bool end) {
    // The ring is empty whenever a step runs, so the codec writes straight into it; the
    // output buffer only serves a ring that cannot take a whole chunk in one piece.
    inRing_ = ring_->BeginWrite(static_cast<int32_t>(outChunk_));
    header_.pbDst = inRing_ ? inRing_ : outBuffer_.get();
    header_.cbSrcLength = bytes;
    header_.cbDstLength = outChunk_;
    header_.cbSrcLengthUsed = header_.cbDstLengthUsed = 0;
    const DWORD flags = kp::ACM_STREAMCONVERTF_BLOCKALIGN | (end ? kp::ACM_STREAMCONVERTF_END : 0);
    if (kp::acmStreamPrepareHeader(acm_, &header_, 0) != kp::MMSYSERR_NOERROR) return false;
    const bool converted = kp::acmStreamConvert(acm_, &header_, flags) == kp::MMSYSERR_NOERROR;
    const bool unprepared = kp::acmStreamUnprepareHeader(acm_, &header_, 0) == kp::MMSYSERR_NOERROR;
    return converted && unprepared && header_.cbDstLengthUsed <= outChunk_;
}

bool KestPcmDecorder::ConvertChunk(bool& end) {
    const uint32_t align = srcFormat_->nBlockAlign;
    const uint32_t start = wave_->Tell();
    uint32_t got = wave_->Read(srcBuffer_.get(), srcChunk_);
    // Zeros after the data read pad a short last block.
    std::fill(srcBuffer_.get() + got, srcBuffer_.get() + std::min<uint64_t>(uint64_t{got} + align, srcChunk_), 0);
    bool last = got < srcChunk_;
    if (ima_) last = last || uint64_t{wave_->Tell() / align} * samplesPerBlock_ >= imaFrames_;
    // The last read is converted as whole blocks (the zeroed rest pads a short block).
    if (last && align) got = static_cast<uint32_t>(std::min<uint64_t>((uint64_t{got} + align - 1) / align * align, srcChunk_));
    if (align) got -= got % align;
    if (last) {
        end = true;
        draining_ = true;
    }
    if (got == 0) return true;
    if (!ConvertStep(got, last)) return false;
    // A codec that takes nothing and gives nothing would be fed the same bytes for ever.
    if (!last && header_.cbSrcLengthUsed == 0 && header_.cbDstLengthUsed == 0) return false;
    if (header_.cbSrcLengthUsed < got) {
        const int64_t back = int64_t{wave_->Tell()} + header_.cbSrcLengthUsed - got;
        wave_->Seek(static_cast<uint32_t>(std::max<int64_t>(back, 0)));
    }
    uint32_t keep = header_.cbDstLengthUsed;
    if (ima_ && outFormat_.nBlockAlign) {
        // Output ends at exactly the sound's frame count.
        const uint64_t first = uint64_t{start / align} * samplesPerBlock_;
        const uint64_t left = imaFrames_ > first ? imaFrames_ - first : 0;
        keep = static_cast<uint32_t>(std::min<uint64_t>(keep, left * outFormat_.nBlockAlign));
    }
    Keep(keep);
    return true;
}

void KestPcmDecorder::Keep(uint32_t bytes) {
    if (keptLoop_ == KeptLoop::kRecording) {
        const uint8_t* from = inRing_ ? inRing_ : outBuffer_.get();
        if (loopBytes_.size() + bytes > kMaxKeptLoopBytes) {
            keptLoop_ = KeptLoop::kTooLong;
            loopBytes_.clear();
            loopBytes_.shrink_to_fit();
        } else {
            loopBytes_.insert(loopBytes_.end(), from, from + bytes);
        }
    }
    if (inRing_) {
        ring_->CommitWrite(static_cast<int32_t>(bytes));
    } else {
        ring_->AddData(outBuffer_.get(), static_cast<int32_t>(bytes));
    }
}

int32_t KestPcmDecorder::CodecFailed() {
    // What a failed pass recorded is not the whole loop.
    if (keptLoop_ == KeptLoop::kRecording) DropKeptLoop();
    return 0;
}

bool KestPcmDecorder::Replay(uint8_t*& out, int32_t& remaining, bool& wrapped) {
    for (;;) {
        const size_t n = std::min<size_t>(static_cast<size_t>(remaining), loopBytes_.size() - replayAt_);
        if (n) {
            std::memcpy(out, loopBytes_.data() + replayAt_, n);
            out += n;
            remaining -= static_cast<int32_t>(n);
            replayAt_ += n;
            wrapped = false;
        }
        if (remaining == 0) return true;
        // The end of the kept loop: the next wrap replays it again while it is still valid.
        if (keptLoop_ != KeptLoop::kKept || !loop_ || wrapped) return false;
        replayAt_ = 0;
        wrapped = true;
    }
}

int32_t KestPcmDecorder::DecodeConverted(uint8_t* out, int32_t bytes) {
    int32_t remaining = bytes;
    bool end = false;
    bool wrapped = false;  // a loop wrap happened and has not produced anything yet
    while (remaining > 0) {
        if (replaying_) {
            if (Replay(out, remaining, wrapped)) break;
            replaying_ = false;
            if (wrapped) break;  // the kept loop is empty
            // The codec stands where the recorded pass ended, at the end of the sound.
            if (keptLoop_ != KeptLoop::kKept) DropKeptLoop();
            end = true;
        }
        if (ring_->GetFill() == 0) {
            if (!end) {
                if (!ConvertChunk(end)) return CodecFailed();
            } else if (draining_) {
                // After its last input the codec may still hold output: drain it.
                if (!ConvertStep(0, true)) return CodecFailed();
                if (header_.cbDstLengthUsed == 0) {
                    draining_ = false;
                } else {
                    Keep(header_.cbDstLengthUsed);
                }
                continue;
            }
        }
        if (ring_->GetFill() == 0 && end && !draining_ && loop_) {
            if (wrapped) break;
            // A recording that reached this wrap holds the whole loop.
            if (keptLoop_ == KeptLoop::kRecording) keptLoop_ = KeptLoop::kKept;
            wrapped = true;
            if (keptLoop_ == KeptLoop::kKept) {
                replaying_ = true;
                replayAt_ = 0;
                continue;
            }
            RestartConversion(loopStart_, false);
            if (keptLoop_ == KeptLoop::kNone) {
                loopBytes_.clear();
                keptLoop_ = KeptLoop::kRecording;
            }
            end = false;
            continue;
        }
        const int32_t took = ring_->GetData(out, remaining);
        out += took;
        remaining -= took;
        if (took) wrapped = false;
        if (took == 0 && end && !draining_ && !loop_) break;
    }
    return bytes - remaining;
}

const kp::WAVEFORMATEX* KestPcmDecorder::GetFormat() { return &outFormat_; }

uint32_t KestPcmDecorder::GetLength() {
    if (!wave_ || !srcFormat_ || srcFormat_->nAvgBytesPerSec == 0) return 0;
    const double ms = static_cast<double>(wave_->GetDataSize()) / srcFormat_->nAvgBytesPerSec * 1000.0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

uint32_t KestPcmDecorder::GetBufferBytes(int32_t seconds) {
    if (seconds <= 0) return 0;
    const uint64_t bytes64 = uint64_t{outFormat_.nBlockAlign} * outFormat_.nSamplesPerSec * static_cast<uint32_t>(seconds);
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(bytes64, 0xFFFFFFFFu));
    if (passThrough_ || !acm_) return bytes;
    DWORD source = 0, result = 0;
    if (kp::acmStreamSize(acm_, bytes, &source, kp::ACM_STREAMSIZEF_DESTINATION) != kp::MMSYSERR_NOERROR) return 0;
    if (kp::acmStreamSize(acm_, source, &result, kp::ACM_STREAMSIZEF_SOURCE) != kp::MMSYSERR_NOERROR) return 0;
    return result;
}
