// The chart writer: header, count, then 6-byte records with a zero last byte.
#include "tools/common/chart_writer.h"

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

bool ParseWhole(const std::string& word, int64_t lo, int64_t hi, int32_t& out) {
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    // The whole word: a zero byte inside it would end the C string early and read as a number.
    if (word.empty() || end != word.c_str() + word.size() || v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool KestParseChartText(const std::string& text, std::vector<KestChartRecord>& out, int& badLine) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        int32_t time = 0, key = 0;
        if (w.size() != 2 || !ParseWhole(w[0], INT32_MIN, INT32_MAX, time) || !ParseWhole(w[1], -128, 127, key)) {
            badLine = number;
            return false;
        }
        out.push_back({time, static_cast<int8_t>(key)});
    }
    return true;
}
