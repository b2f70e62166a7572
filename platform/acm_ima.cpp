// The system codec's IMA ADPCM converter: the standard algorithm (4-bit codes, 89-step
// table), 4-byte block header per channel (first sample, step index), codes low nibble
// first, stereo data in groups of 4 bytes (8 samples) per channel.
#include <algorithm>
#include <cstring>
#include "platform/acm_internal.h"

namespace kp {

namespace {

// Decodes IMA ADPCM blocks to 16-bit PCM and wraps the decoder as a stream converter.
// MakeImaConverter turns down formats whose block layout does not add up, which keeps the
// converter's divisors above zero and the decoder within each block. Each code moves a channel's
// predictor by a share of the current step, then picks the step for the next code. Block headers
// restart both values, so nothing carries over between blocks or calls.
constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Bit 3 of a code is only the sign, so both halves are the same: small magnitudes lower the index
// by 1, large ones raise it by up to 8.
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
    int32_t predictor;
    int32_t index;
    int16_t Next(uint8_t code) { return ImaAdpcmNextSample(predictor, index, code); }
};

}  // namespace

int16_t ImaAdpcmNextSample(int32_t& predictor, int32_t& index, uint8_t code) {
    const int32_t step = kStepTable[std::clamp(index, 0, 88)];
    // With index 0 the step is 7, so code 5 gives 0 + 1 + 7 = 8; the predictor rises by 8 and the
    // index moves to 4, making the next step 11.
    int32_t diff = step >> 3;
    if (code & 1) diff += step >> 2;
    if (code & 2) diff += step >> 1;
    if (code & 4) diff += step;
    predictor += (code & 8) ? -diff : diff;
    predictor = std::clamp(predictor, -32768, 32767);
    index = std::clamp(index + kIndexTable[code & 15], 0, 88);
    return static_cast<int16_t>(predictor);
}

int32_t ImaAdpcmStep(int32_t index) { return kStepTable[std::clamp(index, 0, 88)]; }

void DecodeImaAdpcmBlocks(const uint8_t* src, uint32_t blocks, uint32_t blockAlign, uint32_t channels,
                          uint32_t samplesPerBlock, int16_t* out) {
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint8_t* block = src + size_t{b} * blockAlign;
        // Room for two channels, so direct callers must pass 1 or 2.
        ImaChannel ch[2];
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* h = block + 4 * c;
            // The cast to int16_t restores the sign: bytes FF FF give -1, not 65535.
            ch[c].predictor = static_cast<int16_t>(static_cast<uint16_t>(h[0] | (h[1] << 8)));
            // A damaged header's step index is clamped to the table.
            ch[c].index = std::min<int32_t>(h[2], 88);
            out[c] = static_cast<int16_t>(ch[c].predictor);
        }
        const uint8_t* data = block + 4 * channels;
        if (channels == 1) {
            for (uint32_t i = 1; i < samplesPerBlock; i += 2) {
                const uint8_t byte = *data++;
                out[i] = ch[0].Next(byte & 0xF);
                // With an even sample count the last high nibble is left unused rather than
                // written past the block's output.
                if (i + 1 < samplesPerBlock) out[i + 1] = ch[0].Next(byte >> 4);
            }
        } else {
            // Each group: 4 bytes of the left channel, then 4 of the right: 8 samples each.
            for (uint32_t i = 1; i < samplesPerBlock; i += 8) {
                for (uint32_t c = 0; c < 2; ++c) {
                    for (uint32_t k = 0; k < 8; ++k) {
                        const uint8_t byte = data[k / 2];
                        const int16_t s = ch[c].Next((k & 1) ? byte >> 4 : byte & 0xF);
                        // Interleaves the channels: i = 9, k = 2, c = 1 lands in out[23].
                        out[(i + k) * 2 + c] = s;
                    }
                    data += 4;
                }
            }
        }
        out += size_t{samplesPerBlock} * channels;
    }
}

namespace detail {

WAVEFORMATEX Pcm16For(const WAVEFORMATEX& src) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = src.nChannels;
    f.nSamplesPerSec = src.nSamplesPerSec;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(2 * src.nChannels);
    f.nAvgBytesPerSec = src.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

uint32_t ImaSamplesPerBlock(const WAVEFORMATEX* src) {
    if (!src || src->wFormatTag != WAVE_FORMAT_IMA_ADPCM || src->cbSize < 2) return 0;
    if (src->nChannels < 1 || src->nChannels > 2 || src->wBitsPerSample != 4 || src->nSamplesPerSec == 0) return 0;
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(src) + sizeof(WAVEFORMATEX);
    const uint32_t spb = extra[0] | (extra[1] << 8);
    // One sample sits in the header and the rest come in groups of 8, so 505 passes and 504 does
    // not.
    if (spb == 0 || (spb - 1) % 8 != 0) return 0;
    // For 505 samples the block must be 4 + 252 = 256 bytes in mono and 8 + 504 = 512 in stereo.
    if (src->nBlockAlign != 4 * src->nChannels + (spb - 1) * src->nChannels / 2) return 0;
    return spb;
}

namespace {

class ImaConverter final : public AcmConverter {
public:
    ImaConverter(const WAVEFORMATEX& src, uint32_t spb)
        : blockAlign_(src.nBlockAlign), channels_(src.nChannels), spb_(spb), outBlock_(spb * src.nChannels * 2) {}

    // Counts whole blocks, rounding down. In mono with 505 samples a block of 256 bytes gives
    // 1010, so 100000 output bytes need 99 blocks, or 25344 source bytes.
    MMRESULT Size(DWORD input, DWORD* output, bool destination) override {
        *output = destination ? input / outBlock_ * blockAlign_ : input / blockAlign_ * outBlock_;
        return MMSYSERR_NOERROR;
    }

    MMRESULT Convert(ACMSTREAMHEADER& h, bool) override {
        // The scarcer buffer sets the block count. A partial block is left unread and not counted
        // as used, even at the end of the input, so the caller must hand it in again with the
        // rest.
        const uint32_t blocks = std::min(h.cbSrcLength / blockAlign_, h.cbDstLength / outBlock_);
        DecodeImaAdpcmBlocks(h.pbSrc, blocks, blockAlign_, channels_, spb_, reinterpret_cast<int16_t*>(h.pbDst));
        h.cbSrcLengthUsed = blocks * blockAlign_;
        h.cbDstLengthUsed = blocks * outBlock_;
        return MMSYSERR_NOERROR;
    }

    void Reset() override {}

private:
    uint32_t blockAlign_, channels_, spb_, outBlock_;
};

}  // namespace

std::unique_ptr<AcmConverter> MakeImaConverter(const WAVEFORMATEX* src) {
    const uint32_t spb = ImaSamplesPerBlock(src);
    if (!spb) return nullptr;
    return std::make_unique<ImaConverter>(*src, spb);
}

}  // namespace detail
}  // namespace kp
