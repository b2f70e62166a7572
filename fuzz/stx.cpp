// libFuzzer target: standing-picture files. The first input byte picks the form: 0 the rest is
// a whole file; 1 the rest is the "info" image of an archive built here with two small valid
// layer pictures ("a.bmp" 8 x 8 and "b.bmp" 4 x 4). Then the file is opened, up to eight cloth
// and face pairs the info names are composed, and a stand sprite shows one of them with a tint
// through a few eye steps and one frame pass onto a small target. Archives use a pass-through
// cipher and the pictures a BMP loader built from the engine's reader, so the fuzzer sees the
// formats themselves. With KEST_FUZZ_SEEDS=<folder> the target first writes seeds made by the
// tools' standing-picture writer:
//   KEST_FUZZ_SEEDS=build-fuzz/corpus/stx scripts/fuzz stx
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/picture_bmp.h"
#include "data/secure.h"
#include "director/stx_sprite.h"
#include "fuzz/seeds.h"
#include "platform/headless.h"
#include "render/bg_loader.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "render/draw_target.h"
#include "tools/common/pass_cipher.h"
#include "tools/common/stx_writer.h"

namespace {

class BmpLoader : public KestUnknown<IKBgLoader> {
public:
    HRESULT CanLoad(IKStream* stream) override {
        const std::vector<uint8_t> bytes = Rest(stream);
        return KestIsBmpSignature(bytes.data(), bytes.size()) ? S_OK : E_FAIL;
    }
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT Load(IKStream* stream, IKBg** out, int32_t) override {
        const std::vector<uint8_t> bytes = Rest(stream);
        kp::PictureData picture;
        if (FAILED(KestDecodeBmp(bytes.data(), bytes.size(), picture))) return E_FAIL;
        ref_ptr<IKBg> bg = KestCreateBgSized(picture.width, picture.height, picture.alpha, false);
        if (!bg || bg->GetBits() == nullptr) return E_FAIL;
        std::memcpy(bg->GetBits(), picture.pixels.data(), picture.pixels.size() * 4);
        return bg.copy_to(out);
    }

private:
    // The bytes from the position to the end; the position is put back.
    static std::vector<uint8_t> Rest(IKStream* stream) {
        const uint32_t at = stream->Tell();
        const uint32_t size = stream->GetSize();
        std::vector<uint8_t> bytes(size > at ? size - at : 0);
        if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream->Seek(at);
        return bytes;
    }
};

ref_ptr<KestBgMng> pictures;
ref_ptr<KestCounter> clock;

void Setup() {
    static const bool ready = [] {
        KestCreateInterfaceMng();
        KestRegisterPassCipher();
        KestRegisterFactory<BmpLoader>(CLSID_KestLoaderBmp);
        KestBuildBlendTables();
        pictures = ref_ptr<KestBgMng>(new KestBgMng());
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        clock = ref_ptr<KestCounter>(new KestCounter());
        KestRegisterInstance(IID_KestCounterInstance, clock.get());
        return true;
    }();
    (void)ready;
}

std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint32_t colour) {
    kp::PictureData p;
    p.width = w;
    p.height = h;
    p.alpha = true;
    p.pixels.assign(static_cast<size_t>(w) * h, colour);
    std::vector<uint8_t> out;
    KestEncodeBmp(p, 32, false, out);
    return out;
}

std::vector<KestStxMember> Pictures() { return {{"a.bmp", Bmp(8, 8, 0xFF336699u)}, {"b.bmp", Bmp(4, 4, 0x80FF0000u)}}; }

std::vector<uint8_t> ArchiveWithInfo(const uint8_t* info, size_t size) {
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ref_ptr<KestMemStream> out(new KestMemStream());
    archive->Create(out.get());
    for (const KestStxMember& m : Pictures()) {
        archive->AddMemory(m.name.c_str(), m.bytes.data(), static_cast<uint32_t>(m.bytes.size()));
    }
    archive->AddMemory("info", info, static_cast<uint32_t>(size));
    archive->EndCreate();
    std::vector<uint8_t> bytes(out->GetSize());
    out->Seek(0);
    if (!bytes.empty()) out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Names of the values (or child nodes) under a node.
std::vector<std::string> Names(IKCDBNode* node, bool nodes) {
    std::vector<std::string> out;
    if (node == nullptr) return out;
    if (nodes) {
        KestCDBNodeEnum* e = node->BeginNodeEnum();
        while (IKCDBNode* child = node->NextNode(e)) out.emplace_back(child->GetName());
        node->EndEnum(e);
    } else {
        KestCDBDataEnum* e = node->BeginDataEnum();
        while (IKCDBData* value = node->NextData(e)) out.emplace_back(value->GetName());
        node->EndEnum(e);
    }
    return out;
}

void Run(const std::vector<uint8_t>& file) {
    ref_ptr<KestMemStream> in(new KestMemStream());
    if (!file.empty()) in->Write(file.data(), static_cast<uint32_t>(file.size()));
    in->Seek(0);
    ref_ptr<KestStxFile> stx(new KestStxFile());
    if (FAILED(stx->Open(in.get()))) return;
    IKCDBNode* info = stx->GetInfo();
    std::vector<std::pair<std::string, int32_t>> pairs;
    for (const std::string& face : Names(info->FindNode("StxInfo/face"), false)) {
        IKCDBDataLong* base = info->FindLong(("StxInfo/face/" + face).c_str());
        if (base == nullptr) continue;
        const std::string clothPath = "StxInfo/base/" + std::to_string(base->Get()) + "/cloth";
        for (const std::string& cloth : Names(info->FindNode(clothPath.c_str()), false)) {
            if (pairs.size() < 8) pairs.emplace_back(cloth, std::atoi(face.c_str()));
        }
    }
    for (const auto& [cloth, face] : pairs) {
        KestStxData data;
        stx->GetData(cloth.c_str(), face, &data, (face & 1) != 0);
    }
    if (pairs.empty()) pairs.emplace_back("x", 0);

    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {32, 32};
    if (FAILED(root->Init(size))) return;
    root->SetDrawTarget(root->GetDrawTarget(), true);
    ref_ptr<KestStxSprite> sprite(new KestStxSprite());
    sprite->SetStxFile(stx.get());
    sprite->STX_SetStand(pairs[0].first.c_str(), pairs[0].second, 0, 0x80402080u);
    sprite->SetPosition(0, 0, 0);
    root->AddChild(sprite.get(), 0);
    for (int32_t at : {0, 2500, 9000}) {
        clock->Reset(at);
        sprite->OnFrame();
    }
    root->FramePass();
    root->RemoveAllChildren();
    pictures->ClearCache();
}

void WriteSeeds(const char* folder) {
    auto write = [&](const char* name, std::vector<uint8_t> bytes, uint8_t selector) {
        bytes.insert(bytes.begin(), selector);
        KestFuzzWriteSeed(folder, name, bytes);
    };
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    auto rect = [&](const char* path, int32_t l, int32_t t, int32_t r, int32_t b) {
        IKCDBDataLongArray* a = info->GetLongArray(path);
        a->SetAt(l, 0);
        a->SetAt(t, 1);
        a->SetAt(r, 2);
        a->SetAt(b, 3);
    };
    rect("StxInfo/rect", 0, 0, 8, 8);
    info->GetLong("StxInfo/face/0")->Set(0);
    info->GetLong("StxInfo/face/1")->Set(0);
    info->GetStringArray("StxInfo/base/0/cloth/c")->SetAt("body", 0);
    info->GetStringArray("StxInfo/base/0/face/0")->SetAt("eye", 0);
    info->GetStringArray("StxInfo/base/0/face/1")->SetAt("eye", 0);
    info->GetStringArray("StxInfo/base/0/face/1")->SetAt("eye", 1);
    info->GetString("LayerInfo/body/0/filename")->Set("a.bmp");
    rect("LayerInfo/body/0/rect", 0, 0, 8, 8);
    info->GetString("LayerInfo/eye/0/filename")->Set("b.bmp");
    info->GetString("LayerInfo/eye/0/option")->Set("eye");
    rect("LayerInfo/eye/0/rect", 2, 2, 6, 6);
    std::vector<uint8_t> file;
    std::string error;
    if (KestWriteStx(info.get(), Pictures(), false, file, error)) write("seed-file", file, 0);
    IKBuffer* raw = nullptr;
    info->SaveToBuffer(&raw);
    if (raw != nullptr) {
        write("seed-info", std::vector<uint8_t>(raw->GetData(), raw->GetData() + raw->GetSize()), 1);
        raw->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    KestFuzzSeedsFromEnvironment(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1 || size > 0x100000) return 0;
    if (data[0] % 2 == 0) {
        Run(std::vector<uint8_t>(data + 1, data + size));
    } else {
        Run(ArchiveWithInfo(data + 1, size - 1));
    }
    // The readers' reports are recorded as message boxes; a record kept from input to input
    // would look like a leak to libFuzzer, which then stops checking for leaks.
    kp::headless::ClearMessageBoxes();
    return 0;
}
