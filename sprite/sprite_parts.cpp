// KestSpriteParts: the state set of a parts sprite (see sprite_parts.h).
#include "sprite/sprite_parts.h"

#include <cstring>

#include "core/text_scanner.h"

// Keeps a set of state names parsed from separated text and answers queries on it. SetState,
// AddState and RemoveState all read their text through SplitStates, and the comparison here gives
// the set its order, which GetStateAt exposes by index. A name that is a prefix of another sorts
// first, so "on" comes before "on2".
bool KestSpriteParts::ByteLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = n > 0 ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    return c != 0 ? c < 0 : a.size() < b.size();
}

KestSpriteParts::KestSpriteParts() { flags_ = kFlagDrawable; }

KestSpriteParts::~KestSpriteParts() = default;

std::vector<std::string> KestSpriteParts::SplitStates(const char* states) {
    std::vector<std::string> out;
    KestTextScanner scan(states, false);
    std::string name;
    for (;;) {
        // The end of the text is handled like a separator so that the last name is stored too:
        // "on||focus|" gives "on" and "focus".
        if (scan.IsEnd() || scan.PeekChar() == '|') {
            if (!name.empty()) out.push_back(name);
            name.clear();
            if (scan.IsEnd()) break;
        } else {
            name += scan.GetChar();
        }
        scan.Advance();
    }
    return out;
}

HRESULT KestSpriteParts::SetState(const char* states) {
    names_.clear();
    states_.clear();
    return AddState(states);
}

HRESULT KestSpriteParts::AddState(const char* states) {
    for (std::string& name : SplitStates(states)) states_.insert(std::move(name));
    return S_OK;
}

HRESULT KestSpriteParts::RemoveState(const char* states) {
    for (const std::string& name : SplitStates(states)) states_.erase(name);
    return S_OK;
}

const char* KestSpriteParts::GetStateAt(int32_t n) {
    if (n < 0 || static_cast<size_t>(n) >= states_.size()) return nullptr;
    // Walks the set from its start, so the cost grows with n. The returned text belongs to the set
    // and lasts only until that name is removed.
    auto it = states_.begin();
    std::advance(it, n);
    return it->c_str();
}

bool KestSpriteParts::HasState(const char* name) { return name != nullptr && states_.count(name) != 0; }

int32_t KestSpriteParts::GetNameCount() { return static_cast<int32_t>(names_.size()); }

intptr_t KestSpriteParts::GetPartsInfo() { return 0; }
