// The common part of the picture loaders.
#include "modules/loader/loader_base.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/guids.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/picture_size.h"
#include "data/size_bound.h"
#include "data/stream.h"
#include "render/bg.h"

namespace {

// Releases an engine object at the end of a scope unless it was handed on.
template <class T>
class Held {
public:
    // Takes over the caller's reference without adding one; null is allowed.
    explicit Held(T* p) : p_(p) {}
    ~Held() {
        if (p_) p_->Release();
    }
    // A copy would release the same reference twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return p_; }
    // Clears the pointer so the destructor releases nothing; the receiver now owns the reference.
    T* hand_on() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_;
};

}  // namespace

// Only peeks: the stream position is put back, so a following Load starts at the same byte. A
// short stream is no error here; checkHead gets the count really read.
HRESULT KestBgLoader::CanLoad(IKStream* stream) {
    if (stream == nullptr) return E_POINTER;
    uint8_t head[160];
    const size_t want = format_.headSize < sizeof head ? format_.headSize : sizeof head;
    const uint32_t position = stream->Tell();
    const uint32_t got = stream->Read(head, static_cast<uint32_t>(want));
    stream->Seek(position);
    return format_.checkHead(head, got);
}

// Decodes everything from the current position to the stream's end. Exceptions are turned into
// HRESULTs here, so none reaches the caller.
HRESULT KestBgLoader::Load(IKStream* stream, IKBg** out, int32_t /*flags*/) {
    if (stream == nullptr || out == nullptr) return E_POINTER;
    try {
        const uint32_t position = stream->Tell();
        const uint32_t size = stream->GetSize();
        // Guards the unsigned subtraction below: position 10 in a stream of 8 bytes would wrap to
        // 4294967294.
        if (position > size) return E_FAIL;
        const uint32_t n = size - position;
        // Must come before the vector is sized, so an oversized file is refused without allocating
        // for it.
        if (!KestStreamSizeRefusal(stream, kKestMaxPictureFile, kKestPictureBoundName).empty()) return E_OUTOFMEMORY;
        kp::PictureData picture;
        std::vector<uint8_t> description;
        {
            std::vector<uint8_t> data(n);
            if (n != 0 && stream->Read(data.data(), n) != n) return E_FAIL;
            // If the decoder leaves these as they are, the description stays empty and MakePicture
            // attaches no "info".
            const uint8_t* info = nullptr;
            uint32_t infoSize = 0;
            const HRESULT hr = format_.decode(data.data(), data.size(), picture, &info, &infoSize);
            if (FAILED(hr)) return hr;
            // The file's bytes go before the surface is made: at most the decoded pixels and
            // the surface are held at once, never the file beside them.
            description.assign(info, info + infoSize);
        }
        return MakePicture(picture, description.data(), static_cast<uint32_t>(description.size()), out);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Writes *out only on full success; on an earlier return the Held objects release whatever was
// made.
HRESULT KestBgLoader::MakePicture(const kp::PictureData& picture, const uint8_t* info, uint32_t infoSize,
                                      IKBg** out) {
    // The row copies below rely on this count: 640 x 480 needs exactly 307200 pixels, or the last
    // rows would read past the end.
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) return E_FAIL;
    IUnknown* made = nullptr;
    HRESULT hr = mng_->CreateInstance(CLSID_KestBg, &made);
    // Success with a null object becomes E_FAIL, since returning hr would report a picture that
    // does not exist.
    if (FAILED(hr) || made == nullptr) return FAILED(hr) ? hr : E_FAIL;
    Held<IKBg> bg(static_cast<IKBg*>(made));
    hr = bg.get()->Create(picture.width, picture.height, picture.alpha, false);
    if (FAILED(hr)) return hr;
    uint32_t** rows = bg.get()->GetRowTable();
    if (rows == nullptr) return E_FAIL;
    const size_t rowBytes = size_t(picture.width) * 4;
    for (int32_t y = 0; y < picture.height; ++y) {
        // Rows are copied one by one because the surface gives each row's address separately,
        // while the decoded pixels lie packed, row y starting at y * width.
        std::memcpy(rows[y], picture.pixels.data() + size_t(y) * size_t(picture.width), rowBytes);
    }
    if (infoSize != 0) {
        IKBuffer* buffer = nullptr;
        hr = MakeDescription(info, infoSize, &buffer);
        if (FAILED(hr)) return hr;
        // Drops this method's own reference at the end of the block, whether or not SetNamedData
        // succeeds.
        Held<IKBuffer> held(buffer);
        hr = bg.get()->SetNamedData("info", buffer);
        if (FAILED(hr)) return hr;
    }
    *out = bg.hand_on();
    return S_OK;
}

// Copies the description into a new buffer and hands it out only after a trial load; the caller
// must release it.
HRESULT KestBgLoader::MakeDescription(const uint8_t* info, uint32_t infoSize, IKBuffer** out) {
    IUnknown* made = nullptr;
    HRESULT hr = mng_->CreateInstance(CLSID_KestBuffer, &made);
    if (FAILED(hr) || made == nullptr) return FAILED(hr) ? hr : E_FAIL;
    Held<IKBuffer> buffer(static_cast<IKBuffer*>(made));
    if (FAILED(buffer.get()->Alloc(infoSize)) || buffer.get()->GetData() == nullptr) return E_OUTOFMEMORY;
    std::memcpy(buffer.get()->GetData(), info, infoSize);

    // The description must load whole: a damaged image fails the picture.
    made = nullptr;
    // The pointer was cleared first so that the null check tests this call and not the buffer made
    // above.
    hr = mng_->CreateInstance(CLSID_KestCDBNode, &made);
    if (FAILED(hr) || made == nullptr) return FAILED(hr) ? hr : E_FAIL;
    Held<IKCDBNode> node(static_cast<IKCDBNode*>(made));
    // The node serves only as a test and is released on return. The result must equal infoSize:
    // for a 100-byte description, 96 fails the whole picture.
    if (node.get()->LoadFromBuffer(buffer.get()) != infoSize) return E_FAIL;
    *out = buffer.hand_on();
    return S_OK;
}
