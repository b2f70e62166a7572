// The common part of the picture loaders: reading the stream, and making the picture and its
// description through the interface manager (the module keeps no engine state of its own, so
// everything it hands out is an engine object made by its class identifier).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/interface_mng.h"
#include "core/object.h"
#include "platform/picture_codec.h"
#include "render/bg_loader.h"

// Largest stream a loader reads (a 16384 x 16384 picture stored without compression, plus
// headers).
constexpr uint64_t kKestLoaderMaxInput = (uint64_t(1) << 30) + (uint64_t(1) << 20);

class IKBuffer;

class KestBgLoaderBase : public KestUnknown<IKBgLoader> {
public:
    explicit KestBgLoaderBase(IKInterfaceMng* mng) : mng_(mng) {}

    // Reads the first HeadSize() bytes (fewer at the end of the stream), puts the position
    // back and asks CheckHead. E_POINTER without a stream.
    HRESULT CanLoad(IKStream* stream) override;
    HRESULT Reserved() override { return E_NOTIMPL; }
    // Reads the stream from its position to its end (E_FAIL when it ends early), decodes it,
    // and makes the picture (with the description as its "info" data when there is one).
    HRESULT Load(IKStream* stream, IKBg** out, int32_t flags) override;

protected:
    virtual size_t HeadSize() const = 0;
    virtual HRESULT CheckHead(const uint8_t* head, size_t size) = 0;
    // Decodes a whole file. *info / *infoSize point at a "CDBD" description inside data, or
    // stay null / 0.
    virtual HRESULT Decode(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                           uint32_t* infoSize) = 0;

private:
    HRESULT MakePicture(const kp::PictureData& picture, const uint8_t* info, uint32_t infoSize, IKBg** out);
    // A new engine buffer holding the description, once an engine node has read it whole.
    HRESULT MakeDescription(const uint8_t* info, uint32_t infoSize, IKBuffer** buffer);

    IKInterfaceMng* mng_;
};
