// The binary "CDBD" image of a configuration subtree.
//
//   header   16 bytes: "CDBD", entry count, size of entry table + name block, size of data block
//   entries  24 bytes each: name offset, reserved 0, parent index (signed, -1 for the top),
//            type (signed: -1 node, 0 none, 1, 2, 16, 32, 256), data offset, data size
//   names    zero-terminated, found through the entries' offsets
//   data     one record per value, found through the entries' offsets
//
// Entries run in pre-order: the saved node, its values in enumeration order, then each child
// (in enumeration order) with its own values and children. All integers little-endian.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/report.h"
#include "data/cdb_depth.h"
#include "data/cdb_node.h"
#include "data/cdb_values.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "data/size_bound.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kEntrySize = 24;

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

std::string Hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%08x", v);
    return buf;
}

// One entry of an image being written.
struct SaveEntry {
    IKCDBNode* node;   // set for a node entry
    IKCDBData* value;  // set for a value entry
    int32_t parent;
};

// Numbers the subtree in pre-order with a stack of the nodes still to visit (each with its
// parent's index), so that the writer's own depth does not follow the tree's.
void Number(KestCDBNode* top, std::vector<SaveEntry>& out) {
    std::vector<std::pair<KestCDBNode*, int32_t>> stack{{top, -1}};
    std::vector<KestCDBNode*> children;
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        const int32_t self = static_cast<int32_t>(out.size());
        out.push_back({node, nullptr, parent});
        node->values().ForEach([&](const KestCDBNode::ValueTable::Entry& e) { out.push_back({nullptr, e.value.get(), self}); });
        children.clear();
        node->children().ForEach([&](const KestCDBNode::ChildTable::Entry& e) { children.push_back(e.value.get()); });
        // The first child must come off the stack first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, self});
    }
}

// Levels that a name adds below its parent entry's node: the segments of the node part of a
// value's name, of the whole name of a node.
int32_t NameLevels(const char* name, bool isNode) {
    std::string_view nodePath = name;
    std::string_view valueName;
    if (!isNode) KestCDBSplitPath(name, nodePath, valueName);
    return KestCDBPathReach(nodePath, 0);
}

void WriteRecord(IKCDBData* value, std::vector<uint8_t>& data) {
    const int32_t type = value->GetType();
    switch (type) {
    case KEST_CDB_LONG:
        KestAppendLe32(data, static_cast<uint32_t>(static_cast<IKCDBDataLong*>(value)->Get()));
        break;
    case KEST_CDB_STRING: {
        const char* text = static_cast<IKCDBDataString*>(value)->Get();
        const size_t len = std::strlen(text);
        KestAppendLe32(data, static_cast<uint32_t>(len));
        PutBytes(data, text, len);
        break;
    }
    case KEST_CDB_LONGARRAY: {
        auto* array = static_cast<IKCDBDataLongArray*>(value);
        const int32_t count = array->GetCount();
        KestAppendLe32(data, static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) KestAppendLe32(data, static_cast<uint32_t>(array->GetAt(i)));
        break;
    }
    case KEST_CDB_STRINGARRAY: {
        auto* array = static_cast<IKCDBDataStringArray*>(value);
        const int32_t count = array->GetCount();
        KestAppendLe32(data, static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const char* text = array->GetAt(i);
            const size_t len = std::strlen(text);
            KestAppendLe32(data, static_cast<uint32_t>(len));
            PutBytes(data, text, len);
        }
        break;
    }
    case KEST_CDB_BINARY: {
        auto* binary = static_cast<IKCDBDataBinary*>(value);
        const uint32_t size = binary->GetSize();
        KestAppendLe32(data, size);
        if (size) PutBytes(data, binary->GetPointer(), size);
        break;
    }
    default:
        KestFatal().Print(std::string(kp::Lit("KestCDBNode::Save 存在してはいけないデータタイプ ")) +
                          Hex8(static_cast<uint32_t>(type)));
    }
}

// Reads up to n bytes in pieces, so a damaged size never allocates more than the stream holds.
void ReadUpTo(IKStream* stream, uint32_t n, std::vector<uint8_t>& out) {
    constexpr uint32_t kPiece = 1u << 16;
    out.clear();
    while (out.size() < n) {
        const uint32_t want = std::min<uint32_t>(kPiece, n - static_cast<uint32_t>(out.size()));
        const size_t at = out.size();
        out.resize(at + want);
        const uint32_t got = stream->Read(out.data() + at, want);
        out.resize(at + got);
        if (got < want) break;
    }
}

// Reads the data block as the stream would: reads past the available bytes come back short.
class RecordReader {
public:
    RecordReader(const std::vector<uint8_t>& data, uint32_t offset) : data_(data), pos_(offset) {}
    uint32_t Read(void* dst, uint32_t n) {
        const uint32_t avail = pos_ < data_.size() ? static_cast<uint32_t>(data_.size() - pos_) : 0;
        const uint32_t k = std::min(n, avail);
        if (k) std::memcpy(dst, data_.data() + pos_, k);
        pos_ += k;
        read_ += k;
        return k;
    }
    // Reads a 32-bit value; false when fewer than 4 bytes came.
    bool ReadU32(uint32_t& v) {
        uint8_t b[4] = {};
        const bool ok = Read(b, 4) == 4;
        v = KestGetLe32(b);
        return ok;
    }
    uint32_t available() const { return pos_ < data_.size() ? static_cast<uint32_t>(data_.size() - pos_) : 0; }
    uint32_t bytesRead() const { return read_; }

private:
    const std::vector<uint8_t>& data_;
    uint32_t pos_;
    uint32_t read_ = 0;
};

struct LoadEntry {
    int32_t parent;
    int32_t type;
    uint32_t dataOffset;
    uint32_t dataSize;
    const char* name;
};

bool KnownType(int32_t type) {
    switch (type) {
    case KEST_CDB_NODE:
    case KEST_CDB_NONE:
    case KEST_CDB_LONG:
    case KEST_CDB_LONGARRAY:
    case KEST_CDB_STRING:
    case KEST_CDB_STRINGARRAY:
    case KEST_CDB_BINARY:
        return true;
    default:
        return false;
    }
}

// The most elements of `unit` bytes that fit in a record of `size` bytes after its count.
uint32_t Room(uint32_t size, uint32_t unit) { return size >= 4 ? (size - 4) / unit : 0; }

enum class RecordResult { Ok, Short, Bad };

// Reads one record into a fresh value of its type at the entry's name under `node`.
RecordResult ReadRecord(KestCDBNode* node, const LoadEntry& e, RecordReader& in) {
    switch (e.type) {
    case KEST_CDB_LONG: {
        uint32_t v = 0;
        IKCDBDataLong* value = node->GetLong(e.name);
        in.ReadU32(v);
        value->Set(static_cast<int32_t>(v));
        break;
    }
    case KEST_CDB_STRING: {
        IKCDBDataString* value = node->GetString(e.name);
        uint32_t len = 0;
        if (!in.ReadU32(len)) break;
        if (len > Room(e.dataSize, 1)) return RecordResult::Bad;
        std::string text(len, '\0');
        text.resize(in.Read(text.data(), len));
        value->Set(text.c_str());  // up to the first zero byte
        break;
    }
    case KEST_CDB_LONGARRAY: {
        IKCDBDataLongArray* value = node->GetLongArray(e.name);
        uint32_t count = 0;
        if (!in.ReadU32(count)) break;
        if (count > Room(e.dataSize, 4)) return RecordResult::Bad;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            if (!in.ReadU32(v)) break;
            value->SetAt(static_cast<int32_t>(v), static_cast<int32_t>(i));
        }
        break;
    }
    case KEST_CDB_STRINGARRAY: {
        IKCDBDataStringArray* value = node->GetStringArray(e.name);
        uint32_t count = 0;
        if (!in.ReadU32(count)) break;
        if (count > Room(e.dataSize, 4)) return RecordResult::Bad;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t len = 0;
            if (!in.ReadU32(len)) break;
            if (len > e.dataSize - std::min(in.bytesRead(), e.dataSize)) return RecordResult::Bad;
            std::string text(std::min(len, in.available()), '\0');
            text.resize(in.Read(text.data(), static_cast<uint32_t>(text.size())));
            value->SetAt(text.c_str(), static_cast<int32_t>(i));
            if (text.size() < len) break;
        }
        break;
    }
    case KEST_CDB_BINARY: {
        IKCDBDataBinary* value = node->GetBinary(e.name);
        uint8_t b[4] = {};
        if (in.Read(b, 4) == 0) break;  // no byte count at all: the value stays empty
        const uint32_t size = KestGetLe32(b);
        if (size > Room(e.dataSize, 1)) return RecordResult::Bad;
        ref_ptr<IKBuffer> buffer = KestCreateBuffer();
        if (!buffer) return RecordResult::Short;
        const uint32_t got = std::min(size, in.available());
        buffer->Alloc(got);
        if (got) in.Read(buffer->GetData(), got);
        value->SetBuffer(buffer.get());
        break;
    }
    default:
        return RecordResult::Bad;
    }
    return in.bytesRead() == e.dataSize ? RecordResult::Ok : RecordResult::Short;
}

}  // namespace

uint32_t KestCDBNode::Save(IKStream* stream) {
    if (!stream) return 0;
    std::vector<SaveEntry> entries;
    Number(this, entries);
    const uint32_t count = static_cast<uint32_t>(entries.size());

    std::vector<uint8_t> image;
    image.reserve(kHeaderSize + kEntrySize * count);
    PutBytes(image, "CDBD", 4);
    KestAppendLe32(image, count);
    KestAppendLe32(image, 0);
    KestAppendLe32(image, 0);
    image.resize(kHeaderSize + static_cast<size_t>(kEntrySize) * count, 0);

    const size_t namesStart = image.size();
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < count; ++i) {
        const SaveEntry& e = entries[i];
        const size_t at = kHeaderSize + static_cast<size_t>(kEntrySize) * i;
        const char* name = e.node ? e.node->GetName() : e.value->GetName();
        KestPutLe32(&image[at], static_cast<uint32_t>(image.size() - namesStart));
        PutBytes(image, name, std::strlen(name) + 1);
        KestPutLe32(&image[at + 8], static_cast<uint32_t>(e.parent));
        if (e.node) {
            KestPutLe32(&image[at + 12], static_cast<uint32_t>(KEST_CDB_NODE));
            continue;
        }
        const int32_t type = e.value->GetType();
        KestPutLe32(&image[at + 12], static_cast<uint32_t>(type));
        if (type == KEST_CDB_NONE) continue;
        const size_t before = data.size();
        WriteRecord(e.value, data);
        KestPutLe32(&image[at + 16], static_cast<uint32_t>(before));
        KestPutLe32(&image[at + 20], static_cast<uint32_t>(data.size() - before));
    }
    KestPutLe32(&image[8], static_cast<uint32_t>(image.size() - kHeaderSize));
    KestPutLe32(&image[12], static_cast<uint32_t>(data.size()));
    image.insert(image.end(), data.begin(), data.end());
    if (image.size() > 0xFFFFFFFFull) return 0;
    return stream->Write(image.data(), static_cast<uint32_t>(image.size()));
}

uint32_t KestCDBNode::Load(IKStream* stream) {
    KestCDBClearRefusal();
    Empty();
    if (!stream) return 0;
    // An image is read whole: a stream past the bound is refused before a byte is read.
    if (const std::string large = KestStreamSizeRefusal(stream, kKestMaxWholeFile, "any data image"); !large.empty()) {
        KestCDBNoteRefusal(large);
        return 0;
    }
    const uint32_t start = stream->Tell();
    uint8_t header[kHeaderSize];
    if (stream->Read(header, kHeaderSize) != kHeaderSize) {
        KEST_TRACE("KestCDBNode::Load データエラー(0)");
        return 0;
    }
    if (std::memcmp(header, "CDBD", 4) != 0) {
        KEST_TRACE("KestCDBNode::Load データエラー(0-1)");
        return 0;
    }
    const uint32_t count = KestGetLe32(header + 4);
    const uint32_t headSize = KestGetLe32(header + 8);
    const uint32_t dataSize = KestGetLe32(header + 12);
    const uint64_t imageSize = uint64_t{kHeaderSize} + headSize + dataSize;
    // The entry table must fit in its block, and the image in a 32-bit stream.
    if (uint64_t{kEntrySize} * count > headSize || uint64_t{start} + imageSize > 0xFFFFFFFFull) return 0;
    std::vector<uint8_t> head;
    ReadUpTo(stream, headSize, head);
    if (head.size() != headSize) {
        KEST_TRACE("KestCDBNode::Load データエラー(1)");
        return 0;
    }

    // Check every entry before anything is built: a damaged image leaves the node empty.
    const uint32_t namesStart = kEntrySize * count;
    const uint32_t namesSize = headSize - namesStart;
    std::vector<LoadEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = head.data() + static_cast<size_t>(kEntrySize) * i;
        LoadEntry& e = entries[i];
        const uint32_t nameOffset = KestGetLe32(p);
        e.parent = static_cast<int32_t>(KestGetLe32(p + 8));
        e.type = static_cast<int32_t>(KestGetLe32(p + 12));
        e.dataOffset = KestGetLe32(p + 16);
        e.dataSize = KestGetLe32(p + 20);
        if (!KnownType(e.type) || e.parent >= static_cast<int32_t>(i) || nameOffset >= namesSize) return 0;
        const uint8_t* name = head.data() + namesStart + nameOffset;
        if (!std::memchr(name, 0, namesSize - nameOffset)) return 0;  // the name must end inside its block
        e.name = reinterpret_cast<const char*>(name);
        if (e.type != KEST_CDB_NODE && e.type != KEST_CDB_NONE &&
            uint64_t{e.dataOffset} + e.dataSize > dataSize)
            return 0;
    }
    // No key may lie deeper than the bound below the top of the tree: the levels of every
    // entry that will be placed, from its parent's, before anything is built.
    {
        std::vector<int32_t> level(count, -1);
        const int32_t top = KestCDBNodeDepth(this);
        for (uint32_t i = 0; i < count; ++i) {
            const LoadEntry& e = entries[i];
            if (e.type == KEST_CDB_NONE) continue;
            const bool isNode = e.type == KEST_CDB_NODE;
            int32_t at = -1;
            if (isNode && e.parent == -1) {
                at = top;
            } else if (e.parent >= 0 && level[e.parent] >= 0 && !KestCDBPathLeavesNode(e.name)) {
                at = level[e.parent] + NameLevels(e.name, isNode);
            }
            if (at > kKestCDBMaxDepth) {
                KestCDBNoteRefusal();
                KEST_TRACE("KestCDBNode::Load: a key is too deeply nested");
                return 0;
            }
            if (isNode) level[i] = at;
        }
    }
    std::vector<uint8_t> data;
    ReadUpTo(stream, dataSize, data);

    // Nodes first, in index order; a name is resolved as a path below its parent's node,
    // but never to a place outside the node being loaded.
    std::vector<KestCDBNode*> placed(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const LoadEntry& e = entries[i];
        if (e.type != KEST_CDB_NODE) continue;
        if (e.parent == -1) {
            placed[i] = this;
        } else if (e.parent >= 0 && placed[e.parent] && !KestCDBPathLeavesNode(e.name)) {
            placed[i] = placed[e.parent]->Resolve(e.name, true);
        }
    }
    // Then the values, in index order.
    for (uint32_t i = 0; i < count; ++i) {
        const LoadEntry& e = entries[i];
        if (e.type == KEST_CDB_NODE || e.type == KEST_CDB_NONE) continue;
        if (e.parent < 0 || !placed[e.parent] || KestCDBPathLeavesNode(e.name)) continue;
        RecordReader in(data, e.dataOffset);
        const RecordResult r = ReadRecord(placed[e.parent], e, in);
        if (r == RecordResult::Bad) {
            Empty();
            return 0;
        }
        if (r == RecordResult::Short) {
            KEST_TRACE("データエラー発生 :at %s", e.name);
            break;  // the values read so far stay
        }
    }
    stream->Seek(start + static_cast<uint32_t>(imageSize));
    return static_cast<uint32_t>(imageSize);
}

uint32_t KestCDBNode::SaveToBuffer(IKBuffer** out) {
    if (out) *out = nullptr;
    ref_ptr<KestMemStream> image(new KestMemStream());
    const uint32_t written = Save(image.get());
    ref_ptr<IKBuffer> buffer = KestCreateBuffer();
    if (buffer && out) {
        const uint32_t size = image->GetSize();
        buffer->Alloc(size);
        image->Seek(0);
        if (size) image->Read(buffer->GetData(), size);
        buffer.copy_to(out);
    }
    return written;
}

uint32_t KestCDBNode::LoadFromBuffer(IKBuffer* buffer) {
    if (!buffer) {
        Empty();
        return 0;
    }
    ref_ptr<KestMemStream> view(new KestMemStream(buffer->GetData(), buffer->GetSize()));
    return Load(view.get());
}
