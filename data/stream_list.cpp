// What a resource folder holds through the aliases (see stream_list.h).
#include "data/stream_list.h"

#include <set>

#include "core/guids.h"
#include "core/singleton.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "data/file_stream.h"
#include "data/stream_mng.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

std::string Folded(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        if (kp::IsSjisLead(static_cast<unsigned char>(out[i]))) {
            ++i;
        } else if (out[i] >= 'a' && out[i] <= 'z') {
            out[i] = static_cast<char>(out[i] - 32);
        }
    }
    return out;
}

// The names of the members right inside an index node (members are Binary values; the
// version the reader adds is not one).
void ListIndexNode(IKCDBNode* node, std::vector<std::string>& out) {
    KestCDBDataEnum* position = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(position)) {
        if (value->GetType() == KEST_CDB_BINARY && value->GetName() != nullptr) out.emplace_back(value->GetName());
    }
    node->EndEnum(position);
}

ref_ptr<IKArchive> OpenArchiveOn(IKStream* stream) {
    ref_ptr<IKArchive> archive(new KestArchive2());
    if (stream == nullptr || FAILED(archive->Open(stream))) return ref_ptr<IKArchive>();
    return archive;
}

// The files right inside one path of an alias (or a folder named without one), walked as the
// stream manager walks a name: folders on disk until a segment is a file, which is an archive;
// inside it, index folders until a segment is a member, which is an archive in the archive.
std::vector<std::string> ListPath(const std::string& path) {
    std::vector<std::string> out;
    std::vector<std::string> segments;
    if (!kp::SplitResourcePath(path, segments)) return out;
    std::string disk;
    size_t at = 0;
    for (; at < segments.size(); ++at) {
        disk += (disk.empty() ? "" : "/") + segments[at];
        const kp::PathKind kind = kp::GetPathKind(disk);
        if (kind == kp::PathKind::Missing) return out;
        if (kind == kp::PathKind::File) break;
    }
    if (at == segments.size()) {
        kp::FindData found;
        kp::HFIND search = kp::FindFirstFile(disk.empty() ? std::string("*") : disk + "/*", found);
        if (search == nullptr) return out;
        do {
            if (!found.directory) out.push_back(found.name);
        } while (kp::FindNextFile(search, found));
        kp::FindClose(search);
        return out;
    }
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!file->Open(disk.c_str(), "rb")) return out;
    ref_ptr<IKArchive> archive = OpenArchiveOn(file.get());
    if (archive.get() == nullptr) return out;
    IKCDBNode* raw = nullptr;
    if (FAILED(archive->GetIndex(&raw)) || raw == nullptr) return out;
    ref_ptr<IKCDBNode> index;
    index.attach(raw);
    IKCDBNode* node = index.get();
    std::string member;  // the path inside the current archive
    for (++at; at < segments.size(); ++at) {
        // Version 2.1 stores names upper-cased; 2.0 as given.
        std::string name = segments[at];
        if (node->GetData(name.c_str()) == nullptr && node->FindChild(name.c_str()) == nullptr) {
            name = KestArchiveUpperName(name);
        }
        if (node->GetData(name.c_str()) != nullptr) {
            IKStream* rawMember = nullptr;
            if (FAILED(archive->OpenFile((member + name).c_str(), &rawMember)) || rawMember == nullptr) return out;
            ref_ptr<IKStream> stream;
            stream.attach(rawMember);
            archive = OpenArchiveOn(stream.get());
            if (archive.get() == nullptr || FAILED(archive->GetIndex(&raw)) || raw == nullptr) return out;
            index.attach(raw);
            node = index.get();
            member.clear();
            continue;
        }
        node = node->FindChild(name.c_str());
        if (node == nullptr) return out;
        member += name + "/";
    }
    ListIndexNode(node, out);
    return out;
}

}  // namespace

std::vector<std::string> KestListResourceFolder(const std::string& folder, KestStreamMng* streams) {
    std::vector<std::string> paths{folder};
    if (streams == nullptr) {
        streams = dynamic_cast<KestStreamMng*>(
            KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng));
    }
    // The first segment names an alias when it is written with a separator, as Resolve reads it.
    std::string rest = folder;
    KestStreamMng::NormalizePath(rest);
    std::string head;
    if (streams != nullptr && KestStreamMng::TakeSegment(rest, head) && head.size() > 1 && head.back() == '/' &&
        head != "//") {
        const std::vector<std::string> aliased = streams->GetPaths(head.substr(0, head.size() - 1));
        if (!aliased.empty()) {
            paths.clear();
            for (const std::string& path : aliased) paths.push_back(path + rest);
        }
    }
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        for (std::string& name : ListPath(path)) {
            if (seen.insert(Folded(name)).second) out.push_back(std::move(name));
        }
    }
    return out;
}
