// The play states a run has shown pages in, compared whole: the state rule of the scenario
// tools' runs (PageLoopWatch in run_end.h) ends a run only when a page comes again in a state
// that is truly the same, never because two states share a hash.
//
//   LoopStates<> states;
//   if (const uint32_t first = states.Find({stack, local, global, tables}, page)) ... page
//   `page` repeats page `first`
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesttool {

// Hash: the hash of a part's image (a parameter so that tests can make every part collide).
template <class Hash = std::hash<std::string>>
class LoopStates {
public:
    // The number remembered with the state made of `parts` (the same parts, in the same order,
    // every time), else 0, and `number` is remembered with it. The parts are taken (moved into
    // the store when new), so that a page's images are not copied again.
    uint32_t Find(std::vector<std::string> parts, uint32_t number) {
        if (parts_.size() < parts.size()) parts_.resize(parts.size());
        std::vector<uint32_t> ids;
        ids.reserve(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            // Each image of a part is kept once: the parts that stay the same from page to page
            // (the tables, the global data of a loop) cost nothing per page, and a state is the
            // list of its parts' numbers. The map compares the images themselves on a hash match.
            auto& known = parts_[i];
            const uint32_t next = static_cast<uint32_t>(known.size());
            ids.push_back(known.try_emplace(std::move(parts[i]), next).first->second);
        }
        const auto [at, added] = states_.emplace(std::move(ids), number);
        return added ? 0 : at->second;
    }

    // Forgets every state (input came: what was seen before it does not repeat).
    void Clear() {
        parts_.clear();
        states_.clear();
    }

private:
    std::vector<std::unordered_map<std::string, uint32_t, Hash>> parts_;  // image -> its number
    std::map<std::vector<uint32_t>, uint32_t> states_;  // the parts' numbers -> the first page
};

}  // namespace kesttool
