/*
 * Checks a standing picture's info tree against its member files and packs both into an archive
 * held in memory. KestWriteStx drives the work: it runs KestCheckStxInfo unless told not to, saves
 * the tree to a buffer, adds the members and then the tree to an archive over a memory stream, and
 * copies the finished stream out. The checks return their reason as text, with an empty string
 * meaning success, and KestWriteStx passes that text on as its error. Counting is separate and
 * checks nothing.
 */
#include "tools/common/stx_writer.h"

#include <set>

#include "data/archive.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/mem_stream.h"

namespace {

// The layers named by the cloth and face arrays of every base.
std::vector<std::string> NamedLayers(IKCDBNode* info) {
    // A layer named by several arrays appears several times; the caller only looks each name up,
    // so repeats do no harm.
    std::vector<std::string> out;
    for (IKCDBNode* base : KestCdbChildren(info->FindNode("StxInfo/base"))) {
        for (const char* kind : {"cloth", "face"}) {
            for (IKCDBData* value : KestCdbValues(base->FindNode(kind))) {
                // Values of other types are skipped, which also makes the cast below valid.
                if (value->GetType() != KEST_CDB_STRINGARRAY) continue;
                auto* array = static_cast<IKCDBDataStringArray*>(value);
                for (int32_t i = 0; i < array->GetCount(); ++i) out.emplace_back(array->GetAt(i));
            }
        }
    }
    return out;
}

}  // namespace

// Returns the first problem found, in the order rect, named layers, file names.
std::string KestCheckStxInfo(IKCDBNode* info, const std::vector<KestStxMember>& members) {
    if (info == nullptr) return "no info";
    IKCDBData* rect = info->GetData("StxInfo/rect");
    if (rect == nullptr || rect->GetType() != KEST_CDB_LONGARRAY ||
        static_cast<IKCDBDataLongArray*>(rect)->GetCount() != 4) {
        return "StxInfo/rect is not a list of four numbers";
    }
    for (const std::string& layer : NamedLayers(info)) {
        // A layer "arm" needs the node "LayerInfo/arm/0"; further numbers are not required.
        if (info->FindNode(("LayerInfo/" + layer + "/0").c_str()) == nullptr) {
            return "layer " + layer + " has no LayerInfo/" + layer + "/0";
        }
    }
    std::set<std::string> names;
    // Both sides of the comparison go through KestArchiveUpperName, so names match in that form,
    // not byte for byte.
    for (const KestStxMember& m : members) names.insert(KestArchiveUpperName(m.name));
    for (IKCDBNode* layer : KestCdbChildren(info->FindNode("LayerInfo"))) {
        for (IKCDBNode* picture : KestCdbChildren(layer)) {
            IKCDBDataString* file = picture->FindString("filename");
            // A picture without a "filename" passes.
            if (file != nullptr && names.count(KestArchiveUpperName(file->Get())) == 0) {
                return std::string("layer ") + layer->GetName() + " names a missing member " + file->Get();
            }
        }
    }
    return std::string();
}

KestStxCounts KestCountStx(IKCDBNode* info, const std::vector<KestStxMember>& members) {
    KestStxCounts counts;
    // The extra one is the "info" member, which KestWriteStx adds itself and callers do not list.
    counts.members = static_cast<int32_t>(members.size()) + 1;
    if (info == nullptr) return counts;
    counts.layers = static_cast<int32_t>(KestCdbChildren(info->FindNode("LayerInfo")).size());
    counts.faces = static_cast<int32_t>(KestCdbValues(info->FindNode("StxInfo/face")).size());
    return counts;
}

// A null info is refused even with skipChecks. `out` is assigned only after the archive is
// complete, so a failure leaves its old content.
bool KestWriteStx(IKCDBNode* info, const std::vector<KestStxMember>& members, bool skipChecks,
                  std::vector<uint8_t>& out, std::string& error) {
    if (info == nullptr) {
        error = "no info";
        return false;
    }
    if (!skipChecks) {
        error = KestCheckStxInfo(info, members);
        if (!error.empty()) return false;
    }
    IKBuffer* raw = nullptr;
    info->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    // The smart pointer takes over the buffer handed back by SaveToBuffer. If there is none,
    // "info" is added below with a null pointer and size 0.
    if (raw != nullptr) image.attach(raw);
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ref_ptr<KestMemStream> stream(new KestMemStream());
    if (FAILED(archive->Create(stream.get()))) {
        error = "the cipher manager is not available";
        return false;
    }
    bool ok = true;
    for (const KestStxMember& m : members) {
        // Once one member fails, `ok` short-circuits the remaining additions and EndCreate as
        // well.
        ok = ok && SUCCEEDED(archive->AddMemory(m.name.c_str(), m.bytes.data(), static_cast<uint32_t>(m.bytes.size())));
    }
    const uint8_t* bytes = image ? image->GetData() : nullptr;
    const uint32_t size = image ? image->GetSize() : 0;
    ok = ok && SUCCEEDED(archive->AddMemory("info", bytes, size));
    ok = ok && SUCCEEDED(archive->EndCreate());
    if (!ok) {
        error = "the archive could not be written";
        return false;
    }
    out.assign(stream->GetSize(), 0);
    // The archive was written through this same stream, so it is rewound before being read back.
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

