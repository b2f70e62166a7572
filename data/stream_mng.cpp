#include "data/stream_mng.h"

#include <charconv>
#include <vector>

#include "core/guids.h"
#include "core/ifcash.h"
#include "core/report.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/file_stream.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Drops everything up to and including the last "|" that is not a trail byte.
std::string AfterLastBar(const char* name) {
    std::string text = name == nullptr ? std::string() : std::string(name);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kp::IsSjisLead(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '|') {
            start = i + 1;
        }
    }
    return text.substr(start);
}

// True when the archive's index says version 2.1 or later (its names are upper-cased).
bool UpperCaseNames(IKCDBNode* index) {
    IKCDBData* value = index->GetData(kKestArchiveVersionName);
    if (value == nullptr || value->GetType() != KEST_CDB_STRING) return false;
    const char* text = static_cast<IKCDBDataString*>(value)->Get();
    if (text == nullptr) return false;
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    double version = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), version);
    return static_cast<int64_t>(version * 100.0) >= 210;
}

// Why nothing can ever be read through an alias's path, or empty when the path may serve:
// a name the walk refuses (it leaves the game folder), or a pipe or device where the walk
// would take an archive. A missing path is no fault here (a folder may come later), and an
// archive that does not open is named by the walk itself.
std::string WhyAliasPathServesNothing(const std::string& path) {
    std::vector<std::string> segments;
    if (!kp::SplitResourcePath(path, segments)) return "its path leaves the game folder or is malformed";
    std::string disk;
    for (const std::string& segment : segments) {
        if (!disk.empty()) disk += '/';
        disk += segment;
        const kp::PathKind kind = kp::GetPathKind(disk);
        if (kind == kp::PathKind::Directory) continue;
        if (kind == kp::PathKind::File && kp::IsSpecialFile(disk)) {
            return "\"" + disk + "\" is a pipe or device, neither an archive nor a folder";
        }
        break;
    }
    return std::string();
}

// The first segment of an alias's path that is not on disk (a folder may hold what comes
// after it; a file is an archive, whose walk names what it lacks), or empty.
std::string MissingSegment(const std::string& path) {
    std::vector<std::string> segments;
    if (!kp::SplitResourcePath(path, segments)) return std::string();  // refused, and named so
    std::string disk;
    for (const std::string& segment : segments) {
        if (!disk.empty()) disk += '/';
        disk += segment;
        const kp::PathKind kind = kp::GetPathKind(disk);
        if (kind == kp::PathKind::Missing) return disk;
        if (kind == kp::PathKind::File) break;
    }
    return std::string();
}

// Why an alias's name can never be asked for, or empty when it can: a resource name never
// leaves the game folder nor starts at the top of a disk, so an alias named so serves nothing.
std::string WhyAliasNameServesNothing(const std::string& name) {
    std::vector<std::string> segments;
    if (kp::SplitResourcePath(name, segments)) return std::string();
    if (name.empty()) return "its name is empty";
    if (name[0] == '/' || (name.size() > 1 && name[1] == ':')) return "its name is absolute";
    return "its name leaves the game folder or is malformed";
}

}  // namespace

// The cache of opened archives: at most the 20 most recently used archives that nobody else
// holds stay open (cost 1 each, tag 5).
class KestStreamArchiveCache {
public:
    KestStreamArchiveCache() {
        KestCreateInstance<IKIfCash1>(CLSID_KestIfCash, cache_);
        if (cache_.get() != nullptr) cache_->Initialize(KestStreamMng::kArchiveCacheLimit);
    }

    ref_ptr<IKArchive> Lookup(const std::string& key) {
        ref_ptr<IKArchive> archive;
        IUnknown* found = nullptr;
        if (cache_.get() != nullptr && SUCCEEDED(cache_->Lookup(key.c_str(), &found)) && found != nullptr) {
            archive.attach(static_cast<IKArchive*>(found));
        }
        return archive;
    }

    void Add(const std::string& key, IKArchive* archive) {
        if (cache_.get() == nullptr) return;
        cache_->Add(key.c_str(), archive, 1, 5);
        added_ = true;
    }

    // An archive added during a walk was still held by the walk when the cache collected;
    // once the walk is over it counts, so the cache keeps to its limit between resolutions.
    void CollectAfterWalk() {
        if (added_ && cache_.get() != nullptr) cache_->Collect();
        added_ = false;
    }

private:
    ref_ptr<IKIfCash1> cache_;
    bool added_ = false;
};

KestStreamMng::KestStreamMng() = default;

KestStreamMng::~KestStreamMng() = default;

void KestStreamMng::NormalizePath(std::string& path) {
    if (path.empty()) return;
    std::string out;
    out.reserve(path.size());
    bool previousSeparator = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (kp::IsSjisLead(static_cast<unsigned char>(c))) {
            out.push_back(c);
            if (i + 1 >= path.size()) break;  // a lone lead byte ends the name
            out.push_back(path[++i]);
            previousSeparator = false;
        } else if (IsSeparator(c)) {
            if (!previousSeparator) {
                out.push_back('/');
                if (i == 0 && i + 1 < path.size() && IsSeparator(path[i + 1])) {
                    out.push_back('/');
                    ++i;
                }
            }
            previousSeparator = true;
        } else {
            out.push_back(c);
            previousSeparator = false;
        }
    }
    path.swap(out);
}

bool KestStreamMng::TakeSegment(std::string& rest, std::string& head) {
    head.clear();
    if (rest.empty()) return false;
    size_t i = 0;
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        head = "//";
        i = 2;
    }
    while (i < rest.size()) {
        const char c = rest[i];
        if (kp::IsSjisLead(static_cast<unsigned char>(c)) && i + 1 < rest.size()) {
            head.push_back(c);
            head.push_back(rest[i + 1]);
            i += 2;
            continue;
        }
        ++i;
        if (IsSeparator(c)) {
            head.push_back('/');
            break;
        }
        head.push_back(c);
    }
    rest.erase(0, i);
    return true;
}

HRESULT KestStreamMng::AddPath(const char* alias, const char* path) {
    if (alias == nullptr || path == nullptr || path[0] == '\0') return S_OK;
    std::string name(alias);
    NormalizePath(name);
    std::string entry = std::string(path) + "/";
    NormalizePath(entry);
    // Without this line only the pictures and sounds that fail later would show, one by one,
    // never the alias behind them. Set again with the same path, it is not named again.
    const std::string refusedName = WhyAliasNameServesNothing(name);
    if (refusedName.empty()) aliases_[name].push_back(entry);
    const std::string why = refusedName.empty() ? WhyAliasPathServesNothing(entry) : refusedName;
    if (!why.empty() && refusedAliases_.insert(name + '\n' + entry).second) {
        KestReportFileFault("alias \"" + name + "\" to \"" + path + "\" is refused: " + why +
                            "; nothing is read through it");
    }
    return S_OK;
}

HRESULT KestStreamMng::SetPath(const char* alias, const char* path) {
    std::string name(alias == nullptr ? "" : alias);
    NormalizePath(name);
    aliases_[name].clear();
    return AddPath(alias, path);
}

std::vector<std::string> KestStreamMng::GetPaths(const std::string& alias) const {
    auto it = aliases_.find(alias);
    return it == aliases_.end() ? std::vector<std::string>() : it->second;
}

HRESULT KestStreamMng::Reserved() { return S_OK; }

HRESULT KestStreamMng::Open(const char* name, IKStream** out) {
    if (out == nullptr) return E_FAIL;
    IKStream* stream = nullptr;
    const int32_t kind = Resolve(name, &stream, true);
    if ((kind == KEST_RESOLVE_DISK_FILE || kind == KEST_RESOLVE_MEMBER) && stream != nullptr) {
        *out = stream;
        return S_OK;
    }
    if (stream != nullptr) stream->Release();
    return E_FAIL;
}

int32_t KestStreamMng::Exists(const char* name) { return Resolve(name, nullptr, true); }

HRESULT KestStreamMng::OpenArchive(const char* name, IKArchive** out) {
    if (out == nullptr) return E_FAIL;
    IKStream* raw = nullptr;
    if (FAILED(Open(name, &raw)) || raw == nullptr) return E_FAIL;
    ref_ptr<IKStream> stream;
    stream.attach(raw);
    ref_ptr<IKArchive> archive;
    if (FAILED(KestCreateInstance<IKArchive>(CLSID_KestArchive2, archive)) || archive.get() == nullptr) return E_FAIL;
    if (FAILED(archive->Open(stream.get()))) return E_FAIL;
    return archive.copy_to(out);
}

int32_t KestStreamMng::Resolve(const char* name, IKStream** out, bool useAliases) {
    if (!cache_) cache_ = std::make_unique<KestStreamArchiveCache>();
    std::string rest = AfterLastBar(name);
    NormalizePath(rest);
    std::string head;
    if (!TakeSegment(rest, head)) return KEST_RESOLVE_DISK_FOLDER;

    if (useAliases && head.size() > 1 && head.back() == '/' && head != "//") {
        auto it = aliases_.find(head.substr(0, head.size() - 1));
        if (it != aliases_.end() && !it->second.empty()) {
            for (const std::string& path : it->second) {
                const int32_t kind = Resolve((path + rest).c_str(), out, false);
                if (kind & 2) return kind;
            }
            return KEST_RESOLVE_NOTHING;
        }
    }
    const int32_t kind = WalkDisk(head, rest, out);
    cache_->CollectAfterWalk();
    return kind;
}

int32_t KestStreamMng::WalkDisk(std::string head, std::string rest, IKStream** out) {
    std::string disk;  // CP932, "/"-joined, relative to the game folder
    std::string key;   // the archive cache key: the segments joined by "\"
    bool first = true;
    for (;;) {
        const bool folder = !head.empty() && head.back() == '/';
        if (folder) head.pop_back();
        // Nothing may climb out of the game folder.
        if (head.empty() || head == ".." || head.find(':') != std::string::npos || head.find('/') != std::string::npos) {
            return KEST_RESOLVE_NOTHING;
        }
        if (head == ".") {
            if (!first) return KEST_RESOLVE_NOTHING;
        } else {
            if (!disk.empty()) {
                disk += '/';
                key += '\\';
            }
            disk += head;
            key += head;
            const kp::PathKind kind = kp::GetPathKind(disk);
            if (kind == kp::PathKind::File || (kind == kp::PathKind::Directory && !folder)) {
                // A folder named as a file cannot be opened as one.
                if (kind == kp::PathKind::Directory) return KEST_RESOLVE_NOTHING;
                if (rest.empty() && !folder) {
                    ref_ptr<KestFileStream> file(new KestFileStream());
                    if (!file->Open(disk.c_str(), "rb")) return KEST_RESOLVE_NOTHING;
                    if (out != nullptr) {
                        *out = file.get();
                        file->AddRef();
                    }
                    return KEST_RESOLVE_DISK_FILE;
                }
                // A cached archive needs no new file stream: it holds its own.
                ref_ptr<IKArchive> archive = cache_->Lookup(key);
                if (archive.get() == nullptr) {
                    ref_ptr<KestFileStream> file(new KestFileStream());
                    if (!file->Open(disk.c_str(), "rb")) return KEST_RESOLVE_NOTHING;
                    archive = OpenAndCache(key, file.get(), disk);
                    if (archive.get() == nullptr) return KEST_RESOLVE_NOTHING;
                }
                return WalkArchive(archive.get(), key, rest, out, disk);
            }
        }
        first = false;
        if (!TakeSegment(rest, head)) return KEST_RESOLVE_DISK_FOLDER;
    }
}

int32_t KestStreamMng::WalkArchive(IKArchive* archive, std::string key, std::string rest, IKStream** out,
                                   std::string shown) {
    ref_ptr<IKArchive> current(archive);
    for (;;) {
        IKCDBNode* rawIndex = nullptr;
        if (FAILED(current->GetIndex(&rawIndex)) || rawIndex == nullptr) return KEST_RESOLVE_NOTHING;
        ref_ptr<IKCDBNode> index;
        index.attach(rawIndex);
        if (UpperCaseNames(index.get())) rest = KestArchiveUpperName(rest);
        IKCDBNode* node = index.get();
        std::string member;
        std::string head;
        for (;;) {
            if (!TakeSegment(rest, head)) return KEST_RESOLVE_ARCHIVE_FOLDER;
            if (!head.empty() && head.back() == '/') head.pop_back();
            if (head.empty()) return KEST_RESOLVE_NOTHING;
            member += head;
            key += head;
            if (node->GetData(head.c_str()) != nullptr) {
                if (!rest.empty()) {
                    // A nested archive opened before is used as it is.
                    ref_ptr<IKArchive> cached = cache_->Lookup(key);
                    if (cached.get() != nullptr) {
                        current = cached;
                        shown += "/" + member;
                        break;
                    }
                }
                IKStream* rawStream = nullptr;
                if (FAILED(current->OpenFile(member.c_str(), &rawStream)) || rawStream == nullptr) {
                    return KEST_RESOLVE_NOTHING;
                }
                ref_ptr<IKStream> stream;
                stream.attach(rawStream);
                if (rest.empty()) {
                    if (out != nullptr) stream.copy_to(out);
                    return KEST_RESOLVE_MEMBER;
                }
                shown += "/" + member;
                ref_ptr<IKArchive> inner = OpenAndCache(key, stream.get(), shown);
                if (inner.get() == nullptr) return KEST_RESOLVE_NOTHING;
                current = inner;
                break;  // continue inside the nested archive
            }
            node = node->FindChild(head.c_str());
            if (node == nullptr) return KEST_RESOLVE_NOTHING;
            if (rest.empty()) return KEST_RESOLVE_ARCHIVE_FOLDER;
            member += '/';
            key += '\\';
        }
    }
}

ref_ptr<IKArchive> KestStreamMng::OpenAndCache(const std::string& key, IKStream* stream, const std::string& shown) {
    ref_ptr<IKArchive> archive(new KestArchive2());
    KestCDBClearRefusal();
    const HRESULT hr = archive->Open(stream);
    if (FAILED(hr)) {
        const std::string refusal = KestCDBRefusal();
        // Without this line only the missing members that follow would show, never the
        // archive that lost them. Every later lookup through it fails the same way: once.
        if (refusedArchives_.insert(key).second) {
            KestReportFileFault(KestFormatMessage(
                "archive \"%s\" cannot be opened (%08x): not an archive, or its header or index is damaged; "
                "nothing in it can be read",
                shown.c_str(), uint32_t(hr)) + (refusal.empty() ? "" : " (its index: " + refusal + ")"));
        }
        return ref_ptr<IKArchive>();
    }
    cache_->Add(key, archive.get());
    return archive;
}

ref_ptr<IKStream> KestOpenStream(const char* name) {
    ref_ptr<IKStream> stream;
    IKStreamMng* mng = KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng);
    if (mng == nullptr) return stream;
    IKStream* raw = nullptr;
    if (SUCCEEDED(mng->Open(name, &raw)) && raw != nullptr) {
        stream.attach(raw);
    } else if (kp::IsDebugOutputEnabled()) {
        // A file the data should have but lacks shows in debug runs (the game also probes
        // names it can do without, so this is no error report).
        kp::DebugOutput(("stream: not found: " + std::string(name != nullptr ? name : "") + "\n").c_str());
    }
    return stream;
}

std::string KestWhyAliasPathIsMissing(const std::string& path) {
    const std::string missing = MissingSegment(path);
    if (missing.empty()) return std::string();
    return "\"" + missing + "\" does not exist (neither a folder nor an archive)";
}
