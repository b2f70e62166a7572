// The wave format record shared by the sound buffers and the codec family: the 18-byte
// WAVEFORMATEX as it lies in a WAVE file's "fmt " chunk (packed, little-endian fields), so
// the audio code can copy a format block straight into it.
#pragma once
#include <cstdint>
#include "platform/types.h"

namespace kp {

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IMA_ADPCM = 0x11;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;  // bytes of extra format data that follow
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

// True for the format tags of Ogg Vorbis carried in a WAVE file (the whole Ogg stream in
// "data"): 0x674F, 0x6750, 0x6751, 0x676F, 0x6770, 0x6771.
inline bool IsVorbisFormatTag(WORD tag) {
    return (tag >= 0x674F && tag <= 0x6751) || (tag >= 0x676F && tag <= 0x6771);
}

// One sample of PCM data as a signed 16-bit value: 8-bit data is unsigned ((byte - 128) ×
// 256), wider samples keep their two most significant bytes.
inline int16_t SampleAs16(const uint8_t* p, uint32_t bytesPerSample) {
    switch (bytesPerSample) {
    case 1: return static_cast<int16_t>((int32_t{p[0]} - 128) * 256);
    case 2: return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    default: return static_cast<int16_t>(static_cast<uint16_t>(p[bytesPerSample - 2] | (p[bytesPerSample - 1] << 8)));
    }
}

}  // namespace kp
