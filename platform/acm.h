// The codec family: our stand-in for the Audio Compression Manager calls the engine makes to
// turn compressed WAVE data into PCM. Two converters exist:
// - the system one (driver null): IMA ADPCM (tag 0x11), decoded by our own implementation of
//   the standard algorithm to 16-bit PCM at the source's rate and channels;
// - Ogg Vorbis (tags 0x674F, 0x6750, 0x6751, 0x676F, 0x6770, 0x6771) over libvorbisfile,
//   offered only by the built-in local driver (AcmBuiltinVorbisDriver), which a program adds
//   with acmDriverAdd and opens with acmDriverOpen. No driver is ever loaded from a file.
//
//   acmFormatSuggest(driver, src, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG);
//   acmStreamOpen(&s, driver, src, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
//   acmStreamSize(s, 100000, &srcBytes, ACM_STREAMSIZEF_DESTINATION);
//   ACMSTREAMHEADER h{sizeof h, ...}; prepare, convert (ACM_STREAMCONVERTF_BLOCKALIGN,
//   plus ACM_STREAMCONVERTF_END for the last input), unprepare; acmStreamClose.
//
// A Vorbis conversion takes every input byte handed in (they count as used), decodes only
// while it holds a largest Ogg page (65307 bytes) or the input has ended, and gives at most
// the destination length per call; after an END conversion, calls without input drain what
// is left until nothing comes out. acmStreamReset drops all of that (a seek of the source).
#pragma once
#include <cstdint>
#include "platform/types.h"
#include "platform/wave_format.h"

namespace kp {

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

struct KpAcmDriverIdObject;
struct KpAcmDriverObject;
struct KpAcmStreamObject;
using HACMDRIVERID = KpAcmDriverIdObject*;
using HACMDRIVER = KpAcmDriverObject*;
using HACMSTREAM = KpAcmStreamObject*;

// A driver procedure: which built-in codec a local driver offers.
struct AcmDriverEntry;
using ACMDRIVERPROC = const AcmDriverEntry*;
// The built-in Ogg Vorbis codec, to be added as a local driver.
ACMDRIVERPROC AcmBuiltinVorbisDriver();

constexpr DWORD ACM_DRIVERADDF_LOCAL = 0x0;
constexpr DWORD ACM_DRIVERADDF_FUNCTION = 0x3;
constexpr DWORD ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr DWORD ACM_STREAMOPENF_NONREALTIME = 0x4;
constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0x0;
constexpr DWORD ACM_STREAMSIZEF_DESTINATION = 0x1;
constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x4;
constexpr DWORD ACM_STREAMCONVERTF_START = 0x10;
constexpr DWORD ACM_STREAMCONVERTF_END = 0x20;
constexpr DWORD ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

// The conversion header (our own layout; cbStruct = sizeof(ACMSTREAMHEADER)).
struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    uint8_t* pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    uint8_t* pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
};

// Fills the PCM format (format tag set by the caller) that the driver converts src into.
MMRESULT acmFormatSuggest(HACMDRIVER driver, const WAVEFORMATEX* src, WAVEFORMATEX* dst, DWORD dstSize, DWORD flags);
// Null driver: the system codecs (IMA ADPCM); a local driver: its own codec only.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* src, const WAVEFORMATEX* dst,
                       void* filter, uintptr_t callback, uintptr_t instance, DWORD flags);
// ACM_STREAMSIZEF_DESTINATION: the source bytes that fill `input` output bytes;
// ACM_STREAMSIZEF_SOURCE: the output bytes that `input` source bytes give.
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags);
// Forgets everything the conversion holds (queued input, decoded output not yet given).
MMRESULT acmStreamReset(HACMSTREAM stream, DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);

MMRESULT acmDriverAdd(HACMDRIVERID* id, HMODULE module, ACMDRIVERPROC proc, DWORD priority, DWORD flags);
MMRESULT acmDriverOpen(HACMDRIVER* driver, HACMDRIVERID id, DWORD flags);
MMRESULT acmDriverClose(HACMDRIVER driver, DWORD flags);
MMRESULT acmDriverRemove(HACMDRIVERID id, DWORD flags);

// Fault switches for tests. The masks say which drivers fail a call: kAcmLocal, kAcmSystem.
constexpr uint32_t kAcmLocal = 1;
constexpr uint32_t kAcmSystem = 2;
struct AcmFaults {
    bool noLocalDriver = false;  // acmDriverAdd fails
    uint32_t suggest = 0;        // acmFormatSuggest fails (mask)
    uint32_t open = 0;           // acmStreamOpen fails (mask)
    uint32_t size = 0;           // acmStreamSize fails (mask)
    uint32_t convertFailsAt = 0; // the n-th acmStreamConvert from now fails (0: none)
};
void SetAcmFaults(const AcmFaults& faults);

// The work all conversions have done since the process started: the source bytes they took
// and the output bytes they gave (whole blocks, kept by the caller or not). Tests and fuzz
// targets compare it with what a sound plays.
struct AcmWork {
    uint64_t sourceBytes = 0;
    uint64_t outputBytes = 0;
};
AcmWork AcmWorkDone();

// One IMA ADPCM code applied to a channel's predictor and step index (both kept in range);
// the new sample. The encoder of the tools uses it to stay in step with the decoder.
int16_t ImaAdpcmNextSample(int32_t& predictor, int32_t& index, uint8_t code);
// The quantiser step of a step index (0 to 88).
int32_t ImaAdpcmStep(int32_t index);

// The IMA ADPCM decoder behind the system converter, for tests and tools: decodes `blocks`
// whole blocks of `src` into 16-bit samples (spb × channels per block).
void DecodeImaAdpcmBlocks(const uint8_t* src, uint32_t blocks, uint32_t blockAlign, uint32_t channels,
                          uint32_t samplesPerBlock, int16_t* out);

}  // namespace kp
