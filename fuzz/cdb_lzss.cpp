// Fuzz target for the two parsers of outside bytes in the data layer: the "CDBD" image loader
// and the LZSS decoder. Every input goes through both.
//   scripts/fuzz cdb_lzss [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/lzss.h"
#include "data/mem_stream.h"

namespace {

std::vector<uint8_t> Saved(IKCDBNode* node) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    const uint32_t n = node->Save(s.get());
    std::vector<uint8_t> out(n);
    s->Seek(0);
    if (n) s->Read(out.data(), n);
    return out;
}

void FuzzImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);  // the loader reads through a view
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    ref_ptr<KestMemStream> in(new KestMemStream(copy.data(), static_cast<uint32_t>(copy.size())));
    if (root->Load(in.get()) == 0) return;
    ref_ptr<KestMemStream> text(new KestMemStream());
    root->Dump(text.get(), 1);
    // Whatever was loaded saves to an image that loads back to the same tree.
    const std::vector<uint8_t> first = Saved(root.get());
    ref_ptr<IKCDBNode> again = KestCreateCDBNode();
    ref_ptr<KestMemStream> view(new KestMemStream(const_cast<uint8_t*>(first.data()), static_cast<uint32_t>(first.size())));
    if (again->Load(view.get()) != first.size() || Saved(again.get()) != first) __builtin_trap();
}

void FuzzLzss(const uint8_t* data, size_t size) {
    const uint32_t n = static_cast<uint32_t>(size);
    auto lz = std::make_unique<KestLZSS>();
    const uint32_t plain = lz->GetDecodedSize(data, n);
    if (plain > (64u << 20)) return;
    uint8_t* out = nullptr;
    uint32_t len = 0;
    lz->DecodeSized(data, n, &out, &len, true);
    delete[] out;
    // A decoder with a fixed output: never past either buffer.
    std::vector<uint8_t> fixed(size > 2 ? (data[0] | (data[1] << 8)) + 1 : 1);
    out = fixed.data();
    uint32_t consumed = 0;
    lz->Decode(data, n, &out, static_cast<uint32_t>(fixed.size()), &consumed, false);
    if (consumed > n) __builtin_trap();
    // When the whole input decodes, encoding the result decodes back to it.
    if (plain != 0) {
        std::vector<uint8_t> expanded(plain);
        out = expanded.data();
        len = plain;
        if (lz->DecodeSized(data, n, &out, &len, false) != 0 || len != plain) __builtin_trap();
        uint8_t* packed = nullptr;
        uint32_t packedLen = 0;
        if (lz->EncodeInto(expanded.data(), plain, &packed, &packedLen, true) == 0) {
            std::vector<uint8_t> back(plain);
            out = back.data();
            if (lz->Decode(packed, packedLen, &out, plain, nullptr, false) != 0 || back != expanded) __builtin_trap();
        }
        delete[] packed;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzImage(data, size);
    FuzzLzss(data, size);
    return 0;
}
