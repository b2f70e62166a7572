// The key-script generator (see chart_keys.h).
#include "tools/common/chart_keys.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/backend.h"

namespace {

struct Press {
    int64_t down;
    uint8_t key;
};

// The word as a signed 32-bit whole number.
bool ParseInt(const std::string& word, int32_t& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Whether a press going down at `at` would put its lines past the latest time a script line may
// name: the script reader would refuse them, and the key would never go up.
bool PastBound(int64_t at, const KestChartKeyOptions& options) {
    return at + std::max(options.hold, 1) > int64_t{kp::kScriptTimeLimitMs};
}

}  // namespace

bool KestParseKeyOffsets(const std::string& text, std::vector<std::optional<int32_t>>& out) {
    out.clear();
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) {
        if (word == "x") {
            out.push_back(std::nullopt);
            continue;
        }
        int32_t d = 0;
        if (!ParseInt(word, d)) return false;
        out.push_back(d);
    }
    return !out.empty();
}

KestChartKeyScript KestMakeChartKeys(const KestChartRecords& chart, const KestChartKeyOptions& options) {
    KestChartKeyScript script;
    std::vector<Press> presses;
    size_t note = 0;
    for (const KestChartRecord& r : chart.records) {
        const int lane = KestChartKeyLane(r.key);
        if (lane < 0) continue;
        const std::optional<int32_t> d =
            options.offsets.empty() ? std::optional<int32_t>(0) : options.offsets[note % options.offsets.size()];
        ++note;
        const int64_t at = d ? options.start + r.time + *d : -1;
        if (!d || at < 0 || PastBound(at, options)) {
            if (d && at >= 0 && script.pastBound.empty()) {
                script.pastBound = "note " + std::to_string(note - 1) + " at " + std::to_string(r.time) + " ms";
            }
            ++script.unpressed;
            continue;
        }
        presses.push_back({at, options.keys[lane]});
    }
    for (int32_t t : options.stock) {
        const int64_t at = options.start + t;
        if (at < 0) continue;
        if (PastBound(at, options)) {
            if (script.pastBound.empty()) script.pastBound = "the stock press at " + std::to_string(t) + " ms";
            continue;
        }
        presses.push_back({at, 13});
    }
    std::stable_sort(presses.begin(), presses.end(), [](const Press& a, const Press& b) { return a.down < b.down; });

    // Each press ends after the hold or just before the same key's next press.
    std::multimap<int64_t, std::string> lines;  // time -> line; ups sort before downs below
    for (size_t i = 0; i < presses.size(); ++i) {
        int64_t up = presses[i].down + std::max(options.hold, 1);
        for (size_t j = i + 1; j < presses.size(); ++j) {
            if (presses[j].key == presses[i].key) {
                up = std::min(up, std::max(presses[j].down - 1, presses[i].down));
                break;
            }
        }
        const std::string key = std::to_string(presses[i].key);
        lines.emplace(presses[i].down * 2 + 1, std::to_string(presses[i].down) + " key " + key + " down");
        lines.emplace(up * 2, std::to_string(up) + " key " + key + " up");
    }
    for (const auto& [order, line] : lines) script.text += line + "\n";
    script.presses = static_cast<uint32_t>(presses.size());
    return script;
}
