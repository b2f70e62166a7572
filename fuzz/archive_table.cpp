// libFuzzer target: the archive reader (header, index image, member records and blocks), the
// sealed-stream reader and the binary table reader, on arbitrary bytes.
//
// The first input byte picks the reader. Archives are read with a pass-through cipher, so
// the fuzzer sees the format itself rather than ciphered noise.
#include <cstddef>
#include <cstdint>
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

namespace {

class PassSecure : public KestUnknown<IKSecure> {
public:
    HRESULT Encode(IKBuffer* in, IKBuffer** out) override { return Copy(in, out); }
    HRESULT Decode(IKBuffer* in, IKBuffer** out) override { return Copy(in, out); }

private:
    static HRESULT Copy(IKBuffer* in, IKBuffer** out) {
        ref_ptr<IKBuffer> b = KestCreateBuffer();
        b->Alloc(in->GetSize());
        if (in->GetSize() != 0) std::memcpy(b->GetData(), in->GetData(), in->GetSize());
        return b.copy_to(out);
    }
};

class PassSecureMng : public KestUnknown<IKSecureMng> {
public:
    HRESULT Reserved() override { return S_OK; }
    const uint8_t* CreateKeyBlock() override { return block_; }
    HRESULT CreateSecure(const uint8_t*, IKSecure** out) override {
        auto* s = new PassSecure();
        s->AddRef();
        *out = s;
        return S_OK;
    }

private:
    uint8_t block_[16] = {};
};

void ReadMembers(KestArchive2* archive, IKCDBNode* node, const std::string& prefix, int depth) {
    if (depth > 8) return;
    KestCDBDataEnum* values = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(values)) {
        IKStream* member = nullptr;
        const std::string name = prefix + value->GetName();
        if (SUCCEEDED(archive->OpenFile(name.c_str(), &member)) && member != nullptr) {
            uint8_t buf[4096];
            member->Seek(member->GetSize() / 2);
            member->Read(buf, sizeof buf);
            member->Seek(0);
            while (member->Read(buf, sizeof buf) == sizeof buf) {
            }
            member->Release();
        }
    }
    node->EndEnum(values);
    KestCDBNodeEnum* children = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(children)) {
        ReadMembers(archive, child, prefix + child->GetName() + "/", depth + 1);
    }
    node->EndEnum(children);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        KestCreateInterfaceMng();
        KestRegisterFactory<PassSecureMng>(CLSID_KestSecureMng);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0x1000000) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    switch (data[0] % 3) {
    case 0: {
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        ref_ptr<KestArchive2> archive(new KestArchive2());
        if (FAILED(archive->Open(in.get()))) return 0;
        IKCDBNode* index = nullptr;
        if (SUCCEEDED(archive->GetIndex(&index)) && index != nullptr) {
            ReadMembers(archive.get(), index, "", 0);
            index->Release();
        }
        break;
    }
    case 1: {
        KestCsvRead table;
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        if (table.LoadStream(in.get())) {
            for (int32_t r = 0; r < table.GetRows() && r < 64; ++r) {
                for (int32_t c = 0; c < table.GetColumnCount(r) && c < 64; ++c) {
                    (void)table.GetText(c, r);
                    (void)table.GetInt(c, r);
                }
            }
            ref_ptr<KestMemStream> out(new KestMemStream());
            table.SaveBinary(out.get());
        }
        break;
    }
    default: {
        ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
        ref_ptr<KestSealStream> sealed(new KestSealStream());
        sealed->ReadFrom(in.get());
        break;
    }
    }
    return 0;
}
