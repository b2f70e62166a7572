// Mounting the add-on folders and archives (see addon_mount.h).
#include "game/addon_mount.h"

#include "core/guids.h"
#include "core/singleton.h"
#include "data/stream.h"
#include "data/stream_mng.h"

namespace {

// An add-on's "alias" member names at most this many bytes.
constexpr uint32_t kMaxAliasBytes = 255;

// The alias text of an add-on entry: its "alias" member up to the trailing line end and
// blanks; empty when missing, empty or longer than kMaxAliasBytes.
std::string ReadAlias(const std::string& entry) {
    ref_ptr<IKStream> stream = KestOpenStream((entry + "/alias").c_str());
    if (stream.get() == nullptr) return std::string();
    const uint32_t size = stream->GetSize();
    if (size == 0 || size > kMaxAliasBytes) return std::string();
    std::string text(size, '\0');
    const uint32_t got = stream->Read(text.data(), size);
    text.resize(got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    // A NUL inside would cut the alias short where the stream manager reads it.
    if (text.find('\0') != std::string::npos) return std::string();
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
        const std::string alias = ReadAlias(entry);
        if (!alias.empty()) streams->AddPath(alias.c_str(), entry.c_str());
    }
}
