/*
 * Cuts configuration paths into names and turns name hashes into table buckets. The scans step by
 * whole CP932 characters, so they agree on what a separator is. A walker keeps its own position
 * and yields one segment per Next call, as a view into the caller's path, which must outlive it.
 */
#include "data/cdb_key.h"

#include "core/report.h"
#include "platform/text.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The position after the character that starts at pos (a lead byte takes the next byte).
size_t NextChar(std::string_view s, size_t pos) {
    return pos + kp::SjisCharLen(s, pos);
}

}  // namespace

bool KestCDBNameHasSeparator(std::string_view name) {
    for (size_t i = 0; i < name.size(); i = NextChar(name, i)) {
        // A CP932 trail byte may be 0x5C, the code of "\"; i lands on character starts, so such a
        // byte is not taken for a separator.
        if (!kp::IsSjisLead(static_cast<unsigned char>(name[i])) && IsSeparator(name[i])) return true;
    }
    return false;
}

HRESULT keyName::Set(std::string_view text) {
    text_.assign(text.data(), text.size());
    if (KestCDBNameHasSeparator(text)) {
        KestWarning().Print(std::string(kp::Lit("キー名として異常です ")) + text_);
        return E_FAIL;
    }
    hash_ = KestStringHash(text);
    return S_OK;
}

bool KestCDBPathWalker::Next(std::string_view& segment) {
    if (pos_ >= path_.size()) return false;
    const size_t start = pos_;
    while (pos_ < path_.size()) {
        const char c = path_[pos_];
        if (!kp::IsSjisLead(static_cast<unsigned char>(c)) && IsSeparator(c)) {
            segment = path_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        pos_ = NextChar(path_, pos_);
    }
    segment = path_.substr(start);
    return true;
}

void KestCDBSplitPath(std::string_view path, std::string_view& nodePath, std::string_view& name) {
    size_t cut = 0;  // just after the last separator
    for (size_t i = 0; i < path.size(); i = NextChar(path, i)) {
        if (!kp::IsSjisLead(static_cast<unsigned char>(path[i])) && IsSeparator(path[i])) cut = i + 1;
    }
    nodePath = path.substr(0, cut);
    name = path.substr(cut);
}

bool KestCDBPathLeavesNode(std::string_view path) {
    KestCDBPathWalker walker(path);
    std::string_view segment;
    while (walker.Next(segment)) {
        // "a//b" gives true; "a/" and the empty path give false.
        if (segment.empty()) return true;
    }
    return false;
}

uint32_t KestCDBBucket(uint32_t hash, uint32_t m) {
    // One step of the Park-Miller minimal standard generator (Schrage's form) over the
    // scrambled hash, then linear-hashing bucket selection.
    const int32_t x = static_cast<int32_t>(hash ^ 0xDEADBEEFu);
    const int32_t q = x / 127773;
    const int32_t r = x - 127773 * q;
    int64_t t = 16807ll * r - 2836ll * q;
    if (t < 0) t += 2147483647;
    // The mask is the smallest 2^k - 1, at least 1, that covers m - 1; a result past the last
    // bucket then loses the mask's top bit. With m = 5 the mask is 7, so 5, 6 and 7 fold to 1, 2
    // and 3.
    uint32_t mask = 1;
    while (mask < m - 1) mask = mask * 2 + 1;
    uint32_t b = static_cast<uint32_t>(t) & mask;
    if (b >= m) b -= (mask + 1) / 2;
    return b;
}
