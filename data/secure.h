// The cipher manager and cipher objects of the cipher module (module/secure.dll).
//
// Archives and save files pass their bytes through these objects. The module registers the
// manager's factory when it is loaded; every user creates its own manager by class
// identifier through the interface manager when it needs one. The transformation is
// obfuscation.
//
// What callers rely on:
// - Encode and Decode return a new buffer of exactly the input's size.
// - Each call transforms its buffer on its own: blocks can be decoded in any order and again.
// - Decode on an object made from the same 16 bytes gives back what Encode was given.
// - CreateKeyBlock gives a fresh 16-byte block on every call; CreateSecure accepts any
//   16 bytes, zero blocks included.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBuffer;

constexpr uint32_t kKestKeyBlockSize = 16;

class IKSecure : public IUnknown {
public:
    virtual HRESULT Encode(IKBuffer* in, IKBuffer** out) = 0;
    virtual HRESULT Decode(IKBuffer* in, IKBuffer** out) = 0;
    virtual ~IKSecure() {}
};

class IKSecureMng : public IUnknown {
public:
    // Kept for the interface's slot order; nothing calls it.
    virtual HRESULT Reserved() = 0;
    // A new 16-byte key block. The pointer stays valid until the next call on this manager
    // (or its destruction): callers copy the bytes at once.
    virtual const uint8_t* CreateKeyBlock() = 0;
    // A cipher object made from the 16 bytes at `key` (with one reference for the caller).
    virtual HRESULT CreateSecure(const uint8_t* key, IKSecure** out) = 0;
    virtual ~IKSecureMng() {}
};
