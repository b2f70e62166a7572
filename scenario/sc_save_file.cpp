// The save file's writer and block readers (layout in sc_save_file.h).
#include "scenario/sc_save_file.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/le_bytes.h"
#include "data/lzss_buffer.h"
#include "data/secure.h"
#include "data/size_bound.h"
#include "data/stream.h"
#include "render/bg.h"
#include "scenario/sc_save_check.h"

const char kKestSaveMagic[KEST_SAVE_MAGIC_SIZE + 1] = "SAVEDATA_Ver_2.00 \r\n";

namespace {

// A zero-padded text field: at most `size` bytes, no terminator when it fills the field.
void PutText(uint8_t* field, const std::string& text, uint32_t size) {
    const size_t n = std::min<size_t>(std::strlen(text.c_str()), size);
    std::memcpy(field, text.data(), n);
}

std::string GetText(const uint8_t* field, uint32_t size) {
    const void* zero = std::memchr(field, 0, size);
    const size_t n = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool WriteAll(IKStream* out, const void* data, uint32_t size) {
    return size == 0 || out->Write(data, size) == size;
}

uint32_t BytesLeft(IKStream* in) {
    const uint32_t size = in->GetSize();
    const uint32_t at = in->Tell();
    return at < size ? size - at : 0;
}

// One line in the system log per refused save, so that a shared file that does not load can
// be told apart from a missing one; the cause also goes to the caller that asked for it.
HRESULT Refuse(const char* cause, std::string* why) {
    KestSystemLog().Print(std::string("save file refused: ") + cause);
    if (why != nullptr) *why = cause;
    return E_FAIL;
}

HRESULT Unfit(std::string cause, std::string* why) {
    if (why != nullptr) *why = std::move(cause);
    return E_FAIL;
}

// A block's image that Load refused: the cause, with the shape of a key when that was it. The
// refusal stays noted for the caller that names the file.
HRESULT RefuseImage(const char* cause, std::string* why) {
    const std::string refusal = KestCDBRefusal();
    const std::string text = std::string(cause) + (refusal.empty() ? "" : ": " + refusal);
    return Refuse(text.c_str(), why);
}

// Passes the buffer through the cipher made from a key block (encode or decode); the result
// must keep the size.
bool Transform(IKSecureMng* ciphers, const uint8_t* key, bool encode, ref_ptr<IKBuffer>& buffer) {
    IKSecure* raw = nullptr;
    if (FAILED(ciphers->CreateSecure(key, &raw)) || raw == nullptr) return false;
    ref_ptr<IKSecure> cipher;
    cipher.attach(raw);
    IKBuffer* made = nullptr;
    const HRESULT result = encode ? cipher->Encode(buffer.get(), &made) : cipher->Decode(buffer.get(), &made);
    ref_ptr<IKBuffer> next;
    if (made != nullptr) next.attach(made);
    if (FAILED(result) || next.get() == nullptr || next->GetSize() != buffer->GetSize()) return false;
    buffer = next;
    return true;
}

// Cx × cy × 4 for a valid thumbnail size; false for a size outside 0..4096 a side.
bool ThumbBytes(const uint8_t* header, uint32_t& bytes) {
    const int32_t cx = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CX_OFFSET));
    const int32_t cy = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CY_OFFSET));
    if (cx < 0 || cy < 0 || cx > KEST_SAVE_MAX_THUMB_SIDE || cy > KEST_SAVE_MAX_THUMB_SIDE) return false;
    bytes = static_cast<uint32_t>(static_cast<uint64_t>(cx) * static_cast<uint64_t>(cy) * 4u);
    return true;
}

// A save without the check: one written before it, read as it always was, unless its header
// says it was written with the check (its info block or info size is then damaged).
HRESULT MissingCheck(const uint8_t* header, std::string* why) {
    if (!KestSaveHeaderMarked(header)) return S_OK;
    return Refuse("the save's check is missing (its info block or the info size is damaged)", why);
}

// A save that carries the check node: its sum over what follows the header's own sum, read
// from the stream (the thumbnail and the body; the stream is put back after the info block).
// A save written before saves carried one passes as it always did.
HRESULT CheckBlocksAfterInfo(IKStream* in, const uint8_t* header, IKCDBNode* info, std::string* why) {
    uint32_t expected = 0;
    bool differ = false;
    if (!KestTakeSaveCheck(info, expected, differ)) return MissingCheck(header, why);
    if (differ) return Refuse("body checksum mismatch", why);
    uint32_t thumb = 0;
    if (!ThumbBytes(header, thumb)) return Refuse("bad thumbnail size", why);
    const uint64_t rest = uint64_t{thumb} + KestGetLe32(header + KEST_SAVE_STORED_OFFSET);
    // A cut file, or a size changed to claim more than the file holds, is a changed save too:
    // refused here, so that the save screen does not show a picture read from the wrong bytes.
    if (rest > BytesLeft(in)) return Refuse(thumb > BytesLeft(in) ? "thumbnail past the end" : "body past the end", why);
    KestSaveCheckSum sum;
    if (!KestStartSaveCheck(sum, header, info)) return Refuse("damaged info image", why);
    const uint32_t at = in->Tell();
    uint8_t chunk[16384];
    for (uint64_t left = rest; left > 0;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, sizeof chunk));
        if (in->Read(chunk, n) != n) {
            in->Seek(at);
            return Refuse("body cut", why);
        }
        sum.Add(chunk, n);
        left -= n;
    }
    in->Seek(at);
    if (sum.Get() != expected) return Refuse("body checksum mismatch", why);
    return S_OK;
}

}  // namespace

uint32_t KestSaveChecksum(const uint8_t* header) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < KEST_SAVE_CHECKSUM_OFFSET; ++i) sum += i * header[i];
    return sum;
}

KestSaveHeaderFields KestParseSaveHeader(const uint8_t* header) {
    KestSaveHeaderFields f;
    f.appName = GetText(header + KEST_SAVE_APP_OFFSET, KEST_SAVE_NAME_SIZE);
    f.title = GetText(header + KEST_SAVE_TITLE_OFFSET, KEST_SAVE_NAME_SIZE);
    f.checksum = KestGetLe32(header + KEST_SAVE_CHECKSUM_OFFSET);
    f.plainSize = KestGetLe32(header + KEST_SAVE_PLAIN_OFFSET);
    f.storedSize = KestGetLe32(header + KEST_SAVE_STORED_OFFSET);
    f.infoSize = KestGetLe32(header + KEST_SAVE_INFO_OFFSET);
    f.cx = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CX_OFFSET));
    f.cy = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CY_OFFSET));
    return f;
}

ref_ptr<IKSecureMng> KestCreateSaveCiphers() {
    ref_ptr<IKSecureMng> mng;
    if (FAILED(KestCreateInstance<IKSecureMng>(CLSID_KestSecureMng, mng))) mng.release();
    return mng;
}

HRESULT KestWriteSave(IKStream* out, const KestSaveContent& content, IKSecureMng* ciphers) {
    if (out == nullptr || content.body == nullptr || ciphers == nullptr) return E_FAIL;
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE] = {};
    std::memcpy(header, kKestSaveMagic, KEST_SAVE_MAGIC_SIZE);
    PutText(header + KEST_SAVE_APP_OFFSET, content.appName, KEST_SAVE_NAME_SIZE);
    PutText(header + KEST_SAVE_TITLE_OFFSET, content.title, KEST_SAVE_TITLE_ROOM);
    header[KEST_SAVE_MARK_OFFSET] = KEST_SAVE_MARK;
    KestPutLe32(header + KEST_SAVE_CHECKSUM_OFFSET, KestSaveChecksum(header));

    IKBuffer* raw = nullptr;
    const uint32_t plainSize = content.body->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> plain;
    if (raw != nullptr) plain.attach(raw);
    if (plainSize == 0 || plain.get() == nullptr) return E_FAIL;
    KestPutLe32(header + KEST_SAVE_PLAIN_OFFSET, plainSize);

    int32_t cx = 0, cy = 0;
    if (content.thumbnail != nullptr && content.thumbnail->GetRowTable() != nullptr) {
        content.thumbnail->QuerySize(&cx, &cy);
        if (cx < 1 || cy < 1 || cx > KEST_SAVE_MAX_THUMB_SIDE || cy > KEST_SAVE_MAX_THUMB_SIDE) cx = cy = 0;
    }
    KestPutLe32(header + KEST_SAVE_CX_OFFSET, static_cast<uint32_t>(cx));
    KestPutLe32(header + KEST_SAVE_CY_OFFSET, static_cast<uint32_t>(cy));
    std::vector<uint8_t> thumb(static_cast<size_t>(cx) * static_cast<size_t>(cy) * 4);
    if (cx > 0) {
        uint32_t* const* rows = static_cast<const IKBg*>(content.thumbnail)->GetRowTable();
        for (int32_t y = 0; y < cy; ++y) {
            for (int32_t x = 0; x < cx; ++x)
                KestPutLe32(&thumb[(static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)) * 4], rows[y][x]);
        }
    }

    ref_ptr<IKBuffer> body;
    if (FAILED(KestLZSSEncodeToBuffer(body, plain->GetData(), plainSize)) || body.get() == nullptr) return E_FAIL;
    KestPutLe32(header + KEST_SAVE_STORED_OFFSET, body->GetSize());
    for (uint32_t k = 0; k < 4; ++k) {
        const uint8_t* key = ciphers->CreateKeyBlock();
        if (key == nullptr) return E_FAIL;
        uint8_t* slot = header + KEST_SAVE_KEYS_OFFSET + k * kKestKeyBlockSize;
        std::memcpy(slot, key, kKestKeyBlockSize);
        if (!Transform(ciphers, slot, true, body)) return E_FAIL;
    }

    // The info tree without a check it may hold (a tree read from a save), then with the sum of
    // everything after the header's own sum; the check is taken out again after the image is
    // made, so the caller's tree is left as it was given (its image is written as it is). The
    // sum covers the info size, so that size is taken first, from an image with a sum of 0 (the
    // sum's number has a fixed size in the image).
    ref_ptr<IKCDBNode> emptyInfo;
    IKCDBNode* infoTree = content.info;
    if (infoTree == nullptr) {
        emptyInfo = KestCreateCDBNode();
        infoTree = emptyInfo.get();
    }
    if (infoTree == nullptr) return E_FAIL;
    uint32_t given = 0;
    bool differ = false;
    KestTakeSaveCheck(infoTree, given, differ);
    const auto checkedImage = [&](uint32_t value, ref_ptr<IKBuffer>& image) {
        KestPutSaveCheck(infoTree, value);
        IKBuffer* made = nullptr;
        const uint32_t size = infoTree->SaveToBuffer(&made);
        KestTakeSaveCheck(infoTree, given, differ);
        image.release();
        if (made != nullptr) image.attach(made);
        return image.get() != nullptr ? size : 0u;
    };
    ref_ptr<IKBuffer> info;
    const uint32_t infoSize = checkedImage(0, info);
    if (infoSize == 0) return E_FAIL;
    KestPutLe32(header + KEST_SAVE_INFO_OFFSET, infoSize);
    KestSaveCheckSum sum;
    if (!KestStartSaveCheck(sum, header, infoTree)) return E_FAIL;
    sum.Add(thumb.data(), thumb.size());
    sum.Add(body->GetData(), body->GetSize());
    if (checkedImage(sum.Get(), info) != infoSize) return E_FAIL;

    if (!WriteAll(out, header, sizeof header) || !WriteAll(out, info->GetData(), infoSize) ||
        !WriteAll(out, thumb.data(), static_cast<uint32_t>(thumb.size())))
        return E_FAIL;
    return WriteAll(out, body->GetData(), body->GetSize()) ? S_OK : E_FAIL;
}

HRESULT KestCheckSaveHeader(IKStream* in, uint8_t* header, const char* appName, std::string* why) {
    if (in == nullptr || header == nullptr) return Unfit("no file", why);
    if (const std::string large = KestStreamSizeRefusal(in, KEST_SAVE_MAX_FILE, kKestSaveBoundName); !large.empty()) {
        return Unfit(large, why);
    }
    if (in->Read(header, KEST_SC_SAVE_HEADER_SIZE) != KEST_SC_SAVE_HEADER_SIZE)
        return Unfit("shorter than a save's header", why);
    if (std::memcmp(header, kKestSaveMagic, KEST_SAVE_MAGIC_SIZE) != 0) return Unfit("not a save file (bad magic)", why);
    if (appName != nullptr &&
        std::strncmp(reinterpret_cast<const char*>(header + KEST_SAVE_APP_OFFSET), appName, KEST_SAVE_NAME_SIZE) != 0) {
        return Unfit("the save of another application (\"" + GetText(header + KEST_SAVE_APP_OFFSET, KEST_SAVE_NAME_SIZE) +
                         "\", not \"" + appName + "\")",
                     why);
    }
    if (KestSaveChecksum(header) != KestGetLe32(header + KEST_SAVE_CHECKSUM_OFFSET)) return Unfit("checksum mismatch", why);
    return S_OK;
}

HRESULT KestReadSaveInfoBlock(IKStream* in, const uint8_t* header, bool skip, ref_ptr<IKCDBNode>& info, std::string* why) {
    info.release();
    const uint32_t size = KestGetLe32(header + KEST_SAVE_INFO_OFFSET);
    if (size > BytesLeft(in)) return Refuse("info block past the end", why);
    // Read even when skipped: the sum that checks the blocks after it is in it.
    if (size == 0) return MissingCheck(header, why);
    ref_ptr<IKBuffer> bytes = KestCreateBuffer();
    if (bytes.get() == nullptr || FAILED(bytes->Alloc(size)) || in->Read(bytes->GetData(), size) != size)
        return Refuse("info block cut", why);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    if (tree.get() == nullptr || tree->LoadFromBuffer(bytes.get()) == 0) return RefuseImage("damaged info image", why);
    if (FAILED(CheckBlocksAfterInfo(in, header, tree.get(), why))) return E_FAIL;
    if (!skip) info = tree;
    return S_OK;
}

HRESULT KestReadSaveThumbBlock(IKStream* in, const uint8_t* header, bool skip, ref_ptr<IKBg>& picture, std::string* why) {
    picture.release();
    uint32_t bytes = 0;
    if (!ThumbBytes(header, bytes)) return Refuse("bad thumbnail size", why);
    if (bytes > BytesLeft(in)) return Refuse("thumbnail past the end", why);
    if (skip || bytes == 0) {
        in->Seek(in->Tell() + bytes);
        return S_OK;
    }
    const int32_t cx = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CX_OFFSET));
    const int32_t cy = static_cast<int32_t>(KestGetLe32(header + KEST_SAVE_CY_OFFSET));
    ref_ptr<IKBg> made = KestCreateBgSized(cx, cy, false, false);
    if (made.get() == nullptr || made->GetRowTable() == nullptr) return Unfit("the thumbnail cannot be made", why);
    uint32_t** rows = made->GetRowTable();
    std::vector<uint8_t> line(static_cast<size_t>(cx) * 4);
    for (int32_t y = 0; y < cy; ++y) {
        if (in->Read(line.data(), static_cast<uint32_t>(line.size())) != line.size()) return Refuse("thumbnail cut", why);
        for (int32_t x = 0; x < cx; ++x) rows[y][x] = KestGetLe32(&line[static_cast<size_t>(x) * 4]);
    }
    picture = made;
    return S_OK;
}

HRESULT KestReadSaveBodyBlock(IKStream* in, const uint8_t* header, IKSecureMng* ciphers, ref_ptr<IKCDBNode>& body,
                              std::string* why) {
    body.release();
    if (ciphers == nullptr) return Refuse("no cipher module", why);
    const uint32_t stored = KestGetLe32(header + KEST_SAVE_STORED_OFFSET);
    const uint32_t plain = KestGetLe32(header + KEST_SAVE_PLAIN_OFFSET);
    if (stored > BytesLeft(in)) return Refuse("body past the end", why);
    // The codec turns a stored byte into at most nine plain bytes.
    if (plain < 1 || plain > KEST_SAVE_MAX_PLAIN || static_cast<uint64_t>(plain) > uint64_t{stored} * 9u)
        return Refuse("bad body sizes", why);
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (buffer.get() == nullptr || FAILED(buffer->Alloc(stored)) || in->Read(buffer->GetData(), stored) != stored)
        return Refuse("body cut", why);
    for (int32_t k = 3; k >= 0; --k) {
        const uint8_t* key = header + KEST_SAVE_KEYS_OFFSET + static_cast<uint32_t>(k) * kKestKeyBlockSize;
        if (!Transform(ciphers, key, false, buffer)) return Refuse("body cipher failed", why);
    }
    ref_ptr<IKBuffer> expanded;
    if (FAILED(KestLZSSDecodeToBuffer(expanded, buffer->GetData(), stored, plain)) || expanded.get() == nullptr ||
        expanded->GetSize() != plain)
        return Refuse("body does not expand", why);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    if (tree.get() == nullptr || tree->LoadFromBuffer(expanded.get()) == 0) return RefuseImage("damaged body image", why);
    body = tree;
    return S_OK;
}
