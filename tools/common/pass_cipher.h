// A cipher manager whose ciphers hand back their input unchanged and whose key blocks are a
// fixed 16 bytes, for fuzz targets and tests that need to see a format's own bytes rather
// than ciphered noise. Register it before anything creates the cipher manager (the first
// registration of a class wins):
//   KestRegisterPassCipher();
#pragma once
#include <cstdint>

#include "core/object.h"
#include "data/secure.h"

class KestPassSecureMng : public KestUnknown<IKSecureMng> {
public:
    HRESULT Reserved() override { return S_OK; }
    const uint8_t* CreateKeyBlock() override { return block_; }
    HRESULT CreateSecure(const uint8_t* key, IKSecure** out) override;

    // The block every CreateKeyBlock hands out (zero by default).
    static uint8_t* KeyBlock();

private:
    uint8_t* block_ = KeyBlock();
};

// Registers KestPassSecureMng under CLSID_KestSecureMng in the current interface manager.
HRESULT KestRegisterPassCipher();
