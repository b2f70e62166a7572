// The data archive of the developer mode: the table node and every script of the project,
// converted to binary tables, packed into one archive file of the game folder.
#include <string>
#include <utility>
#include <vector>

#include "core/report.h"
#include "data/archive.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "data/stream_mng.h"
#include "platform/files.h"
#include "platform/path.h"
#include "scenario/sc_scenario.h"

namespace {

std::vector<uint8_t> BytesOf(KestMemStream* stream) {
    std::vector<uint8_t> bytes(stream->GetSize());
    stream->Seek(0);
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

}  // namespace

HRESULT KestScenario::BuildDataArchive(const char* path) {
    std::vector<std::string> segments;
    IKCDBNode* tables = table_.get();
    if (path == nullptr || tables == nullptr || !kp::SplitResourcePath(path, segments)) {
        KestSystemLog().Printf("BuildDataArchive: refused archive name \"%s\"", path != nullptr ? path : "");
        return E_FAIL;
    }
    ref_ptr<KestMemStream> image(new KestMemStream());
    if (tables->Save(image.get()) == 0) return E_FAIL;
    image->Seek(0);

    // Each script is read as LoadProject reads it: "scenario/<entry>.csv", else ".bcs".
    std::vector<std::pair<std::string, ref_ptr<KestMemStream>>> members;
    IKCDBData* list = tables->GetData("project/files");
    if (list != nullptr && list->GetType() == KEST_CDB_STRINGARRAY) {
        auto* entries = static_cast<IKCDBDataStringArray*>(list);
        for (int32_t i = 0; i < entries->GetCount(); ++i) {
            const std::string entry = entries->GetAt(i) != nullptr ? entries->GetAt(i) : "";
            const std::string base = "scenario/" + entry;
            ref_ptr<KestCsvRead> table(new KestCsvRead());
            if (!table->LoadFile((base + ".csv").c_str()) && !table->LoadFile((base + ".bcs").c_str())) {
                KestSystemLog().Printf("BuildDataArchive: cannot read the script \"%s\"", entry.c_str());
                return E_FAIL;
            }
            ref_ptr<KestMemStream> binary(new KestMemStream());
            if (!table->SaveBinary(binary.get())) return E_FAIL;
            binary->Seek(0);
            members.emplace_back(entry, binary);
        }
    }

    // Built in memory and written whole: a failure leaves no archive behind (an existing
    // one stays as it was).
    ref_ptr<KestMemStream> out(new KestMemStream());
    ref_ptr<KestArchive2> archive(new KestArchive2());
    if (FAILED(archive->Create(out.get()))) return E_FAIL;
    if (FAILED(archive->AddStream("tabledata", image.get(), 0))) return E_FAIL;
    for (auto& [name, stream] : members) {
        if (FAILED(archive->AddStream(name.c_str(), stream.get(), 0))) return E_FAIL;
    }
    if (FAILED(archive->EndCreate())) return E_FAIL;
    const std::vector<uint8_t> bytes = BytesOf(out.get());
    if (!kp::ReplaceFileAtomic(path, bytes.data(), bytes.size())) {
        KestSystemLog().Printf("BuildDataArchive: cannot write \"%s\"", path);
        return E_FAIL;
    }
    return S_OK;
}
