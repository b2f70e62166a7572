// The four picture formats: what each accepts and which reader decodes it.
#include "modules/loader/loaders.h"

#include "core/guids.h"
#include "data/picture_bmp.h"
#include "data/picture_pgx.h"

namespace {

// ".pgx": CanLoad checks the whole header.
HRESULT CheckPgx(const uint8_t* head, size_t size) {
    KestPgxHeader header;
    return KestReadPgxHeader(head, size, header);
}

// ".bmp": CanLoad checks the file and information headers (the rows are checked by Load).
HRESULT CheckBmp(const uint8_t* head, size_t size) {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    return KestReadBmpHeader(head, size, false, width, height, alpha);
}

HRESULT DecodeBmp(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**, uint32_t*) {
    return KestDecodeBmp(data, size, picture);
}

// ".jpg" and ".png": CanLoad checks the signature.
HRESULT CheckJpg(const uint8_t* head, size_t size) { return kp::IsJpegSignature(head, size) ? S_OK : E_FAIL; }

HRESULT DecodeJpg(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**, uint32_t*) {
    return kp::DecodeJpeg(data, size, picture) ? S_OK : E_FAIL;
}

HRESULT CheckPng(const uint8_t* head, size_t size) { return kp::IsPngSignature(head, size) ? S_OK : E_FAIL; }

HRESULT DecodePng(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**, uint32_t*) {
    return kp::DecodePng(data, size, picture) ? S_OK : E_FAIL;
}

}  // namespace

const KestLoaderClass kKestLoaderClasses[4] = {
    {&CLSID_KestLoaderPgx, {kKestPgxHeaderSize, CheckPgx, KestDecodePgx}},
    {&CLSID_KestLoaderBmp, {14 + 124, CheckBmp, DecodeBmp}},
    {&CLSID_KestLoaderJpg, {3, CheckJpg, DecodeJpg}},
    {&CLSID_KestLoaderPng, {8, CheckPng, DecodePng}},
};
