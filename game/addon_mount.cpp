// Mounting the add-on folders and archives (see addon_mount.h).
#include "game/addon_mount.h"

#include <vector>

#include "core/guids.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "platform/files.h"
#include "platform/path.h"

namespace {

// An add-on's "alias" member names at most this many bytes.
constexpr uint32_t kMaxAliasBytes = 255;

// The alias text of an add-on entry: its "alias" member up to the trailing line end and
// blanks. Empty, with the cause in `why`, when the entry cannot be mounted.
std::string ReadAlias(const std::string& entry, std::string& why) {
    // The walk refuses such a name anyway; the cause is said here, where the entry is known.
    std::vector<std::string> segments;
    if (!kp::SplitResourcePath(entry, segments)) {
        why = "its name leaves the game folder or is malformed";
        return std::string();
    }
    ref_ptr<IKStream> stream = KestOpenStream((entry + "/alias").c_str());
    if (stream.get() == nullptr) {
        why = kp::IsSpecialFile(entry) ? "it is a pipe or device, neither an archive nor a folder"
                                       : "it has no readable \"alias\" member (missing, a folder, a pipe or a device)";
        return std::string();
    }
    const uint32_t size = stream->GetSize();
    if (size == 0 || size > kMaxAliasBytes) {
        why = size == 0 ? "its \"alias\" member is empty" : "its \"alias\" member is longer than 255 bytes";
        return std::string();
    }
    std::string text(size, '\0');
    const uint32_t got = stream->Read(text.data(), size);
    text.resize(got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    // A NUL inside would cut the alias short where the stream manager reads it.
    if (text.find('\0') != std::string::npos) {
        why = "its \"alias\" member holds a NUL byte";
        return std::string();
    }
    if (text.empty()) why = "its \"alias\" member holds only blanks";
    return text;
}

}  // namespace

void AvgMountAddOns(const std::string& list) {
    IKStreamMng* streams = KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng);
    if (streams == nullptr) return;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string entry = list.substr(start, comma - start);
        start = comma + 1;
        if (entry.empty()) continue;
        std::string why;
        const std::string alias = ReadAlias(entry, why);
        if (!alias.empty()) {
            streams->AddPath(alias.c_str(), entry.c_str());
        } else {
            // Otherwise only the add-on's files that fail later would show, never the add-on.
            KestReportFileFault("add-on \"" + entry + "\" is left out: " + why);
        }
    }
}
