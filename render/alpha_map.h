// IKAlphaMap: a plane of 8-bit values, one per pixel, rows top to bottom. It is the rule
// image of rule-driven cross fades: a pixel's value decides when it changes from the old
// picture to the new one. A map is made empty at a size, from the grey levels of a picture, or
// read from an "AMAP" file (layout in render/AMAP.md). KestAlphaMap implements it; create one
// by CLSID_KestAlphaMap through the interface manager (KestCreateAlphaMap).
//
// "AMAP" files are outside input (rule names come from the scenario): Load checks every size
// before it allocates and refuses a damaged file with E_FAIL, the map as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKStream;

// The largest width and height of a map, the bound of the picture files.
constexpr int32_t kKestAlphaMapMaxSide = 16384;
// The size of the file header.
constexpr uint32_t kKestAlphaMapHeaderSize = 20;

class IKAlphaMap : public IUnknown {
public:
    // Free, then width x height zero bytes (pitch = width). A side outside 1..16384 leaves the
    // map empty and answers E_FAIL; E_OUTOFMEMORY when the bytes cannot be had.
    virtual HRESULT Create(int32_t width, int32_t height) = 0;
    // Create at the picture's size, then the grey value of every pixel:
    // (R*306 + G*600 + B*117) >> 10, or with the picture's alpha flag on, that sum * A >> 18.
    virtual HRESULT CreateFromPicture(IKBg* picture) = 0;
    virtual HRESULT Free() = 0;
    virtual HRESULT Clear() = 0;
    virtual const SIZE* GetSize() = 0;
    // The first byte; null while the map is empty.
    virtual uint8_t* GetBits() = 0;
    virtual int32_t GetPitch() = 0;
    // Writes the file at the stream's position; E_FAIL for an empty map (nothing written) and
    // on a short write.
    virtual HRESULT Save(IKStream* stream) = 0;
    // Reads a file from the stream's position; E_FAIL (map unchanged) for a damaged file.
    virtual HRESULT Load(IKStream* stream) = 0;
    // Whether 20 bytes starting with "AMAP" follow; the position is kept.
    virtual bool CanLoad(IKStream* stream) = 0;
    virtual ~IKAlphaMap() {}
};

class KestAlphaMap : public KestUnknown<IKAlphaMap> {
public:
    KestAlphaMap() = default;
    ~KestAlphaMap() override = default;
    KestAlphaMap(const KestAlphaMap&) = delete;
    KestAlphaMap& operator=(const KestAlphaMap&) = delete;

    HRESULT Create(int32_t width, int32_t height) override;
    HRESULT CreateFromPicture(IKBg* picture) override;
    HRESULT Free() override;
    HRESULT Clear() override;
    const SIZE* GetSize() override { return &size_; }
    uint8_t* GetBits() override { return bytes_.get(); }
    int32_t GetPitch() override { return pitch_; }
    HRESULT Save(IKStream* stream) override;
    HRESULT Load(IKStream* stream) override;
    bool CanLoad(IKStream* stream) override;

    // Why the last Load refused its file, naming the field and its value (as the log line
    // does); empty after one that loaded.
    const std::string& Refusal() const { return refusal_; }

private:
    std::string refusal_;
    std::unique_ptr<uint8_t[]> bytes_;
    SIZE size_{0, 0};
    int32_t pitch_ = 0;
};

// A new, empty map made by its class identifier; an empty reference when the class is not
// registered.
ref_ptr<IKAlphaMap> KestCreateAlphaMap();

// The grey level of a picture that CreateFromPicture (the grey rule, without alpha) turns into
// `value`: every value from 0 to 254 comes back. The rule's weights give at most 254, so 255
// has none and gives the level of 254.
uint8_t KestAlphaMapGreyLevel(uint8_t value);

// Checks a file header (20 bytes) and the bytes the stream still holds after it; empty when it
// can be read, else the failed check naming the field and its value ("its width is 0 (1 to
// 16384)"). Sets the sides and the packed size.
std::string KestCheckAlphaMapHeader(const uint8_t* header, uint64_t remaining, int32_t& width, int32_t& height,
                                    uint32_t& packedSize);
