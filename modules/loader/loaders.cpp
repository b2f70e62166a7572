// The four picture loaders: what each accepts and which reader decodes it.
#include "modules/loader/loaders.h"

#include "data/picture_bmp.h"
#include "data/picture_pgx.h"

// ---------------------------------------------------------------------------------------------
// ".pgx": CanLoad checks the whole header.

size_t KestLoaderPgx::HeadSize() const { return kKestPgxHeaderSize; }

HRESULT KestLoaderPgx::CheckHead(const uint8_t* head, size_t size) {
    KestPgxHeader header;
    return KestReadPgxHeader(head, size, header);
}

HRESULT KestLoaderPgx::Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                              uint32_t* infoSize) {
    return KestDecodePgx(data, size, picture, info, infoSize);
}

// ---------------------------------------------------------------------------------------------
// ".bmp": CanLoad checks the file and information headers (the rows are checked by Load).

size_t KestLoaderBmp::HeadSize() const { return 14 + 124; }

HRESULT KestLoaderBmp::CheckHead(const uint8_t* head, size_t size) {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    return KestReadBmpHeader(head, size, false, width, height, alpha);
}

HRESULT KestLoaderBmp::Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**,
                              uint32_t*) {
    return KestDecodeBmp(data, size, picture);
}

// ---------------------------------------------------------------------------------------------
// ".jpg" and ".png": CanLoad checks the signature.

size_t KestLoaderJpg::HeadSize() const { return 3; }

HRESULT KestLoaderJpg::CheckHead(const uint8_t* head, size_t size) {
    return kp::IsJpegSignature(head, size) ? S_OK : E_FAIL;
}

HRESULT KestLoaderJpg::Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**,
                              uint32_t*) {
    return kp::DecodeJpeg(data, size, picture) ? S_OK : E_FAIL;
}

size_t KestLoaderPng::HeadSize() const { return 8; }

HRESULT KestLoaderPng::CheckHead(const uint8_t* head, size_t size) {
    return kp::IsPngSignature(head, size) ? S_OK : E_FAIL;
}

HRESULT KestLoaderPng::Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t**,
                              uint32_t*) {
    return kp::DecodePng(data, size, picture) ? S_OK : E_FAIL;
}
