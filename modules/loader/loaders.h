// The four picture loaders of the module.
#pragma once
#include "modules/loader/loader_base.h"

// ".pgx": the engine's own format, with its description.
class KestLoaderPgx final : public KestBgLoaderBase {
public:
    using KestBgLoaderBase::KestBgLoaderBase;

protected:
    size_t HeadSize() const override;
    HRESULT CheckHead(const uint8_t* head, size_t size) override;
    HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                   uint32_t* infoSize) override;
};

// ".bmp": uncompressed 24 and 32-bit bitmaps.
class KestLoaderBmp final : public KestBgLoaderBase {
public:
    using KestBgLoaderBase::KestBgLoaderBase;

protected:
    size_t HeadSize() const override;
    HRESULT CheckHead(const uint8_t* head, size_t size) override;
    HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                   uint32_t* infoSize) override;
};

// ".jpg" through libjpeg.
class KestLoaderJpg final : public KestBgLoaderBase {
public:
    using KestBgLoaderBase::KestBgLoaderBase;

protected:
    size_t HeadSize() const override;
    HRESULT CheckHead(const uint8_t* head, size_t size) override;
    HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                   uint32_t* infoSize) override;
};

// ".png" through libpng.
class KestLoaderPng final : public KestBgLoaderBase {
public:
    using KestBgLoaderBase::KestBgLoaderBase;

protected:
    size_t HeadSize() const override;
    HRESULT CheckHead(const uint8_t* head, size_t size) override;
    HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                   uint32_t* infoSize) override;
};
