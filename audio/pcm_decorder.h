// KestPcmDecorder (the class name is spelled so throughout the engine): the WAVE decoder
// behind IKPcmDecoder. PCM passes through; IMA ADPCM (system codec) and Ogg Vorbis (the local
// driver, KestLocalACMHolder) are converted a source chunk at a time through a ring buffer.
// Loops wrap at the "loop" label or a given sample.
//
// Where the file and the codec disagree, it stays safe: an IMA ADPCM sound ends at exactly
// its "fact" count (or the end of its data), the last input is marked for the codec and
// drained, every seek of the source restarts the codec, and no call decodes forever.
//
// Decoding costs what is played: a converted loop whose output fits kMaxKeptLoopBytes is
// decoded once and its bytes are given again at every later wrap. Without that, a loop
// shorter than one codec block (or a tiny Vorbis stream) would decode a whole block, or set
// the stream up again, at every wrap to keep a frame or two. A format the mixer cannot play
// (channels, rate) is refused at Open with one line in the system log.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/pcm_decoder.h"
#include "audio/ring_buffer.h"
#include "audio/wav_stream.h"
#include "platform/acm.h"

class KestPcmDecorder : public KestUnknown<IKPcmDecoder> {
public:
    KestPcmDecorder();

    HRESULT Open(IKStream* stream) override;
    HRESULT OpenFile(const char* name) override;
    HRESULT Close() override;
    HRESULT SetLoopFromLabel(bool loop) override;
    HRESULT SetLoop(bool loop, uint32_t startSample) override;
    HRESULT Seek(uint32_t sampleFrame) override;
    int32_t Decode(void* buffer, int32_t bytes) override;
    const kp::WAVEFORMATEX* GetFormat() override;
    uint32_t GetLength() override;
    uint32_t GetBufferBytes(int32_t seconds) override;
    ~KestPcmDecorder() override;

    // The parsed file while open (tools read its format block and labels).
    KestWavStream* GetWavStream() const { return wave_.get(); }
    // Why the last Open failed.
    const std::string& LastError() const { return error_; }
    // Bytes of source data converted at a time, and the output bytes they give (0 for PCM).
    uint32_t GetSourceChunk() const { return srcChunk_; }
    uint32_t GetOutputChunk() const { return outChunk_; }

private:
    HRESULT Fail(std::string why);
    int32_t DecodePassThrough(uint8_t* out, int32_t bytes);
    int32_t DecodeConverted(uint8_t* out, int32_t bytes);
    // Reads and converts one source chunk into the ring; false when a codec step fails.
    bool ConvertChunk(bool& end);
    // One conversion of `bytes` source bytes; false when a codec step fails.
    bool ConvertStep(uint32_t bytes, bool end);
    // Adds the first `bytes` of the last step's output to the ring.
    void Keep(uint32_t bytes);
    void SeekPcm(uint32_t sampleFrame);
    // Puts the source at the block holding sampleFrame (IMA ADPCM) or at 0, and restarts the
    // codec; a seek also empties the ring.
    void RestartConversion(uint32_t sampleFrame, bool clearRing);
    // Gives kept loop bytes while a replay runs; false once the replay has reached its end.
    bool Replay(uint8_t*& out, int32_t& remaining, bool& wrapped);
    // A codec step failed: Decode gives nothing.
    int32_t CodecFailed();
    // Forgets the kept loop (a new loop point, a close); a replay under way ends at its end.
    void DropKeptLoop();

    ref_ptr<KestWavStream> wave_;
    kp::HACMSTREAM acm_ = nullptr;
    bool passThrough_ = false;
    bool loop_ = false;
    uint32_t loopStart_ = 0;
    const kp::WAVEFORMATEX* srcFormat_ = nullptr;
    kp::WAVEFORMATEX outFormat_{};
    kp::ACMSTREAMHEADER header_{};
    uint32_t srcChunk_ = 0;
    // Neither buffer is filled when made (see ring_buffer.h): the source bytes a step converts
    // are read or zeroed first, and the output is read only where the codec wrote it.
    std::unique_ptr<uint8_t[]> srcBuffer_;
    uint32_t outChunk_ = 0;
    std::unique_ptr<uint8_t[]> outBuffer_;
    uint8_t* inRing_ = nullptr;  // where the last step wrote inside the ring, else null
    ref_ptr<KestRingBuffer> ring_;
    bool ima_ = false;
    uint32_t samplesPerBlock_ = 0;
    uint64_t imaFrames_ = 0;   // frames an IMA ADPCM sound gives
    bool draining_ = false;    // the codec had its last input and may still hold output
    // The loop's output as decoded once after a wrap: kRecording from that wrap to the next,
    // then kKept; kTooLong when it outgrew kMaxKeptLoopBytes (decoded at every wrap).
    enum class KeptLoop { kNone, kRecording, kKept, kTooLong };
    KeptLoop keptLoop_ = KeptLoop::kNone;
    std::vector<uint8_t> loopBytes_;
    bool replaying_ = false;  // Decode gives loopBytes_ from replayAt_
    size_t replayAt_ = 0;
    std::string error_;
};
