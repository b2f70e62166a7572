// Fuzz target for the engine's own picture readers: ".pgx" (header, LZSS-packed pixels and the
// description image) and ".bmp". Every input goes through both; a picture that decodes is
// written again by the engine's writer and must read back to the same pixels. With
// KEST_FUZZ_SEEDS=<folder> (scripts/fuzz sets it) the target first writes a ".pgx" with a
// description and ".bmp" files of each depth the writer makes, so both readers are reached:
//   scripts/fuzz pgx_bmp [seconds]
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/picture_bmp.h"
#include "data/picture_pgx.h"
#include "fuzz/seeds.h"

namespace {

void FuzzPgx(const uint8_t* data, size_t size) {
    KestPgxHeader header;
    const bool headerOk = SUCCEEDED(KestReadPgxHeader(data, size, header));
    kp::PictureData picture;
    const uint8_t* info = nullptr;
    uint32_t infoSize = 0;
    if (FAILED(KestDecodePgx(data, size, picture, &info, &infoSize))) return;
    if (!headerOk || picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) __builtin_trap();
    if (infoSize != 0) {
        // The loader module reads the description with the engine's configuration database.
        std::vector<uint8_t> copy(info, info + infoSize);
        ref_ptr<IKCDBNode> node = KestCreateCDBNode();
        ref_ptr<KestMemStream> in(new KestMemStream(copy.data(), infoSize));
        node->Load(in.get());
    }
    std::vector<uint8_t> again;
    if (KestEncodePgx(picture, info, infoSize, again) != S_OK) __builtin_trap();
    kp::PictureData back;
    if (KestDecodePgx(again.data(), again.size(), back, nullptr, nullptr) != S_OK || back.pixels != picture.pixels ||
        back.alpha != picture.alpha) {
        __builtin_trap();
    }
}

void FuzzBmp(const uint8_t* data, size_t size) {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    const bool headerOk = SUCCEEDED(KestReadBmpHeader(data, size, false, width, height, alpha));
    kp::PictureData picture;
    if (FAILED(KestDecodeBmp(data, size, picture))) return;
    if (!headerOk || picture.width != width || picture.height != height || picture.alpha != alpha) __builtin_trap();
    std::vector<uint8_t> again;
    if (KestEncodeBmp(picture, 32, (data[0] & 1) != 0, again) != S_OK) __builtin_trap();
    kp::PictureData back;
    if (KestDecodeBmp(again.data(), again.size(), back) != S_OK || back.pixels != picture.pixels) __builtin_trap();
}

void WriteSeeds(const char* folder) {
    kp::PictureData picture;
    picture.width = 5;
    picture.height = 3;
    picture.alpha = true;
    for (uint32_t i = 0; i < 15; ++i) picture.pixels.push_back((i * 0x11u) << 24 | i * 0x010203u);
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    info->GetLong("PgxInfo/num")->Set(1);
    info->GetLong("PgxInfo/width")->Set(5);
    info->GetLong("PgxInfo/height")->Set(3);
    IKCDBDataLongArray* rect = info->GetLongArray("LayerInfo/%parts/0/rect");
    const int32_t box[4] = {0, 0, 5, 3};
    for (int32_t i = 0; i < 4; ++i) rect->SetAt(box[i], i);
    IKBuffer* image = nullptr;
    info->SaveToBuffer(&image);
    std::vector<uint8_t> bytes;
    if (image != nullptr &&
        KestEncodePgx(picture, image->GetData(), image->GetSize(), bytes) == S_OK) {
        KestFuzzWriteSeed(folder, "seed-pgx", bytes);
    }
    if (image != nullptr) image->Release();
    const struct {
        const char* name;
        int32_t bits;
        bool topDown;
    } bmps[] = {{"seed-bmp32", 32, false}, {"seed-bmp24", 24, true}};
    for (const auto& b : bmps) {
        bytes.clear();
        if (KestEncodeBmp(picture, b.bits, b.topDown, bytes) == S_OK) KestFuzzWriteSeed(folder, b.name, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    KestFuzzSeedsFromEnvironment(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzPgx(data, size);
    FuzzBmp(data, size);
    return 0;
}
