// The chart writer: header, count, then 6-byte records with a zero last byte.
#include "tools/common/chart_writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "data/le_bytes.h"

std::vector<uint8_t> KestWriteChart(const std::vector<KestChartRecord>& records, std::optional<uint16_t> count) {
    std::vector<uint8_t> out(kKestChartHeaderSize + records.size() * kKestChartRecordSize, 0);
    out[0] = 'Z';
    out[1] = 'B';
    out[2] = 'S';
    KestPutLe16(out.data() + kKestChartCountOffset, count ? *count : static_cast<uint16_t>(records.size()));
    uint8_t* p = out.data() + kKestChartHeaderSize;
    for (const KestChartRecord& r : records) {
        KestPutLe32(p, static_cast<uint32_t>(r.time));
        p[4] = static_cast<uint8_t>(r.key);
        p += kKestChartRecordSize;
    }
    return out;
}

namespace {

// A whole number of the word held to lo..hi; otherwise false with the cause naming the field
// and the word as written.
bool ParseField(const std::string& word, const char* field, int64_t lo, int64_t hi, int32_t& out, std::string& why) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // The whole word: a zero byte inside it would end the C string early and read as a number.
    if (word.empty() || end != word.c_str() + word.size()) {
        why = std::string("the ") + field + " " + word + " is not a whole number";
        return false;
    }
    if (errno == ERANGE || v < lo || v > hi) {
        why = std::string("the ") + field + " " + word + " is outside " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool KestParseChartText(const std::string& text, std::vector<KestChartRecord>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        int32_t time = 0, key = 0;
        std::string why = "expected \"<time ms> <key>\"";
        if (w.size() != 2 || !ParseField(w[0], "time", INT32_MIN, INT32_MAX, time, why) ||
            !ParseField(w[1], "key", -128, 127, key, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        out.push_back({time, static_cast<int8_t>(key)});
    }
    return true;
}
