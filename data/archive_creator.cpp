// KestArchive2Creator: writes a version 2.1 archive (or, behind a test switch, 2.0).
#include <algorithm>
#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/data_keys.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "data/secure.h"

namespace {

ref_ptr<IKSecure> MakeCipher(IKSecureMng* mng, const uint8_t* key) {
    ref_ptr<IKSecure> out;
    IKSecure* raw = nullptr;
    if (mng != nullptr && SUCCEEDED(mng->CreateSecure(key, &raw)) && raw != nullptr) out.attach(raw);
    return out;
}

// Copies a fresh key block from the manager; false when it could not make one.
bool NewKeyBlock(IKSecureMng* mng, uint8_t* out) {
    const uint8_t* block = mng->CreateKeyBlock();
    if (block == nullptr) return false;
    std::memcpy(out, block, kKestKeyBlockSize);
    return true;
}

}  // namespace

KestArchive2Creator::KestArchive2Creator(bool legacyVersion20) : legacy_(legacyVersion20) {}

KestArchive2Creator::~KestArchive2Creator() = default;

uint32_t KestArchive2Creator::WriteOut(const void* data, uint32_t n) {
    const uint32_t written = out_->Write(data, n);
    if (written != n) writeFailed_ = true;
    return written;
}

HRESULT KestArchive2Creator::Begin(IKStream* out) {
    if (out == nullptr) return E_FAIL;
    if (FAILED(KestCreateInstance<IKSecureMng>(CLSID_KestSecureMng, mng_)) || mng_.get() == nullptr) return E_FAIL;
    out_.reset(out);
    base_ = out->Tell();
    index_ = KestCreateCDBNode();
    if (index_.get() == nullptr) return E_FAIL;

    std::memset(header_, 0, sizeof header_);
    std::memcpy(header_, legacy_ ? "KestArchiveData2.0" : "KestArchiveData2.1", 18);
    for (int k = 0; k < 4; ++k) {
        if (!NewKeyBlock(mng_.get(), header_ + 20 + 16 * k)) return E_FAIL;
    }
    WriteOut(header_, kHeaderSize);  // placeholder, replaced by Finish
    next_ = kHeaderSize;
    writeFailed_ = false;
    return S_OK;
}

HRESULT KestArchive2Creator::AddMemory(const char* name, const void* data, uint32_t count) {
    if (data == nullptr && count != 0) return E_FAIL;
    // The fixed view never writes to the caller's bytes.
    ref_ptr<KestMemStream> view(new KestMemStream(const_cast<void*>(data), count));
    return AddStream(name, view.get(), 0);
}

HRESULT KestArchive2Creator::AddStream(const char* name, IKStream* input, uint32_t) {
    if (name == nullptr || input == nullptr || out_.get() == nullptr) return E_FAIL;
    const std::string path = legacy_ ? std::string(name) : KestArchiveUpperName(name);
    // A second member stored at a name already taken would replace the first one's record, and
    // a name nested past the index's bound would get none: either member would be lost from the
    // archive without a word, so it is refused before any of its bytes are written.
    if (index_->GetData(path.c_str()) != nullptr || KestCDBPathTooDeep(index_.get(), path)) return E_FAIL;
    const uint32_t start = input->Tell();
    const uint32_t total = input->GetSize();
    const uint32_t size = total > start ? total - start : 0;
    // Offsets are 32-bit fields: a member that would end past them could not be found.
    if (uint64_t{next_} + size > UINT32_MAX) return E_FAIL;

    uint8_t record[KestArchive2::kRecordSize] = {};
    KestPutLe32(record + 4, size);
    KestPutLe32(record + 8, next_);

    HRESULT result = S_OK;
    uint32_t stored = 0;
    if (size != 0) {
        ref_ptr<IKSecure> ciphers[4];
        for (int k = 0; k < 4; ++k) {
            if (!NewKeyBlock(mng_.get(), record + 12 + 16 * k)) return E_FAIL;
            ciphers[k] = MakeCipher(mng_.get(), record + 12 + 16 * k);
            if (ciphers[k].get() == nullptr) return E_FAIL;
        }
        uint32_t remaining = size;
        for (uint32_t block = 0; remaining != 0; ++block) {
            const uint32_t n = std::min(remaining, KestArchive2::kBlockSize);
            ref_ptr<IKBuffer> plain = KestCreateBuffer();
            if (plain.get() == nullptr) return E_FAIL;
            plain->Alloc(n);
            const uint32_t got = input->Read(plain->GetData(), n);
            // An input that ends before its announced size would leave the member short:
            // stop instead of waiting for bytes that never come.
            if (got != n) {
                result = E_FAIL;
                break;
            }
            ref_ptr<IKBuffer> sealed = KestArchiveCipher(ciphers[block % 4].get(), plain.get(), true);
            if (sealed.get() == nullptr || sealed->GetSize() != n) {
                result = E_FAIL;
                break;
            }
            stored += WriteOut(sealed->GetData(), n);
            remaining -= n;
        }
    }
    // Later members start after whatever reached the output.
    next_ += stored;
    if (SUCCEEDED(result)) {
        index_->GetBinary(path.c_str())->SetData(record, sizeof record);
    }
    input->Seek(start);
    return result;
}

HRESULT KestArchive2Creator::Reserved(void*) { return E_FAIL; }

HRESULT KestArchive2Creator::Finish() {
    if (out_.get() == nullptr || index_.get() == nullptr) return E_FAIL;
    ref_ptr<KestMemStream> image(new KestMemStream());
    index_->Save(image.get());
    const uint32_t imageSize = image->GetSize();
    if (uint64_t{next_} + imageSize > UINT32_MAX) return E_FAIL;  // the index must end within the 32-bit offsets
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (buffer.get() == nullptr) return E_FAIL;
    buffer->Alloc(imageSize);
    image->Seek(0);
    image->Read(buffer->GetData(), imageSize);

    for (int k = 0; k < 4; ++k) {
        ref_ptr<IKSecure> cipher = MakeCipher(mng_.get(), header_ + 20 + 16 * k);
        buffer = KestArchiveCipher(cipher.get(), buffer.get(), true);
        if (buffer.get() == nullptr || buffer->GetSize() != imageSize) return E_FAIL;
    }
    KestPutLe32(header_ + 84, out_->Tell() - base_);
    KestPutLe32(header_ + 88, imageSize);
    WriteOut(buffer->GetData(), imageSize);

    const uint32_t end = out_->Tell();
    out_->Seek(base_);
    ref_ptr<IKBuffer> plainHeader = KestCreateBuffer();
    if (plainHeader.get() == nullptr) return E_FAIL;
    plainHeader->Alloc(kHeaderSize);
    std::memcpy(plainHeader->GetData(), header_, kHeaderSize);
    ref_ptr<IKSecure> headerCipher = MakeCipher(mng_.get(), KestGetDataKeys().archiveHeaderKey);
    ref_ptr<IKBuffer> sealed = KestArchiveCipher(headerCipher.get(), plainHeader.get(), true);
    if (sealed.get() == nullptr || sealed->GetSize() != kHeaderSize) return E_FAIL;
    WriteOut(sealed->GetData(), kHeaderSize);
    out_->Seek(end);
    return writeFailed_ ? E_FAIL : S_OK;
}
