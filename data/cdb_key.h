// Names and paths of the configuration database.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/hash_string.h"
#include "platform/types.h"

// The key of a node's two tables: the name (CP932 bytes) and its engine hash.
class keyName {
public:
    keyName() = default;
    virtual ~keyName() = default;
    keyName(const keyName&) = default;
    keyName& operator=(const keyName&) = default;

    // Stores the text. A "/" or "\" outside double-byte characters refuses it: the warning box
    // shows the name and the result is E_FAIL, with the text kept and the hash unchanged.
    // Otherwise the hash is computed and the result is 0.
    HRESULT Set(std::string_view text);
    // Stores a name known to hold no separator (a path segment): no check, no warning.
    void SetUnchecked(std::string_view text) {
        text_.assign(text.data(), text.size());
        hash_ = KestStringHash(text);
    }

    const std::string& text() const { return text_; }
    uint32_t hash() const { return hash_; }

private:
    uint32_t hash_ = KestStringHash({});
    std::string text_;
};

// True when the name holds a "/" or "\" outside double-byte characters.
bool KestCDBNameHasSeparator(std::string_view name);

// Walks the segments of a path. A lead byte always takes the next byte with it; "/" and "\"
// elsewhere separate. A separator at the start or right after another gives an empty
// segment (the root); a final separator ends the last segment and gives nothing more; a lead
// byte that is the last byte of the path belongs to the last segment.
class KestCDBPathWalker {
public:
    explicit KestCDBPathWalker(std::string_view path) : path_(path) {}
    // The next segment (without its separator); false when the path is used up.
    bool Next(std::string_view& segment);

private:
    std::string_view path_;
    size_t pos_ = 0;
};

// Splits a value path: the node path up to and including the last separator, and the value
// name after it ("a/b/c" -> "a/b/" and "c"; "c" -> "" and "c"; "a/" -> "a/" and "").
void KestCDBSplitPath(std::string_view path, std::string_view& nodePath, std::string_view& name);

// True when resolving the path would leave the node it starts from: it has an empty segment
// (a leading separator or two in a row), which stands for the root of the tree.
bool KestCDBPathLeavesNode(std::string_view path);

// The bucket of a name's hash in a table of m buckets (m >= 1). Buckets are enumerated in
// ascending order and split one at a time as the table grows.
uint32_t KestCDBBucket(uint32_t hash, uint32_t m);
