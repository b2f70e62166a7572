// kesttool stx members <file.stx> <folder>: a standing-picture file's members written back as
// the folder "stx make" makes it from: each layer's picture under the name its "filename"
// gives, and info.txt, the file's "info" as description lines. A file that holds what stx make
// would refuse (a key the engine does not read, a member no layer names) is refused here too,
// so that the folder always makes an equal file.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/archive.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/mem_stream.h"
#include "platform/echo_text.h"
#include "platform/text.h"
#include "tools/common/stx_writer.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pgx_description.h"
#include "tools/kesttool/stx_description.h"
#include "tools/kesttool/stx_members.h"

namespace kesttool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInfoMember = "info";

// The members of the archive's index by name (code page 932, "/" between folders), the
// description's own member "info" left out.
std::vector<std::string> MemberNames(IKArchive* archive) {
    std::vector<std::string> out;
    IKCDBNode* raw = nullptr;
    if (FAILED(archive->GetIndex(&raw)) || raw == nullptr) return out;
    ref_ptr<IKCDBNode> index;
    index.attach(raw);
    std::vector<std::pair<IKCDBNode*, std::string>> pending{{index.get(), ""}};
    while (!pending.empty()) {
        const auto [node, prefix] = pending.back();
        pending.pop_back();
        for (IKCDBData* value : KestCdbValues(node)) {
            const std::string name = prefix + value->GetName();
            if (value->GetType() == KEST_CDB_BINARY && name != KestArchiveUpperName(kInfoMember)) out.push_back(name);
        }
        for (IKCDBNode* child : KestCdbChildren(node)) pending.emplace_back(child, prefix + child->GetName() + "/");
    }
    return out;
}

// The name each member is written under: the "filename" a layer gives it (the archive keeps
// names in capitals), in UTF-8. False with a reason for a name that has no safe form below the
// folder or would come back otherwise.
bool HostNames(IKCDBNode* info, const std::vector<KestStxMember>& pictures, std::map<std::string, std::string>& out,
               std::string& error) {
    std::map<std::string, std::string> given;  // by the archive's name
    for (IKCDBNode* layer : KestCdbChildren(info->FindNode("LayerInfo"))) {
        IKCDBNode* first = layer->FindNode("0");
        IKCDBDataString* file = first != nullptr ? first->FindString("filename") : nullptr;
        if (file != nullptr) given.emplace(KestArchiveUpperName(file->Get()), file->Get());
    }
    for (const KestStxMember& picture : pictures) {
        const std::string& member = picture.name;
        const auto it = given.find(member);
        const std::string cp932 = it != given.end() ? it->second : member;
        std::string utf8;
        std::string back;
        if (!kp::SjisToUtf8(cp932, utf8) || !kp::Utf8ToSjis(utf8, back) || back != cp932) {
            error = "the member name " + kp::SjisToUtf8Lossy(cp932) + " has no file name that comes back the same";
            return false;
        }
        for (const auto& segment : fs::path(utf8)) {
            if (segment.empty() || segment == "." || segment == ".." || segment == "/") {
                error = "the member name " + utf8 + " leads out of the folder";
                return false;
            }
        }
        if (utf8.empty() || utf8 == "info.txt") {
            error = "the member name \"" + utf8 + "\" is no file name beside info.txt";
            return false;
        }
        out[member] = utf8;
    }
    return true;
}

bool ReadMember(IKArchive* archive, const std::string& name, std::vector<uint8_t>& bytes) {
    IKStream* raw = nullptr;
    if (FAILED(archive->OpenFile(name.c_str(), &raw)) || raw == nullptr) return false;
    ref_ptr<IKStream> stream;
    stream.attach(raw);
    bytes.assign(stream->GetSize(), 0);
    return bytes.empty() || stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}

}  // namespace

int StxMembers(const Args& a) {
    if (a.size() != 3) return UsageError("stx");
    const std::string& file = a[1];
    const fs::path folder(a[2]);
    std::string error;
    if (!PrepareDataKeys(error)) return Fail(error);
    std::vector<uint8_t> bytes;
    if (!ReadFile(file, bytes)) return Fail(CannotRead(file));
    ref_ptr<KestMemStream> stream(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ref_ptr<KestArchive2> archive(new KestArchive2());
    std::vector<uint8_t> image;
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    if (!info) return Fail("the configuration tree class is not available");
    if (FAILED(archive->Open(stream.get())) || !ReadMember(archive.get(), kInfoMember, image)) {
        return Fail(file + " is not a standing-picture file (or made with other keys)");
    }
    ref_ptr<KestMemStream> infoStream(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    if (image.empty() || info->Load(infoStream.get()) != image.size() || info->FindNode("StxInfo") == nullptr) {
        return Fail(file + ": its info is not a standing picture's description");
    }
    std::vector<KestStxMember> pictures;
    for (const std::string& member : MemberNames(archive.get())) {
        pictures.push_back({member, {}});
        if (!ReadMember(archive.get(), member, pictures.back().bytes)) {
            return Fail(file + ": cannot read the member " + kp::SjisToUtf8Lossy(member));
        }
    }
    const std::vector<KestDescFault> faults = CheckStxDescription(info.get(), pictures);
    if (!faults.empty()) {
        return Fail(file + ": " + DescriptionFaultText(faults.front(), {}) + "; stx make would refuse the folder");
    }
    std::string text;
    if (!WriteDescription(info.get(), text, error)) return Fail(file + ": " + error);
    std::map<std::string, std::string> names;
    if (!HostNames(info.get(), pictures, names, error)) return Fail(file + ": " + error);

    // A folder of its own: stx make packs every file in it.
    std::error_code ec;
    if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
        return Fail(folder.string() + " is not an empty folder (stx make would pack what else it holds)");
    }
    if (const int status = MakeOutputFolder(folder.string())) return status;
    for (const KestStxMember& picture : pictures) {
        const fs::path path = folder / names[picture.name];
        fs::create_directories(path.parent_path(), ec);
        if (!WriteFile(path.string(), picture.bytes.data(), picture.bytes.size())) return Fail(CannotWrite(path.string()));
    }
    const fs::path infoPath = folder / "info.txt";
    if (!WriteFile(infoPath.string(), text.data(), text.size())) return Fail(CannotWrite(infoPath.string()));
    std::printf("%s: %zu members and info.txt\n", kp::EchoText(folder.string()).c_str(), pictures.size());
    return 0;
}

}  // namespace kesttool
