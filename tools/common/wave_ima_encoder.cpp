// The standard IMA ADPCM encoder: each code is chosen against the decoder's own predictor
// (kp::ImaAdpcmNextSample), so encoder and decoder never drift apart.
#include <algorithm>

#include "platform/acm.h"
#include "tools/common/wave_writer.h"

namespace kestwave {

namespace {

// Turns interleaved 16-bit samples into fixed-size IMA ADPCM blocks. ImaEncode cuts the frames
// into blocks, writes a four-byte header per channel, then has Encode make one 4-bit code for each
// later sample. A Channel holds the decoder's predictor and step index, which every code moves on,
// so samples must be encoded in playing order and each channel needs its own state.
struct Channel {
    int32_t predictor = 0;
    int32_t index = 0;
    uint8_t Encode(int32_t sample) {
        int32_t diff = sample - predictor;
        uint8_t code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        int32_t step = kp::ImaAdpcmStep(index);
        // Bits 4, 2 and 1 stand for the whole, half and quarter step, and 8 for the sign. With a
        // step of 16, a difference of 21 sets 4 (5 left), skips 2 (5 < 8) and sets 1 (5 >= 4),
        // giving code 5.
        if (diff >= step) {
            code |= 4;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step) {
            code |= 2;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step) code |= 1;
        kp::ImaAdpcmNextSample(predictor, index, code);
        return code;
    }
};

}  // namespace

Bytes ImaEncode(const std::vector<int16_t>& samples, uint16_t channels, uint16_t samplesPerBlock) {
    const size_t frames = samples.size() / channels;
    // Rounds up, so 1000 frames at 505 per block make 2 blocks. No frames make no blocks, and then
    // the "frames - 1" below is never evaluated.
    const size_t blocks = (frames + samplesPerBlock - 1) / samplesPerBlock;
    const uint16_t align = ImaBlockAlign(channels, samplesPerBlock);
    Bytes out(blocks * align, 0);
    Channel ch[2];
    auto at = [&](size_t frame, uint16_t c) -> int32_t {
        return samples[std::min(frame, frames - 1) * channels + c];
    };
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t* block = out.data() + b * align;
        const size_t first = b * samplesPerBlock;
        for (uint16_t c = 0; c < channels; ++c) {
            // The first sample goes into the header exactly, which drops the error built up so
            // far, while the step index carries over from the previous block.
            ch[c].predictor = at(first, c);
            block[4 * c] = static_cast<uint8_t>(ch[c].predictor);
            block[4 * c + 1] = static_cast<uint8_t>(ch[c].predictor >> 8);
            block[4 * c + 2] = static_cast<uint8_t>(ch[c].index);
            block[4 * c + 3] = 0;
        }
        uint8_t* data = block + 4 * channels;
        if (channels == 1) {
            for (uint32_t i = 1; i < samplesPerBlock; i += 2) {
                const uint8_t lo = ch[0].Encode(at(first + i, 0));
                const uint8_t hi = i + 1 < samplesPerBlock ? ch[0].Encode(at(first + i + 1, 0)) : 0;
                *data++ = static_cast<uint8_t>(lo | (hi << 4));
            }
        } else {
            // At 505 samples per block there are 63 groups of 4 left and 4 right bytes, 504 after
            // the 8 header bytes.
            for (uint32_t i = 1; i < samplesPerBlock; i += 8) {
                for (uint16_t c = 0; c < 2; ++c) {
                    for (uint32_t k = 0; k < 8; k += 2) {
                        const uint8_t lo = ch[c].Encode(at(first + i + k, c));
                        const uint8_t hi = ch[c].Encode(at(first + i + k + 1, c));
                        *data++ = static_cast<uint8_t>(lo | (hi << 4));
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace kestwave
