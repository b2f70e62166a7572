// IKBgLoader: a picture loader, one class per file type. The loader module registers them
// under the class identifiers CLSID_KestLoaderPgx/Bmp/Jpg/Png; the picture manager makes a new
// loader for every load and releases it afterwards.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKStream;

class IKBgLoader : public IUnknown {
public:
    // Not negative when this loader can read the stream from its current position, which it
    // leaves where it found it.
    virtual HRESULT CanLoad(IKStream* stream) = 0;
    // A slot the picture manager does not use; E_NOTIMPL.
    virtual HRESULT Reserved() = 0;
    // Reads the picture from the stream's position to its end. When not negative, *out holds a
    // new picture with one reference for the caller; otherwise *out is untouched. flags: 0.
    virtual HRESULT Load(IKStream* stream, IKBg** out, int32_t flags) = 0;
    virtual ~IKBgLoader() {}
};
