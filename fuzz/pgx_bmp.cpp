// Fuzz target for the engine's own picture readers: ".pgx" (header, LZSS-packed pixels and the
// description image) and ".bmp". Every input goes through both; a picture that decodes is
// written again by the engine's writer and must read back to the same pixels.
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzPgx(data, size);
    FuzzBmp(data, size);
    return 0;
}
