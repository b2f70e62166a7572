// The local driver's Ogg Vorbis converter over libvorbisfile. The WAVE "data" chunk holds
// one complete Ogg stream; its bytes arrive a source chunk at a time and wait in a queue
// that libvorbisfile reads through its callbacks. Decoding runs only while the queue holds a
// largest Ogg page or the input has ended, so the library never finds the queue empty before
// the real end (it would take that for the end of the stream).
//
// libvorbis and libogg do not check all of their own allocations (the residue setup of the
// first decode writes through a null block; the sync buffer comes back null and is read into):
// memory that runs out inside them is a crash, not a failure. So the converter does not start
// them without what they need: before the headers are read and before the first decode it
// takes and gives back a block larger than what that step allocates, and refuses with
// std::bad_alloc (the program's out-of-memory end) when the block cannot be had. A sync buffer
// that still comes back null is caught in the read callback and ends the same way once the
// library has returned.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include "platform/acm_internal.h"

namespace kp::detail {

namespace {

constexpr size_t kLargestOggPage = 65307;
constexpr DWORD kMinSourceChunk = 4096;
constexpr DWORD kMaxSourceChunk = 1u << 20;
// Output estimates stop here: a format block claiming a tiny average rate must not make the
// caller allocate gigabytes (real streams stay far below: 4 KiB of the thinnest Vorbis gives
// well under 1 MiB of PCM).
constexpr uint64_t kMaxOutputEstimate = 4u << 20;
// What reading the headers may allocate: the sync buffer (up to a largest page and its
// growth), the comments and the packed codebooks of an ordinary stream, with room to spare.
constexpr size_t kHeaderReserve = size_t{1} << 20;
// What the first decode's setup allocates beyond the per-channel buffers: the unpacked
// codebooks and the lookups of the floors, residues and transforms, with room to spare.
constexpr size_t kSetupReserve = size_t{2} << 20;

// Whether `bytes` can be had now: taken from the C allocator the libraries use, and given back.
bool CanHave(size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) return false;
    std::free(block);
    return true;
}

class VorbisConverter final : public AcmConverter {
public:
    explicit VorbisConverter(const WAVEFORMATEX& src) : src_(src), out_(Pcm16For(src)) {}
    ~VorbisConverter() override { Reset(); }

    MMRESULT Size(DWORD input, DWORD* output, bool destination) override {
        const uint64_t srcRate = src_.nAvgBytesPerSec, pcmRate = out_.nAvgBytesPerSec;
        if (srcRate == 0 || pcmRate == 0) return ACMERR_NOTPOSSIBLE;
        if (destination) {
            const uint64_t bytes = uint64_t{input} * srcRate / pcmRate;
            *output = static_cast<DWORD>(std::clamp<uint64_t>(bytes, kMinSourceChunk, kMaxSourceChunk));
        } else {
            uint64_t bytes = std::min(uint64_t{input} * pcmRate / srcRate, kMaxOutputEstimate);
            bytes -= bytes % out_.nBlockAlign;
            *output = static_cast<DWORD>(bytes);
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT Convert(ACMSTREAMHEADER& h, bool end) override {
        h.cbSrcLengthUsed = 0;
        h.cbDstLengthUsed = 0;
        if (failed_) return MMSYSERR_ERROR;
        queue_.insert(queue_.end(), h.pbSrc, h.pbSrc + h.cbSrcLength);
        h.cbSrcLengthUsed = h.cbSrcLength;
        if (end) ended_ = true;
        const size_t want = h.cbDstLength - h.cbDstLength % out_.nBlockAlign;
        // libvorbisfile converts straight into the destination and keeps what does not fit
        // for the next call, so no sample passes through a buffer of ours.
        size_t given = 0;
        while (given < want && !eof_ && (Queued() >= kLargestOggPage || ended_)) {
            const long got = DecodeSome(h.pbDst + given, want - given);
            if (got < 0) {
                failed_ = true;
                return MMSYSERR_ERROR;
            }
            given += static_cast<size_t>(got);
        }
        h.cbDstLengthUsed = static_cast<DWORD>(given);
        return MMSYSERR_NOERROR;
    }

    void Reset() override {
        if (opened_) ov_clear(&file_);
        opened_ = false;
        decoding_ = false;
        starved_ = false;
        eof_ = false;
        ended_ = false;
        failed_ = false;
        queue_.clear();
        head_ = 0;
    }

private:
    size_t Queued() const { return queue_.size() - head_; }

    static size_t ReadQueue(void* dst, size_t size, size_t count, void* self) {
        auto* c = static_cast<VorbisConverter*>(self);
        // libvorbisfile hands over the sync buffer unchecked: a null one is memory that ran out.
        if (dst == nullptr) {
            c->starved_ = true;
            return 0;
        }
        const size_t n = std::min(size * count, c->Queued());
        // An empty queue has no buffer at all: copying from its null data is undefined even
        // for zero bytes.
        if (n == 0) return 0;
        std::memcpy(dst, c->queue_.data() + c->head_, n);
        c->head_ += n;
        if (c->head_ > (1u << 20) && c->head_ * 2 > c->queue_.size()) {
            c->queue_.erase(c->queue_.begin(), c->queue_.begin() + static_cast<std::ptrdiff_t>(c->head_));
            c->head_ = 0;
        }
        return size ? n / size : 0;
    }

    bool FormatMatches() {
        const vorbis_info* vi = ov_info(&file_, -1);
        return vi && vi->channels == src_.nChannels && vi->rate == static_cast<long>(src_.nSamplesPerSec);
    }

    // One step of libvorbisfile into dst (room for `room` bytes, whole frames): the bytes
    // written, or -1 when the data is not Vorbis or disagrees with "fmt ".
    long DecodeSome(uint8_t* dst, size_t room) {
        if (!opened_) {
            if (!CanHave(kHeaderReserve)) throw std::bad_alloc();
            ov_callbacks cb{&VorbisConverter::ReadQueue, nullptr, nullptr, nullptr};
            const int opened = ov_open_callbacks(this, &file_, nullptr, 0, cb);
            if (starved_) {
                if (opened == 0) ov_clear(&file_);
                throw std::bad_alloc();
            }
            if (opened != 0) return -1;
            opened_ = true;
            if (!FormatMatches()) return -1;
        }
        if (!decoding_) {
            const vorbis_info* vi = ov_info(&file_, -1);
            const size_t channels = vi != nullptr && vi->channels > 0 ? static_cast<size_t>(vi->channels) : 1;
            // The decoder keeps a few blocks of floats per channel besides the setup; a block
            // is at most 8192 samples.
            const size_t perChannel = size_t{8192} * sizeof(float) * 4;
            if (!CanHave(kSetupReserve + channels * perChannel)) throw std::bad_alloc();
            decoding_ = true;
        }
        int link = 0;
        const int length = static_cast<int>(std::min<size_t>(room, size_t{1} << 30));
        const long got = ov_read(&file_, reinterpret_cast<char*>(dst), length, 0, 2, 1, &link);
        if (starved_) throw std::bad_alloc();
        if (got == OV_HOLE) return 0;
        if (got < 0) return -1;
        if (got == 0) {
            eof_ = true;
            return 0;
        }
        if (!FormatMatches()) return -1;
        return got;
    }

    WAVEFORMATEX src_, out_;
    OggVorbis_File file_{};
    bool opened_ = false, eof_ = false, ended_ = false, failed_ = false;
    bool decoding_ = false;  // the first decode's setup was granted its reserve
    bool starved_ = false;   // the library's sync buffer could not be had
    std::vector<uint8_t> queue_;
    size_t head_ = 0;
};

}  // namespace

std::unique_ptr<AcmConverter> MakeVorbisConverter(const WAVEFORMATEX* src) {
    if (!src || !IsVorbisFormatTag(src->wFormatTag) || src->nChannels < 1 || src->nChannels > 255 ||
        src->nSamplesPerSec == 0) {
        return nullptr;
    }
    return std::make_unique<VorbisConverter>(*src);
}

}  // namespace kp::detail
