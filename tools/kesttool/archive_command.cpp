// kesttool archive pack <folder> <out>               every file below the folder, named by its
//                                                    relative path (archives may nest); a link
//                                                    that leads outside the folder is refused
// kesttool archive list <archive>                    member names and sizes
// kesttool archive extract <archive> <member> <out>  one member's bytes
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/cdb.h"
#include "data/file_stream.h"
#include "data/le_bytes.h"
#include "platform/echo_text.h"
#include "platform/text.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"

namespace {

namespace fs = std::filesystem;

// True when `path` (canonical) is `root` (canonical) or lies below it.
bool IsInside(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// A file to pack: its member name (code page 932), the path it was found at below the folder
// (for messages) and the path to read.
struct Member {
    std::string name;
    fs::path found;
    fs::path source;
    uintmax_t size = 0;
};

// The archive's sizes and offsets are 32-bit fields: a member of 4 GiB or more would be stored
// cut, and one that ends past 4 GiB would be found at another offset.
constexpr uintmax_t kMostArchiveBytes = UINT32_MAX;

// The first file the archive's 32-bit fields cannot hold, as one line naming its size; empty
// when all of them fit.
std::string TooLarge(const std::vector<Member>& files) {
    uintmax_t end = KestArchive2::kHeaderSize;
    for (const Member& file : files) {
        if (file.size > kMostArchiveBytes) {
            return file.found.string() + " is " + std::to_string(file.size) + " bytes; a member holds at most " +
                   std::to_string(kMostArchiveBytes);
        }
        end += file.size;
        if (end > kMostArchiveBytes) {
            return "the files up to " + file.found.string() + " come to " + std::to_string(end) +
                   " bytes; an archive holds at most " + std::to_string(kMostArchiveBytes);
        }
    }
    return "";
}

// The first two files whose names the archive would store as one (version 2.1 keeps names
// upper-cased: "case.txt" and "CASE.TXT"), as one line naming both; empty when there are none.
// The second would take the first one's place in the index, so the archive would lose a file.
// The names are put in a tree the way the archive's index holds them, so that whatever the
// index takes for one name (a backslash in a file's name is a separator there too) is found.
std::string StoredNameClash(const std::vector<Member>& files) {
    ref_ptr<IKCDBNode> stored = KestCreateCDBNode();
    if (!stored) return "the configuration database is not available";
    std::map<const IKCDBData*, const Member*> owners;
    for (const Member& file : files) {
        const std::string path = KestArchiveUpperName(file.name);
        if (const IKCDBData* taken = stored->GetData(path.c_str())) {
            return owners[taken]->found.string() + " and " + file.found.string() + " would be one member " +
                   kp::SjisToUtf8Lossy(path) + " (the archive stores names upper-cased)";
        }
        owners[stored->GetBinary(path.c_str())] = &file;
    }
    return "";
}

// The files to pack, by member name (their path below the folder, never resolved through a
// link) and the path to read. A symbolic link is taken only when what it leads to lies inside
// the folder: a file there is packed under the link's own name, a folder there is not entered
// (its files are packed under their own names), one that leads nowhere holds nothing; a link
// that leads outside is refused, so that a folder someone else made cannot pack a file of this
// disk. Two files the archive would store under one name are refused, and so are files its
// 32-bit fields cannot hold. Empty `error` on success.
std::vector<Member> ListMembers(const std::string& folder, const fs::path& out, std::string& error) {
    std::vector<Member> files;
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        error = "cannot list " + folder;
        return {};
    }
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        fs::path source = it->path();
        if (it->is_symlink(ec)) {
            const fs::path target = fs::canonical(it->path(), ec);
            if (ec) {  // a link that leads nowhere holds nothing to pack
                ec.clear();
                continue;
            }
            if (!IsInside(target, root)) {
                error = it->path().string() + " is a link that leads outside " + folder;
                return {};
            }
            source = target;
        }
        if (!fs::is_regular_file(source, ec)) continue;
        if (fs::weakly_canonical(source, ec) == out) continue;  // never pack the archive into itself
        const fs::path below = it->path().lexically_relative(folder);
        const std::string relative = below.generic_string();
        if (below.empty() || *below.begin() == "..") {
            error = "cannot name " + it->path().string() + " below " + folder;
            return {};
        }
        bool ok = false;
        std::string name = kesttool::HostToCp932(relative, ok);
        if (!ok) {
            error = "the name " + relative + " has no CP932 form";
            return {};
        }
        const uintmax_t size = fs::file_size(source, ec);
        if (ec) {
            error = "cannot read " + source.string();
            return {};
        }
        files.push_back({name, it->path(), source, size});
    }
    if (ec) {
        error = "cannot list " + folder;
        return {};
    }
    // Members in byte order of their names, so the same folder always packs the same way.
    std::sort(files.begin(), files.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    error = StoredNameClash(files);
    if (error.empty()) error = TooLarge(files);
    if (!error.empty()) return {};
    return files;
}

int Pack(const std::string& folder, const std::string& outPath) {
    std::string error;
    if (!kesttool::PrepareDataKeys(error)) return kesttool::Fail(error);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return kesttool::Fail(folder + " is not a folder");
    const auto files = ListMembers(folder, fs::weakly_canonical(outPath, ec), error);
    if (!error.empty()) return kesttool::Fail(error);

    // The archive is written beside its name and takes its place only when whole.
    ref_ptr<KestFileStream> target(new KestFileStream());
    if (!target->OpenHostPath(outPath, "wb")) return kesttool::Fail(kesttool::CannotWrite(outPath));
    auto fail = [&target](const std::string& message) {
        target->Discard();
        return kesttool::Fail(message);
    };
    ref_ptr<KestArchive2> archive(new KestArchive2());
    if (FAILED(archive->Create(target.get()))) return fail("the cipher manager is not available");
    for (const Member& file : files) {
        const std::string path = file.source.string();
        ref_ptr<KestFileStream> input(new KestFileStream());
        if (!kesttool::OpenInput(*input, path)) return fail(kesttool::CannotRead(path));
        if (FAILED(archive->AddStream(file.name.c_str(), input.get(), 0))) return fail("cannot add " + path);
    }
    if (FAILED(archive->EndCreate())) {
        target->Discard();  // first, so that the line names the cause of the write that failed
        return kesttool::Fail(kesttool::CannotWrite(outPath));
    }
    if (!kesttool::CommitOutput(*target)) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

// Opens an archive file; empty with a message on failure.
ref_ptr<KestArchive2> OpenArchive(const std::string& path, std::string& error) {
    if (!kesttool::PrepareDataKeys(error)) return {};
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!kesttool::OpenInput(*file, path)) {
        error = kesttool::CannotRead(path);
        return {};
    }
    ref_ptr<KestArchive2> archive(new KestArchive2());
    if (FAILED(archive->Open(file.get()))) {
        error = path + " is not an archive (or was made with other keys)";
        return {};
    }
    return archive;
}

// Collects the Binary values of the index below `node` as (path, size).
void CollectMembers(IKCDBNode* node, const std::string& prefix, std::vector<std::pair<std::string, uint32_t>>& out) {
    KestCDBDataEnum* values = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(values)) {
        if (value->GetType() != KEST_CDB_BINARY) continue;
        auto* binary = static_cast<IKCDBDataBinary*>(value);
        const uint32_t size = binary->GetSize() >= 8 ? KestGetLe32(binary->GetPointer() + 4) : 0;
        out.emplace_back(prefix + value->GetName(), size);
    }
    node->EndEnum(values);
    KestCDBNodeEnum* children = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(children)) {
        CollectMembers(child, prefix + child->GetName() + "/", out);
    }
    node->EndEnum(children);
}

int List(const std::string& path) {
    std::string error;
    ref_ptr<KestArchive2> archive = OpenArchive(path, error);
    if (!archive) return kesttool::Fail(error);
    IKCDBNode* raw = nullptr;
    if (FAILED(archive->GetIndex(&raw)) || raw == nullptr) return kesttool::Fail(path + " has no index");
    ref_ptr<IKCDBNode> index;
    index.attach(raw);
    std::vector<std::pair<std::string, uint32_t>> members;
    CollectMembers(index.get(), "", members);
    std::sort(members.begin(), members.end());
    for (const auto& [name, size] : members) {
        std::printf("%u\t%s\n", size, kp::EchoText(kp::SjisToUtf8Lossy(name)).c_str());
    }
    return 0;
}

int Extract(const std::string& path, const std::string& member, const std::string& outPath) {
    std::string error;
    ref_ptr<KestArchive2> archive = OpenArchive(path, error);
    if (!archive) return kesttool::Fail(error);
    bool ok = false;
    const std::string name = kesttool::HostToCp932(member, ok);
    IKStream* raw = nullptr;
    if (!ok || FAILED(archive->OpenFile(name.c_str(), &raw)) || raw == nullptr) {
        return kesttool::Fail(path + " has no member " + member);
    }
    ref_ptr<IKStream> stream;
    stream.attach(raw);
    std::vector<uint8_t> bytes(stream->GetSize());
    if (stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        return kesttool::Fail("cannot read " + member);
    }
    if (!kesttool::WriteFile(outPath, bytes.data(), bytes.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

int RunArchive(const kesttool::Args& a) {
    if (a.size() == 3 && a[0] == "pack") return Pack(a[1], a[2]);
    if (a.size() == 2 && a[0] == "list") return List(a[1]);
    if (a.size() == 4 && a[0] == "extract") return Extract(a[1], a[2], a[3]);
    return kesttool::UsageError("archive");
}

}  // namespace

KESTTOOL_COMMAND("archive",
                 "archive pack <folder> <out> | archive list <archive> | archive extract <archive> <member> <out>",
                 "Packs a folder into a data archive, lists an archive's members or extracts one of them.\n"
                 "pack: Packs every file below a folder into a data archive, named by its relative path.\n"
                 "list: Lists the names and sizes of an archive's members.\n"
                 "extract: Writes the bytes of one member of an archive to a file.",
                 "archive pack data/scenario scenario.arc\n"
                 "archive list scenario.arc\n"
                 "archive extract scenario.arc main.csv main.csv",
                 RunArchive);
