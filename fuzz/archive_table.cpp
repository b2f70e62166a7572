// libFuzzer target: the archive reader (header, index image, member records and blocks), the
// sealed-stream reader and the binary table reader, on arbitrary bytes.
//
// The first input byte picks the reader (0 archive, 1 table, 2 sealed image). Archives are
// read with a pass-through cipher, so the fuzzer sees the format itself rather than ciphered
// noise. With KEST_FUZZ_SEEDS=<folder> the target first writes one valid input of each kind
// there (an archive with a nested archive, a binary table, a sealed image) to start a corpus:
//   KEST_FUZZ_SEEDS=build-fuzz/corpus/archive_table scripts/fuzz archive_table
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "data/seal_stream.h"
#include "data/secure.h"
#include "fuzz/seeds.h"
#include "tools/common/pass_cipher.h"

namespace {

void ReadMembers(KestArchive2* archive, IKCDBNode* node, const std::string& prefix, int depth) {
    // Bounds the recursion, since the nesting of the index comes from the input. The root is depth
    // 0, so nine levels are visited.
    if (depth > 8) return;
    KestCDBDataEnum* values = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(values)) {
        IKStream* member = nullptr;
        const std::string name = prefix + value->GetName();
        // Member names are full paths, so the value "a.png" under node "bg" is opened as
        // "bg/a.png".
        if (SUCCEEDED(archive->OpenFile(name.c_str(), &member)) && member != nullptr) {
            uint8_t buf[4096];
            // Starts in the middle, then rewinds and reads from the front, so the reader has to
            // handle seeks in both directions as well as a straight pass.
            member->Seek(member->GetSize() / 2);
            member->Read(buf, sizeof buf);
            member->Seek(0);
            // A short read ends the loop, so a member of 300 bytes takes one call.
            while (member->Read(buf, sizeof buf) == sizeof buf) {
            }
            member->Release();
        }
    }
    node->EndEnum(values);
    KestCDBNodeEnum* children = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(children)) {
        // The trailing slash makes the child's name the prefix for the values beneath it.
        ReadMembers(archive, child, prefix + child->GetName() + "/", depth + 1);
    }
    node->EndEnum(children);
}

void Setup() {
    // A function-local static is initialised once, so both entry points can call Setup and the
    // registration still runs a single time.
    static const bool ready = [] {
        KestCreateInterfaceMng();
        KestRegisterPassCipher();
        return true;
    }();
    (void)ready;
}

std::vector<uint8_t> Bytes(KestMemStream* s, uint8_t selector) {
    // One extra byte at the front holds the selector that LLVMFuzzerTestOneInput reads back; the
    // stream's contents follow it.
    std::vector<uint8_t> out(s->GetSize() + 1);
    out[0] = selector;
    s->Seek(0);
    s->Read(out.data() + 1, s->GetSize());
    return out;
}

std::vector<uint8_t> Archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ref_ptr<KestMemStream> out(new KestMemStream());
    archive->Create(out.get());
    for (const auto& [name, bytes] : members) {
        archive->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // The archive has to be finished before its bytes are copied out.
    archive->EndCreate();
    std::vector<uint8_t> v = Bytes(out.get(), 0);
    // The selector is dropped again so that the result is a bare archive, which can be nested as a
    // member. WriteSeeds puts one in front of the outer archive only.
    v.erase(v.begin());
    return v;
}

void WriteSeeds(const char* folder) {
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) { KestFuzzWriteSeed(folder, name, bytes); };
    std::vector<uint8_t> archive = Archive({{"bg/a.png", std::vector<uint8_t>(300, 7)},
                                            {"inner.arc", Archive({{"x", std::vector<uint8_t>(5, 1)}})},
                                            {"empty", {}}});
    archive.insert(archive.begin(), 0);
    write("seed-archive", archive);

    const char text[] = "1,-2,+3,4.5,.5,-,1.2.3,abc\r\n\"q,\"\"r\"\"\",x\r\n";
    KestCsvRead table;
    // The length leaves out the terminating zero, so it does not become part of the table.
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text), sizeof text - 1));
    table.LoadStream(in.get());
    ref_ptr<KestMemStream> bcs(new KestMemStream());
    // The text is only a means to build the table; the seed holds the binary form.
    table.SaveBinary(bcs.get());
    write("seed-table", Bytes(bcs.get(), 1));

    ref_ptr<KestSealStream> sealed(new KestSealStream());
    sealed->Write("sealed contents", 15);
    ref_ptr<KestMemStream> image(new KestMemStream());
    sealed->WriteTo(image.get());
    write("seed-sealed", Bytes(image.get(), 2));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    // Comes after Setup, so the pass cipher is registered before the seed archives are built.
    KestFuzzSeedsFromEnvironment(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    // The selector byte must exist before data[0] is read. Inputs above 16777216 bytes are
    // skipped.
    if (size < 1 || size > 0x1000000) return 0;
    // The streams below are given a pointer into this vector, so it is declared outside the switch
    // and outlives them.
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // The remainder gives every first byte a reader: 3 selects the archive like 0, and 4 the table
    // like 1.
    switch (data[0] % 3) {
    case 0: {
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        ref_ptr<KestArchive2> archive(new KestArchive2());
        // Refusing malformed input is a normal outcome, so it ends the run without a trap.
        if (FAILED(archive->Open(in.get()))) return 0;
        IKCDBNode* index = nullptr;
        if (SUCCEEDED(archive->GetIndex(&index)) && index != nullptr) {
            ReadMembers(archive.get(), index, "", 0);
            // Released only after the walk, which still uses the index nodes.
            index->Release();
        }
        break;
    }
    case 1: {
        KestCsvRead table;
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        if (table.LoadStream(in.get())) {
            // Both limits keep a run short: at most 64 by 64, or 4096, cells are read however
            // large the table claims to be. The column count is asked for each row, as rows can
            // differ in length.
            for (int32_t r = 0; r < table.GetRows() && r < 64; ++r) {
                for (int32_t c = 0; c < table.GetColumnCount(r) && c < 64; ++c) {
                    (void)table.GetText(c, r);
                    (void)table.GetInt(c, r);
                }
            }
            ref_ptr<KestMemStream> out(new KestMemStream());
            // Also runs the writer on a table that came from arbitrary bytes; the output is
            // discarded.
            table.SaveBinary(out.get());
        }
        break;
    }
    default: {
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        ref_ptr<KestSealStream> sealed(new KestSealStream());
        // The result is not used: the run only has to get through the reader, whether or not the
        // image is accepted.
        sealed->ReadFrom(in.get());
        break;
    }
    }
    return 0;
}
