// Configuration-database images with one deeply nested key (see deep_image.h).
#include "tools/common/deep_image.h"

#include <string>

#include "data/cdb.h"
#include "data/le_bytes.h"

namespace {

// Builds a database image in memory as a flat entry table, a block of zero-terminated names and a
// 4-byte data block, written in that order after the header. Entries refer to their parent by
// index and to their name by offset, so the table and names are completed before any size is
// written. The shape decides whether the depth comes from parent links or from slashes inside one
// name.
struct Entry {
    uint32_t name;  // offset in the name block
    int32_t parent;
    int32_t type;
    uint32_t dataOffset;
    uint32_t dataSize;
};

// Callers check that levels is above 0 first, since a negative count would become a huge reserve.
std::string Path(int32_t levels) {
    std::string path;
    path.reserve(static_cast<size_t>(levels) * 2);
    for (int32_t i = 0; i < levels; ++i) path += i == 0 ? "a" : "/a";
    return path;
}

}  // namespace

std::vector<uint8_t> KestDeepCDBImage(int32_t levels, KestDeepShape shape) {
    std::vector<Entry> entries;
    std::string names(1, '\0');  // the top's empty name at offset 0
    auto name = [&](const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(names.size());
        names += text;
        names += '\0';
        return at;
    };
    entries.push_back({0, -1, KEST_CDB_NODE, 0, 0});
    int32_t deepest = 0;
    if (shape == KestDeepShape::kChain) {
        const uint32_t a = name("a");
        // The size is read before the push, so the parent is the entry added last: level 1 gets
        // parent 0, level 2 parent 1.
        for (int32_t i = 0; i < levels; ++i) entries.push_back({a, static_cast<int32_t>(entries.size()) - 1, KEST_CDB_NODE, 0, 0});
        deepest = static_cast<int32_t>(entries.size()) - 1;
    } else if (shape == KestDeepShape::kOneName && levels > 0) {
        entries.push_back({name(Path(levels)), 0, KEST_CDB_NODE, 0, 0});
        deepest = 1;
    }
    // For kValueName `deepest` is still 0, so the value hangs from the top and its name alone
    // carries the depth.
    const uint32_t v = name(shape == KestDeepShape::kValueName && levels > 0 ? Path(levels) + "/v" : "v");
    entries.push_back({v, deepest, KEST_CDB_LONG, 0, 4});

    std::vector<uint8_t> image = {'C', 'D', 'B', 'D'};
    KestAppendLe32(image, static_cast<uint32_t>(entries.size()));
    // Six 32-bit fields make an entry 24 bytes. With kOneName and 2 levels, 3 entries and 7 name
    // bytes give 79; the data size follows separately.
    KestAppendLe32(image, static_cast<uint32_t>(entries.size() * 24 + names.size()));
    KestAppendLe32(image, 4);
    for (const Entry& e : entries) {
        KestAppendLe32(image, e.name);
        KestAppendLe32(image, 0);
        KestAppendLe32(image, static_cast<uint32_t>(e.parent));
        KestAppendLe32(image, static_cast<uint32_t>(e.type));
        KestAppendLe32(image, e.dataOffset);
        KestAppendLe32(image, e.dataSize);
    }
    image.insert(image.end(), names.begin(), names.end());
    KestAppendLe32(image, 7);
    return image;
}
