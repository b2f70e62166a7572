// The picture loader: reading the stream, and making the picture and its
// description through the interface manager (the module keeps no engine state of its own, so
// everything it hands out is an engine object made by its class identifier).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/interface_mng.h"
#include "core/object.h"
#include "platform/picture_codec.h"
#include "render/bg_loader.h"

class IKBuffer;

// What sets one picture format apart: how many leading bytes CanLoad reads, how it judges
// them, and the reader that decodes a whole file. decode sets *info / *infoSize to a "CDBD"
// description inside data, or leaves them null / 0.
struct KestPictureFormat {
    size_t headSize;
    HRESULT (*checkHead)(const uint8_t* head, size_t size);
    HRESULT (*decode)(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize);
};

class KestBgLoader final : public KestUnknown<IKBgLoader> {
public:
    KestBgLoader(IKInterfaceMng* mng, const KestPictureFormat& format) : mng_(mng), format_(format) {}

    // Reads the first headSize bytes (fewer at the end of the stream), puts the position back
    // and asks the format. E_POINTER without a stream.
    HRESULT CanLoad(IKStream* stream) override;
    HRESULT Reserved() override { return E_NOTIMPL; }
    // Reads the stream from its position to its end (E_FAIL when it ends early), decodes it,
    // and makes the picture (with the description as its "info" data when there is one).
    HRESULT Load(IKStream* stream, IKBg** out, int32_t flags) override;

private:
    HRESULT MakePicture(const kp::PictureData& picture, const uint8_t* info, uint32_t infoSize, IKBg** out);
    // A new engine buffer holding the description, once an engine node has read it whole.
    HRESULT MakeDescription(const uint8_t* info, uint32_t infoSize, IKBuffer** buffer);

    IKInterfaceMng* mng_;
    const KestPictureFormat& format_;
};
