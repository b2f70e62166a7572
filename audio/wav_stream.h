// KestWavStream: a RIFF WAVE file parsed once at Open (format block, position and size of
// the sample data, "fact" count, cue labels from "cue " and "LIST"/"adtl"/"labl"), then an
// IKStream over the sample data alone. The label "loop" marks where a looping sound starts
// again. Only the PCM decoder creates it.
//
// The file is outside input: positions are computed in 64 bits, the data size is clamped to
// the source, a "fmt " over 64 KiB is refused, cue counts and "labl" sub-chunks are bounded
// by their chunks, a label position is a signed 32-bit number and a "loop" label lies inside
// the sound. A refusal says why (LastError, and the debugger trace); what a damaged label list
// loses is one line in the system log (Dropped).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/object.h"
#include "data/stream.h"
#include "platform/types.h"

class KestWavStream : public KestUnknown<IKStream> {
public:
    KestWavStream();

    // Parses the file: 1 on success, 0 on failure. Takes a reference to the source. What was
    // read before a failure stays (format block, data position and size, fact count); a
    // truncated file whose "fmt " and "data" were both found also gets its labels and stands
    // at sample 0, so it can still be played.
    virtual int32_t Open(IKStream* source);

    // IKStream over the sample data.
    uint32_t Read(void* dst, uint32_t n) override;
    uint32_t Write(const void* src, uint32_t n) override;  // nothing; 0
    uint32_t Seek(uint32_t position) override;             // clamped to the data size
    uint32_t GetSize() override;
    uint32_t Tell() override;
    ~KestWavStream() override;

    // The sample position of a label (exact byte comparison), or -1.
    int32_t FindLabel(const char* name) const;

    // The "fmt " chunk, zero-padded to at least 18 bytes; null until one was read.
    const uint8_t* GetFormatBlock() const { return format_.empty() ? nullptr : format_.data(); }
    uint32_t GetFormatSize() const { return static_cast<uint32_t>(format_.size()); }
    uint32_t GetFactCount() const { return factCount_; }
    bool HasFact() const { return hasFact_; }
    bool HasData() const { return hasData_; }
    uint32_t GetDataOffset() const { return dataOffset_; }
    uint32_t GetDataSize() const { return dataSize_; }
    // The size the "data" chunk's header declares; above GetDataSize when the file is cut.
    uint32_t GetDeclaredDataSize() const { return declaredDataSize_; }
    const std::map<std::string, int32_t>& GetLabels() const { return labels_; }
    // Open succeeded, or the file was cut short after its "fmt " and "data" chunks: the data
    // that is there can be played.
    bool IsPlayable() const { return playable_; }
    // Why the last Open failed (empty after a success).
    const std::string& LastError() const { return error_; }
    // Why the last Open showed the engine's error box, in words: an IMA ADPCM file without a
    // usable "fact" chunk ("no "fact" chunk", "a "fact" chunk of 8 bytes (a frame count takes
    // 4)"), which then plays all its blocks. Empty when it showed none.
    const std::string& BoxCause() const { return boxCause_; }
    // What the last Open dropped of the labels and why, as its log line says it ("; " between
    // the parts; label texts as the file has them); empty when it dropped nothing.
    const std::string& Dropped() const { return dropped_; }
    // Releases the source and the format block (the decoder's Close).
    void ReleaseSource();
    // Sample frames in the data as far as the format tells (PCM: whole frames; IMA ADPCM: the
    // fact count when usable and no more than the data holds, else what the blocks hold); 0
    // when unknown.
    uint64_t FrameCount() const;
    // The frames the data holds whatever the "fact" count says (IMA ADPCM: the whole blocks, and
    // of a short last block its header sample and the whole groups of codes present).
    uint64_t DataFrameCount() const;

private:
    int32_t Fail(std::string why);
    // Builds the label map from the cue points and their texts; what it leaves out goes to
    // `dropped`.
    void FinishLabels(const std::vector<std::pair<uint32_t, uint32_t>>& cues,
                      const std::map<uint32_t, std::string>& texts, std::string& dropped);

    ref_ptr<IKStream> source_;
    std::vector<uint8_t> format_;
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t declaredDataSize_ = 0;
    uint32_t factCount_ = 0;
    bool hasFact_ = false;
    bool hasData_ = false;
    bool playable_ = false;
    uint32_t position_ = 0;
    std::map<std::string, int32_t> labels_;
    std::string error_;
    std::string boxCause_;
    std::string dropped_;
};
