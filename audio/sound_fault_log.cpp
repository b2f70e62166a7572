// The once-per-file log of sounds that did not open (see sound_fault_log.h).
#include "audio/sound_fault_log.h"

#include <cstring>
#include <vector>

#include "audio/pcm_decorder.h"
#include "audio/pcm_mem.h"
#include "core/report.h"
#include "data/stream.h"
#include "data/stream_mng.h"

namespace {

// Why a load failed: the cause, and for an undecodable file the decoder's reason.
struct SoundFault {
    const char* cause;
    std::string why;
};

// Opens `file` as the sound loaders do, keeping the stream and the decoder for a caller that
// decodes on; the cause when it does not open.
SoundFault OpenSound(const std::string& file, ref_ptr<IKStream>& stream, ref_ptr<KestPcmDecorder>& decoder) {
    stream = KestOpenStream(file.c_str());
    if (stream.get() == nullptr) return {"not found", ""};
    if (stream->GetSize() == 0) return {"empty", ""};
    uint8_t head[12];
    stream->Seek(0);
    if (stream->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return {"not a sound", ""};
    }
    decoder = new KestPcmDecorder();
    if (decoder->Open(stream.get()) < 0) return {"cannot decode", decoder->LastError()};
    return {nullptr, ""};
}

SoundFault FindSoundFault(const std::string& file) {
    ref_ptr<IKStream> stream;
    ref_ptr<KestPcmDecorder> decoder;
    return OpenSound(file, stream, decoder);  // opens and decodes: only the load itself can have failed
}

// The reason goes after the name, so that every line reads "<who>: <cause>: <file>" first.
std::string FaultLine(const char* who, const std::string& file, const SoundFault& fault) {
    return std::string(who) + ": " + fault.cause + ": " + file + (fault.why.empty() ? "" : " (" + fault.why + ")");
}

}  // namespace

std::string KestSoundFaultLine(const char* who, const std::string& file, bool failed) {
    const SoundFault fault = FindSoundFault(file);
    if (fault.cause == nullptr && !failed) return std::string();
    if (fault.cause != nullptr) return FaultLine(who, file, fault);
    // It opens and decodes: what a load can refuse beside that is a sound too large to hold.
    const ref_ptr<IKStream> stream = KestOpenStream(file.c_str());
    return FaultLine(who, file, {"cannot be loaded", KestPcmMemSizeRefusal(stream.get())});
}

void KestLogSoundFault(const char* who, const std::string& file) {
    if (!KestFirstTimeInRun("sound:" + file)) return;
    KestSystemLog().Print(KestSoundFaultLine(who, file));
}

namespace {

// Bytes decoded to tell a sound from none: a codec's first block gives more.
constexpr int32_t kProbeBytes = 16384;

// Why a sound that opened plays nothing or only a part: empty when it plays as written.
SoundFault FindSilence(const std::string& file) {
    ref_ptr<IKStream> stream;
    ref_ptr<KestPcmDecorder> decoder;
    const SoundFault open = OpenSound(file, stream, decoder);
    if (open.cause != nullptr) return open;
    const KestWavStream* wave = decoder->GetWavStream();
    const uint32_t held = wave != nullptr ? wave->GetDataSize() : 0;
    const uint32_t declared = wave != nullptr ? wave->GetDeclaredDataSize() : 0;
    const std::string cut = declared > held ? "its data chunk holds " + std::to_string(held) + " of the " +
                                                  std::to_string(declared) + " bytes it declares"
                                            : std::string();
    std::vector<uint8_t> probe(kProbeBytes);
    if (decoder->Decode(probe.data(), kProbeBytes) <= 0)
        return {"no sound", cut.empty() ? "its data decodes to nothing" : cut + ", and decodes to nothing"};
    if (!cut.empty()) return {"cut short", cut + "; the part that is there plays"};
    return {nullptr, ""};
}

}  // namespace

void KestLogSilentSound(const char* who, const std::string& file) {
    if (!KestFirstTimeInRun("sound-plays:" + file)) return;
    const SoundFault fault = FindSilence(file);
    if (fault.cause == nullptr || !KestFirstTimeInRun("sound:" + file)) return;
    KestSystemLog().Print(FaultLine(who, file, fault));
}
