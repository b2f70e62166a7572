// KestWavStream: the chunk walk, cue labels and the IKStream over the sample data.
#include "audio/wav_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/report.h"
#include "data/le_bytes.h"
#include "platform/text.h"
#include "platform/wave_format.h"

namespace {

constexpr uint32_t kMaxFormatBytes = 65536;
constexpr uint64_t kMaxPosition = 0xFFFFFFFFu;

bool Is(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

// A chunk's id is four printable ASCII characters ("fmt ", "LIST"); other bytes where an id
// should stand mostly mean that a size before them was wrong, and the walk is lost from there.
// It goes on all the same (a sound whose format and data it still finds plays as before); one
// it does not find is refused with that cause.
bool IsChunkId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

// Adds one dropped part of the cue or label lists to the text of the single log line.
void Drop(std::string& dropped, const std::string& what) {
    if (!dropped.empty()) dropped += "; ";
    dropped += what;
}

}  // namespace

KestWavStream::KestWavStream() {}

KestWavStream::~KestWavStream() {}

void KestWavStream::ReleaseSource() {
    source_ = nullptr;
    format_.clear();
}

int32_t KestWavStream::Fail(std::string why) {
    error_ = std::move(why);
    KestTrace().Printf("KestWavStream: %s", error_.c_str());
    return 0;
}

uint64_t KestWavStream::FrameCount() const {
    const uint64_t frames = DataFrameCount();
    const bool ima = !format_.empty() && KestGetLe16(format_.data()) == kp::WAVE_FORMAT_IMA_ADPCM;
    return ima && hasFact_ ? std::min<uint64_t>(frames, factCount_) : frames;
}

uint64_t KestWavStream::DataFrameCount() const {
    if (format_.empty()) return 0;
    const uint16_t tag = KestGetLe16(format_.data());
    const uint16_t align = KestGetLe16(format_.data() + 12);
    if (align == 0) return 0;
    if (tag == kp::WAVE_FORMAT_PCM) return dataSize_ / align;
    const uint32_t channels = KestGetLe16(format_.data() + 2);
    if (tag == kp::WAVE_FORMAT_IMA_ADPCM && format_.size() >= 20 && channels >= 1 && channels <= 2) {
        uint64_t frames = uint64_t{dataSize_ / align} * KestGetLe16(format_.data() + 18);
        // A short last block holds its header sample and the whole groups of codes present.
        const uint32_t rest = dataSize_ % align;
        if (rest >= 4 * channels) frames += 1 + (channels == 1 ? (rest - 4) * 2 : (rest - 8) / 8 * 8);
        return frames;
    }
    return 0;
}

int32_t KestWavStream::Open(IKStream* source) {
    ReleaseSource();
    source_ = source;
    dataOffset_ = dataSize_ = declaredDataSize_ = factCount_ = position_ = 0;
    hasFact_ = hasData_ = playable_ = false;
    labels_.clear();
    error_.clear();
    boxCause_.clear();
    dropped_.clear();
    if (!source) return Fail("no stream");

    uint8_t head[12];
    source->Seek(0);
    if (source->Read(head, 12) != 12 || !Is(head, "RIFF") || !Is(head + 8, "WAVE")) {
        return Fail("not a RIFF WAVE file");
    }
    const uint64_t end = uint64_t{KestGetLe32(head + 4)} + 8;
    const uint64_t fileSize = source->GetSize();
    std::vector<std::pair<uint32_t, uint32_t>> cues;
    std::map<uint32_t, std::string> texts;
    std::string truncated;
    std::string layout;   // where the walk met bytes that are no chunk
    std::string dropped;  // what a damaged cue list or label list lost
    std::string factFault;  // why the last "fact" chunk was not taken

    uint64_t pos = 12;
    while (pos < end) {
        uint8_t h[8];
        if (pos + 8 > kMaxPosition) {
            truncated = "the chunk at " + std::to_string(pos) + " lies beyond 4 GiB";
            break;
        }
        source->Seek(static_cast<uint32_t>(pos));
        if (source->Read(h, 8) != 8) {
            truncated = "the file ends at " + std::to_string(fileSize) + " bytes, before the " + std::to_string(end) +
                        " its RIFF size " + std::to_string(end - 8) + " declares";
            break;
        }
        if (!IsChunkId(h) && layout.empty()) {
            layout = "the bytes at " + std::to_string(pos) +
                     " are no chunk (a chunk before them declares a wrong size)";
        }
        const uint32_t size = KestGetLe32(h + 4);
        const uint64_t contents = pos + 8;
        const uint64_t next = contents + size + (size & 1u);
        if (Is(h, "fmt ")) {
            if (size < 14 || size > kMaxFormatBytes) {
                return Fail("\"fmt \" chunk of " + std::to_string(size) + " bytes (a format takes 14 to " +
                            std::to_string(kMaxFormatBytes) + ")");
            }
            format_.assign(std::max<uint32_t>(size, 18), 0);
            if (source->Read(format_.data(), size) != size) {
                format_.clear();
                return Fail("\"fmt \" chunk cut short");
            }
        } else if (Is(h, "data")) {
            dataOffset_ = static_cast<uint32_t>(contents);
            dataSize_ = static_cast<uint32_t>(std::min<uint64_t>(size, fileSize > contents ? fileSize - contents : 0));
            declaredDataSize_ = size;
            hasData_ = true;
        } else if (Is(h, "fact")) {
            uint8_t b[4];
            if (format_.empty()) {
                factFault = "a \"fact\" chunk before the \"fmt \" chunk";
            } else if (size != 4) {
                factFault = "a \"fact\" chunk of " + std::to_string(size) + " bytes (a frame count takes 4)";
            } else if (source->Read(b, 4) != 4) {
                factFault = "a \"fact\" chunk cut short by the end of the file";
            } else {
                factCount_ = KestGetLe32(b);
                hasFact_ = true;
            }
        } else if (Is(h, "cue ")) {
            // A damaged cue list costs its points, never the sound: the points the chunk
            // really holds are read and the rest is dropped with one log line.
            uint8_t b[24];
            cues.clear();
            if (size < 4 || source->Read(b, 4) != 4) {
                Drop(dropped, "\"cue \" chunk without its point count");
            } else {
                const uint32_t count = KestGetLe32(b);
                const uint32_t room = (size - 4) / 24;
                if (count > room) {
                    Drop(dropped, "\"cue \" point count " + std::to_string(count) + " overruns its chunk (room for " +
                                      std::to_string(room) + ")");
                }
                for (uint32_t i = 0; i < std::min(count, room); ++i) {
                    if (source->Read(b, 24) != 24) {
                        Drop(dropped, "\"cue \" points cut short by the end of the file");
                        break;
                    }
                    cues.emplace_back(KestGetLe32(b), KestGetLe32(b + 4));
                }
            }
        } else if (Is(h, "LIST")) {
            uint8_t type[4];
            if (size >= 4 && source->Read(type, 4) == 4 && Is(type, "adtl")) {
                const uint64_t listEnd = std::min(contents + size, fileSize);
                uint64_t sub = contents + 4;
                while (sub + 8 <= listEnd && sub + 8 <= kMaxPosition) {
                    uint8_t sh[8];
                    source->Seek(static_cast<uint32_t>(sub));
                    if (source->Read(sh, 8) != 8) break;
                    const uint32_t subSize = KestGetLe32(sh + 4);
                    const uint64_t subEnd = sub + 8 + subSize;
                    // A sub-chunk that runs past its list (or the file) keeps what the list
                    // holds of it and ends the walk.
                    const bool overruns = subEnd > listEnd;
                    const uint32_t held = overruns ? static_cast<uint32_t>(listEnd - (sub + 8)) : subSize;
                    if (overruns) Drop(dropped, "\"" + std::string(reinterpret_cast<const char*>(sh), 4) + "\" runs past its list");
                    if (Is(sh, "labl") && held >= 4) {
                        std::string bytes(held, '\0');
                        if (source->Read(bytes.data(), held) != held) break;
                        const uint32_t id = KestGetLe32(reinterpret_cast<const uint8_t*>(bytes.data()));
                        const size_t nul = bytes.find('\0', 4);
                        texts[id] = bytes.substr(4, nul == std::string::npos ? std::string::npos : nul - 4);
                    }
                    if (overruns) break;
                    sub = subEnd + (subSize & 1u);
                }
            }
        }
        pos = next;
    }

    // A walk that lost its way and found no format or data says where, not that a "data"
    // chunk is missing.
    std::string refusal;
    if (!layout.empty() && (format_.empty() || !hasData_)) {
        refusal = layout + (format_.empty() ? ", before any \"fmt \" chunk" : ", before any \"data\" chunk");
    } else if (!truncated.empty() && (format_.empty() || !hasData_)) {
        refusal = truncated;
    }
    if (refusal.empty()) {
        if (!format_.empty() && KestGetLe16(format_.data()) == kp::WAVE_FORMAT_IMA_ADPCM && !hasFact_) {
            boxCause_ = factFault.empty() ? "no \"fact\" chunk" : factFault;
            KestWarning().Print(kp::Lit("異常なIMA ADPCMです"));
        }
        FinishLabels(cues, texts, dropped);
    }
    dropped_ = dropped;
    if (!dropped.empty()) KestSystemLog().Print("KestWavStream: " + dropped + "; the sound plays without them");
    if (!refusal.empty()) return Fail(refusal);
    Seek(0);
    playable_ = true;
    if (!truncated.empty()) {
        // Open reports the cut; the decoder still plays the data that is there.
        Fail(truncated);
        return 0;
    }
    return 1;
}

void KestWavStream::FinishLabels(const std::vector<std::pair<uint32_t, uint32_t>>& cues,
                                 const std::map<uint32_t, std::string>& texts, std::string& dropped) {
    for (const auto& [id, position] : cues) {
        auto it = texts.find(id);
        if (it == texts.end() || it->second.empty()) continue;
        // A label's position is a signed 32-bit number: one past it names no sample of any sound.
        if (position > uint32_t{INT32_MAX}) {
            Drop(dropped, "the label \"" + it->second + "\" at " + std::to_string(position) +
                              " lies past any sound (a position is below 2^31)");
            continue;
        }
        labels_[it->second] = static_cast<int32_t>(position);
    }
    // A loop point at or past the end of the sound would wrap to nothing.
    auto loop = labels_.find("loop");
    const uint64_t frames = FrameCount();
    if (loop != labels_.end() && frames && static_cast<uint32_t>(loop->second) >= frames) {
        Drop(dropped, "the \"loop\" label at " + std::to_string(loop->second) + " lies past the sound's " +
                          std::to_string(frames) + " frames");
        labels_.erase(loop);
    }
}

int32_t KestWavStream::FindLabel(const char* name) const {
    auto it = labels_.find(name ? name : "");
    return it == labels_.end() ? -1 : it->second;
}

uint32_t KestWavStream::Read(void* dst, uint32_t n) {
    if (!source_) return 0;
    n = std::min(n, dataSize_ - position_);
    if (n == 0) return 0;
    const uint32_t got = source_->Read(dst, n);
    position_ += got;
    return got;
}

uint32_t KestWavStream::Write(const void*, uint32_t) { return 0; }

uint32_t KestWavStream::Seek(uint32_t position) {
    position_ = std::min(position, dataSize_);
    return source_ ? source_->Seek(dataOffset_ + position_) : 0;
}

uint32_t KestWavStream::GetSize() { return dataSize_; }

uint32_t KestWavStream::Tell() { return position_; }
