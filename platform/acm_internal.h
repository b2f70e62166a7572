// Internal pieces of the codec family: one converter per open conversion stream.
// Included only by platform/ sources.
#pragma once
#include <memory>
#include "platform/acm.h"

namespace kp::detail {

class AcmConverter {
public:
    virtual ~AcmConverter() = default;
    virtual MMRESULT Size(DWORD input, DWORD* output, bool destination) = 0;
    // Converts from header->pbSrc / cbSrcLength into pbDst / cbDstLength and sets the two
    // used counts. `end`: no input follows this call's.
    virtual MMRESULT Convert(ACMSTREAMHEADER& header, bool end) = 0;
    virtual void Reset() = 0;
};

// The PCM format a converter gives for src: 16-bit at src's rate and channels.
WAVEFORMATEX Pcm16For(const WAVEFORMATEX& src);

// IMA ADPCM: null unless src is a well-formed IMA ADPCM format (samples per block in the two
// extra bytes, block align matching it).
std::unique_ptr<AcmConverter> MakeImaConverter(const WAVEFORMATEX* src);
// Samples per block of a well-formed IMA ADPCM format, else 0.
uint32_t ImaSamplesPerBlock(const WAVEFORMATEX* src);
// Ogg Vorbis in WAVE: null unless src carries a Vorbis tag, channels and rate.
std::unique_ptr<AcmConverter> MakeVorbisConverter(const WAVEFORMATEX* src);

}  // namespace kp::detail
