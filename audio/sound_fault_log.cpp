// The once-per-file log of sounds that did not open (see sound_fault_log.h).
#include "audio/sound_fault_log.h"

#include <cstring>
#include <mutex>
#include <set>

#include "audio/pcm_decorder.h"
#include "core/report.h"
#include "data/stream.h"
#include "data/stream_mng.h"

namespace {

// The cause of a failed load, its reason in brackets after it.
std::string SoundFaultCause(const std::string& file) {
    ref_ptr<IKStream> stream = KestOpenStream(file.c_str());
    if (stream.get() == nullptr) return "not found";
    if (stream->GetSize() == 0) return "empty";
    uint8_t head[12];
    stream->Seek(0);
    if (stream->Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return "not a sound";
    }
    ref_ptr<KestPcmDecorder> decoder(new KestPcmDecorder());
    if (decoder->Open(stream.get()) < 0) {
        const std::string why = decoder->LastError();
        return why.empty() ? "cannot decode" : "cannot decode (" + why + ")";
    }
    return "cannot be loaded";
}

}  // namespace

void KestLogSoundFault(const char* who, const std::string& file) {
    static std::mutex lock;
    static std::set<std::string> named;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!named.insert(file).second) return;
    }
    std::string cause = SoundFaultCause(file);
    // The reason of an undecodable file goes after the name, so that every line reads
    // "<who>: <cause>: <file>" first.
    std::string why;
    if (const size_t open = cause.find(" ("); open != std::string::npos) {
        why = cause.substr(open);
        cause.resize(open);
    }
    KestSystemLog().Print(std::string(who) + ": " + cause + ": " + file + why);
}
