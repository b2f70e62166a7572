// The once-per-file log of sounds that did not open (see sound_fault_log.h).
#include "audio/sound_fault_log.h"

#include <cstring>

#include "audio/pcm_decorder.h"
#include "core/report.h"
#include "data/stream.h"
#include "data/stream_mng.h"

namespace {

// Why a load failed: the cause, and for an undecodable file the decoder's reason.
struct SoundFault {
    const char* cause;
    std::string why;
};

SoundFault FindSoundFault(const std::string& file) {
    ref_ptr<IKStream> stream = KestOpenStream(file.c_str());
    if (stream.get() == nullptr) return {"not found", ""};
    if (stream->GetSize() == 0) return {"empty", ""};
    uint8_t head[12];
    stream->Seek(0);
    if (stream->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return {"not a sound", ""};
    }
    ref_ptr<KestPcmDecorder> decoder(new KestPcmDecorder());
    if (decoder->Open(stream.get()) < 0) return {"cannot decode", decoder->LastError()};
    return {nullptr, ""};  // opens and decodes: only the load itself can have failed
}

}  // namespace

std::string KestSoundFaultLine(const char* who, const std::string& file, bool failed) {
    const SoundFault fault = FindSoundFault(file);
    if (fault.cause == nullptr && !failed) return std::string();
    // The reason of an undecodable file goes after the name, so that every line reads
    // "<who>: <cause>: <file>" first.
    return std::string(who) + ": " + (fault.cause != nullptr ? fault.cause : "cannot be loaded") + ": " + file +
           (fault.why.empty() ? "" : " (" + fault.why + ")");
}

void KestLogSoundFault(const char* who, const std::string& file) {
    if (!KestFirstTimeInRun("sound:" + file)) return;
    KestSystemLog().Print(KestSoundFaultLine(who, file));
}
