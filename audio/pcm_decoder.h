// IKPcmDecoder: turns a WAVE file into PCM sample data for the sound buffers. Created by
// class identifier (CLSID_KestPcmDecorder) whenever an in-memory or streamed sound is loaded
// without a decoder of the caller's. Operations in slot order after IUnknown's.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"
#include "platform/wave_format.h"

class IKStream;

class IKPcmDecoder : public IUnknown {
public:
    // Parses the stream as WAVE: 0 for PCM (passed through), 1 when a codec converts it,
    // E_FAIL when it cannot be decoded.
    virtual HRESULT Open(IKStream* stream) = 0;
    // Opens the named resource through the stream manager, then Open; E_FAIL when the name
    // cannot be opened.
    virtual HRESULT OpenFile(const char* name) = 0;
    // Releases the file, the codec and the buffers. Returns 0.
    virtual HRESULT Close() = 0;
    // Loops from the file's "loop" label (sample 0 without one). Returns 0.
    virtual HRESULT SetLoopFromLabel(bool loop) = 0;
    virtual HRESULT SetLoop(bool loop, uint32_t startSample) = 0;
    // Moves to a sample frame (a compressed stream other than IMA ADPCM restarts at 0).
    virtual HRESULT Seek(uint32_t sampleFrame) = 0;
    // Fills the buffer; the bytes produced (fewer only at the end of a sound that does not
    // loop; 0 when a conversion step fails).
    virtual int32_t Decode(void* buffer, int32_t bytes) = 0;
    // The PCM format of the decoded data.
    virtual const kp::WAVEFORMATEX* GetFormat() = 0;
    // The length of the sound in milliseconds (0 when nothing is open).
    virtual uint32_t GetLength() = 0;
    // Output bytes for that many seconds of sound.
    virtual uint32_t GetBufferBytes(int32_t seconds) = 0;
};
