// Archives (format version 2): one file holding many named members, every byte of which
// passes through the cipher module's objects.
//
// Layout (little-endian): a 92-byte header passed through the header cipher (made from the
// header key record, a setting: data/data_keys.h); the members, one after the other, each
// in blocks of 0x20000 bytes passed through member cipher (block number mod 4); then the
// index, a "CDBD" image passed through the four index ciphers in turn.
//
// Plain header: magic "KestArchiveData2.1" (reading also accepts "KestArchiveData2.0"),
// 2 zero bytes, index key blocks 0..3 (16 bytes each), index offset, index size.
// Every member is a Binary value of the index at the member's path, holding its 76-byte
// record: 0, size, offset, member key blocks 0..3. Version 2.1 stores names upper-cased
// (ASCII letters only; a double-byte character is kept as it is).
//
// Reading never trusts the file: the index must lie inside the stream, a member record must
// hold 76 bytes and its data must lie inside the stream.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/object.h"
#include "data/file_stream.h"
#include "data/stream.h"
#include "platform/types.h"

class IKBuffer;
class IKCDBNode;
class IKSecure;
class IKSecureMng;
class KestArchive2Creator;

// The name of the String value that Open adds to the root of the index in memory ("2.1" or
// "2.0"); it is never written to a file: "??archive_version", a vertical tab, "ersion".
extern const char kKestArchiveVersionName[];

// The member-name rule of version 2.1: ASCII "a".."z" become capitals; a CP932 lead byte
// keeps itself and the byte after it.
std::string KestArchiveUpperName(std::string_view name);

class IKArchive : public IUnknown {
public:
    // Opens an archive from a stream whose position 0 is the archive's first byte.
    virtual HRESULT Open(IKStream* stream) = 0;
    // A new read-only stream over a member.
    virtual HRESULT OpenFile(const char* name, IKStream** out) = 0;
    // The index tree, with a reference added; E_FAIL before a successful Open.
    virtual HRESULT GetIndex(IKCDBNode** out) = 0;
    // Create on a new file (a CP932 name in the game folder, opened "wb").
    virtual HRESULT CreateFile(const char* path) = 0;
    virtual HRESULT Create(IKStream* stream) = 0;
    virtual HRESULT AddMemory(const char* name, const void* data, uint32_t count) = 0;
    virtual HRESULT AddStream(const char* name, IKStream* input, uint32_t unused) = 0;
    virtual HRESULT Reserved(void* unused) = 0;  // always E_FAIL
    virtual HRESULT EndCreate() = 0;
    virtual ~IKArchive() {}
};

// Builds a new archive (version 2.1) on an output stream.
class KestArchive2Creator : public KestObject {
public:
    static constexpr uint32_t kHeaderSize = 92;

    explicit KestArchive2Creator(bool legacyVersion20 = false);
    ~KestArchive2Creator() override;

    virtual HRESULT Begin(IKStream* out);
    virtual HRESULT AddMemory(const char* name, const void* data, uint32_t count);
    // Adds the bytes from the input's position to its end; the input is put back where it was.
    // E_FAIL when the input delivers fewer bytes than its size announced, and, before anything is
    // written, for a name stored as an earlier member's (version 2.1 stores names upper-cased:
    // "a.txt" after "A.TXT"), nested deeper than the index can hold, or ending past 4 GiB - 1
    // (offsets are 32-bit fields).
    virtual HRESULT AddStream(const char* name, IKStream* input, uint32_t unused);
    virtual HRESULT Reserved(void* unused);
    // Writes the index and the final header. E_FAIL when any write to the output fell short or
    // the index would end past 4 GiB - 1.
    virtual HRESULT Finish();

private:
    uint32_t WriteOut(const void* data, uint32_t n);

    uint8_t header_[kHeaderSize] = {};
    uint32_t base_ = 0;
    uint32_t next_ = 0;
    ref_ptr<IKStream> out_;
    ref_ptr<IKCDBNode> index_;
    ref_ptr<IKSecureMng> mng_;
    bool legacy_ = false;     // test switch: write a version 2.0 archive (names as given)
    bool writeFailed_ = false;
};

class KestArchive2 : public KestUnknown<IKArchive> {
public:
    static constexpr uint32_t kHeaderSize = 92;
    static constexpr uint32_t kBlockSize = 0x20000;
    static constexpr uint32_t kRecordSize = 76;
    static constexpr uint32_t kCachedBlocks = 3;

    KestArchive2();
    ~KestArchive2() override;

    HRESULT Open(IKStream* stream) override;
    HRESULT OpenFile(const char* name, IKStream** out) override;
    HRESULT GetIndex(IKCDBNode** out) override;
    HRESULT CreateFile(const char* path) override;
    HRESULT Create(IKStream* stream) override;
    HRESULT AddMemory(const char* name, const void* data, uint32_t count) override;
    HRESULT AddStream(const char* name, IKStream* input, uint32_t unused) override;
    HRESULT Reserved(void* unused) override;
    HRESULT EndCreate() override;

    // Test switch: the next Create writes a version 2.0 archive (magic "KestArchiveData2.0",
    // names stored as given), as older tools did.
    void SetCreateVersion20ForTests(bool on) { createVersion20_ = on; }

private:
    bool upperNames_ = true;
    uint32_t base_ = 0;
    uint32_t streamSize_ = 0;  // the stream's size at Open: members must lie inside it
    ref_ptr<IKCDBNode> index_;
    ref_ptr<IKSecureMng> mng_;
    ref_ptr<IKStream> stream_;
    ref_ptr<KestArchive2Creator> creator_;
    // The file CreateFile writes: put in place by EndCreate when the archive is whole.
    ref_ptr<KestFileStream> createdFile_;
    bool createVersion20_ = false;
};

// A read-only stream over one member: blocks are deciphered on demand and the three most
// recently used clear blocks are kept.
class KestArchiveStream2 : public KestUnknown<IKStream> {
public:
    KestArchiveStream2(IKStream* archive, IKSecure* const ciphers[4], uint32_t offset, uint32_t size);
    ~KestArchiveStream2() override;

    uint32_t Read(void* dst, uint32_t n) override;
    uint32_t Write(const void* src, uint32_t n) override;  // stores nothing: 0
    uint32_t Seek(uint32_t position) override;            // clamps to the size: 0
    uint32_t GetSize() override;
    uint32_t Tell() override;

private:
    struct CachedBlock {
        ref_ptr<IKBuffer> clear;
        uint32_t block;
    };
    IKBuffer* LoadBlock(uint32_t block);

    ref_ptr<IKStream> archive_;
    ref_ptr<IKSecure> ciphers_[4];
    uint32_t offset_;
    uint32_t size_;
    uint32_t position_ = 0;
    std::vector<CachedBlock> cache_;  // most recently used first
};

// Passes a buffer through a cipher object; an empty reference on failure.
ref_ptr<IKBuffer> KestArchiveCipher(IKSecure* cipher, IKBuffer* in, bool encode);
