/*
 * Opens enciphered archives for reading and drives the writing of new ones. Open deciphers the
 * header, takes the place and keys of the index from it, and keeps the deciphered index tree.
 * OpenFile then looks a name up in that tree and turns its record into a stream that deciphers the
 * member on demand. Writing is a separate session: CreateFile or Create starts a creator object,
 * the Add calls forward to it, and EndCreate finishes and drops it. The creator has its own index,
 * so members being added cannot be found through OpenFile.
 */
#include "data/archive.h"

#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/data_keys.h"
#include "data/file_stream.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "platform/text.h"

// "??archive_version", the byte 0x0B, "ersion".
const char kKestArchiveVersionName[] = "\?\?archive_version\v" "ersion";

namespace {

constexpr char kMagic21[] = "KestArchiveData2.1";
constexpr char kMagic20[] = "KestArchiveData2.0";
// The length without the terminating zero, which the arrays hold but the comparison must leave
// out.
constexpr size_t kMagicSize = 18;

ref_ptr<IKBuffer> NewBuffer(uint32_t n) {
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (buffer.get() != nullptr) buffer->Alloc(n);
    return buffer;
}

}  // namespace

std::string KestArchiveUpperName(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // A trail byte can have the value of a lower-case letter: in 0x83 0x61 the second byte
        // equals 'a', and capitalising it would make another character. A lead byte at the very
        // end just ends the loop.
        if (kp::IsSjisLead(c)) {
            ++i;  // the trail byte stays as it is
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

ref_ptr<IKBuffer> KestArchiveCipher(IKSecure* cipher, IKBuffer* in, bool encode) {
    ref_ptr<IKBuffer> out;
    if (cipher == nullptr || in == nullptr) return out;
    IKBuffer* raw = nullptr;
    HRESULT hr = encode ? cipher->Encode(in, &raw) : cipher->Decode(in, &raw);
    if (FAILED(hr) || raw == nullptr) return out;
    // The cipher hands the new buffer out with one reference: this holder takes it over.
    out.attach(raw);
    return out;
}

namespace {

// Yields an empty reference when the manager is missing or refuses the key.
ref_ptr<IKSecure> MakeCipher(IKSecureMng* mng, const uint8_t* key) {
    ref_ptr<IKSecure> out;
    IKSecure* raw = nullptr;
    if (mng != nullptr && SUCCEEDED(mng->CreateSecure(key, &raw)) && raw != nullptr) out.attach(raw);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KestArchive2

KestArchive2::KestArchive2() = default;

KestArchive2::~KestArchive2() = default;

HRESULT KestArchive2::Open(IKStream* stream) {
    // Dropping the old index first and storing the new one only as the last step means a failed
    // Open leaves OpenFile and GetIndex returning E_FAIL, even if an earlier Open had succeeded.
    index_.release();
    upperNames_ = true;
    if (stream == nullptr) return E_FAIL;
    base_ = stream->Tell();
    if (FAILED(KestCreateInstance<IKSecureMng>(CLSID_KestSecureMng, mng_)) || mng_.get() == nullptr) return E_FAIL;
    stream_.reset(stream);
    const uint32_t streamSize = stream->GetSize();
    streamSize_ = streamSize;

    ref_ptr<IKBuffer> sealed = NewBuffer(kHeaderSize);
    if (sealed.get() == nullptr || stream->Read(sealed->GetData(), kHeaderSize) != kHeaderSize) return E_FAIL;
    ref_ptr<IKSecure> headerCipher = MakeCipher(mng_.get(), KestGetDataKeys().archiveHeaderKey);
    ref_ptr<IKBuffer> header = KestArchiveCipher(headerCipher.get(), sealed.get(), false);
    if (header.get() == nullptr || header->GetSize() != kHeaderSize) return E_FAIL;
    const uint8_t* h = header->GetData();

    const char* version;
    bool upper = true;
    if (std::memcmp(h, kMagic21, kMagicSize) == 0) {
        version = "2.1";
    } else if (std::memcmp(h, kMagic20, kMagicSize) == 0) {
        version = "2.0";
        upper = false;
    } else {
        return E_FAIL;
    }
    upperNames_ = upper;

    // The index must lie inside the stream: a larger one is damaged and is not allocated.
    const uint32_t indexOffset = KestGetLe32(h + 84);
    const uint32_t indexSize = KestGetLe32(h + 88);
    // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus size 0x20
    // would become 0x10 and pass the check.
    if (uint64_t{indexOffset} + indexSize > streamSize) return E_FAIL;
    stream->Seek(indexOffset);
    ref_ptr<IKBuffer> image = NewBuffer(indexSize);
    if (image.get() == nullptr) return E_FAIL;
    if (indexSize != 0 && stream->Read(image->GetData(), indexSize) != indexSize) return E_FAIL;

    // The creator applies index ciphers 0, 1, 2, 3 in that order, so the layers come off from 3
    // down to 0. The keys sit at header bytes 20, 36, 52 and 68, ending at 84 where the index
    // offset begins. Each pass must keep the size, since the image is later read as indexSize
    // bytes.
    for (int k = 3; k >= 0; --k) {
        ref_ptr<IKSecure> cipher = MakeCipher(mng_.get(), h + 20 + 16 * k);
        if (cipher.get() == nullptr) return E_FAIL;
        image = KestArchiveCipher(cipher.get(), image.get(), false);
        if (image.get() == nullptr || image->GetSize() != indexSize) return E_FAIL;
    }

    ref_ptr<IKCDBNode> index = KestCreateCDBNode();
    if (index.get() == nullptr) return E_FAIL;
    {
        // The stream is a view of the bytes owned by image, so its scope ends while image is still
        // alive.
        ref_ptr<KestMemStream> view(new KestMemStream(image->GetData(), indexSize));
        if (index->Load(view.get()) == 0) return E_FAIL;
    }
    index->GetString(kKestArchiveVersionName)->Set(version);
    index_ = index;
    return S_OK;
}

HRESULT KestArchive2::OpenFile(const char* name, IKStream** out) {
    if (out == nullptr || name == nullptr || index_.get() == nullptr || stream_.get() == nullptr) return E_FAIL;
    // The lookup must follow the rule the names were stored by: in a 2.1 archive "a.txt" finds
    // "A.TXT", while in a 2.0 archive the case has to match.
    std::string path = upperNames_ ? KestArchiveUpperName(name) : std::string(name);
    IKCDBData* data = index_->GetData(path.c_str());
    // The type is checked before the cast, because a path can also name a value that is not a
    // member record, such as the version string Open adds.
    if (data == nullptr || data->GetType() != KEST_CDB_BINARY) return E_FAIL;
    auto* binary = static_cast<IKCDBDataBinary*>(data);
    const uint8_t* record = binary->GetPointer();
    if (record == nullptr || binary->GetSize() < kRecordSize) return E_FAIL;

    const uint32_t size = KestGetLe32(record + 4);
    const uint32_t offset = KestGetLe32(record + 8);
    if (uint64_t{offset} + size > streamSize_) return E_FAIL;

    stream_->Seek(base_);
    ref_ptr<IKSecure> ciphers[4];
    IKSecure* raw[4];
    // The four key blocks start at record bytes 12, 28, 44 and 60 and end at 76, the full record
    // size. The local references keep the ciphers alive until the member stream has been
    // constructed from the raw pointers.
    for (int k = 0; k < 4; ++k) {
        ciphers[k] = MakeCipher(mng_.get(), record + 12 + 16 * k);
        raw[k] = ciphers[k].get();
    }
    auto* member = new KestArchiveStream2(stream_.get(), raw, offset, size);
    // This reference belongs to the caller, who must release it.
    member->AddRef();
    *out = member;
    return S_OK;
}

HRESULT KestArchive2::GetIndex(IKCDBNode** out) {
    if (out == nullptr) return E_FAIL;
    return index_.copy_to(out);
}

HRESULT KestArchive2::CreateFile(const char* path) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!file->Open(path, "wb")) return E_FAIL;
    const HRESULT hr = Create(file.get());
    if (FAILED(hr)) {
        file->Discard();
        return hr;
    }
    // Kept only once the header placeholder stage has succeeded, so that EndCreate can commit or
    // discard the file.
    createdFile_ = file;
    return hr;
}

HRESULT KestArchive2::Create(IKStream* stream) {
    // A creator exists only between a successful Create and EndCreate; outside that span the Add
    // calls return E_FAIL. Calling Create again drops an unfinished creator.
    creator_.reset(new KestArchive2Creator(createVersion20_));
    HRESULT hr = creator_->Begin(stream);
    if (FAILED(hr)) creator_.release();
    return hr;
}

HRESULT KestArchive2::AddMemory(const char* name, const void* data, uint32_t count) {
    if (creator_.get() == nullptr) return E_FAIL;
    return creator_->AddMemory(name, data, count);
}

HRESULT KestArchive2::AddStream(const char* name, IKStream* input, uint32_t unused) {
    if (creator_.get() == nullptr) return E_FAIL;
    return creator_->AddStream(name, input, unused);
}

HRESULT KestArchive2::Reserved(void* unused) {
    if (creator_.get() == nullptr) return E_FAIL;
    return creator_->Reserved(unused);
}

HRESULT KestArchive2::EndCreate() {
    if (creator_.get() == nullptr) return E_FAIL;
    HRESULT hr = creator_->Finish();
    // Released whether or not Finish succeeded, so a failed archive cannot be finished again. This
    // also drops the creator's hold on the output before the file is committed.
    creator_.release();
    if (createdFile_.get() != nullptr) {
        // A file of CreateFile replaces the older one only when the archive was written whole.
        if (FAILED(hr)) createdFile_->Discard();
        if (SUCCEEDED(hr) && !createdFile_->Commit()) hr = E_FAIL;
        createdFile_.release();
    }
    return hr;
}
