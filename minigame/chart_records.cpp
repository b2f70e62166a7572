// The chart record reader: every field is checked against the data before it is read.
#include "minigame/chart_records.h"

#include <algorithm>

#include "data/le_bytes.h"

KestChartRecords KestReadChartRecords(const uint8_t* data, size_t size) {
    KestChartRecords out;
    static const uint8_t kMagic[4] = {'Z', 'B', 'S', 0};
    if (size < 4 || !std::equal(kMagic, kMagic + 4, data)) {
        out.status = KestChartRecords::kBadMagic;
        return out;
    }
    if (size < kKestChartHeaderSize) {
        out.status = KestChartRecords::kShortHeader;
        return out;
    }
    out.status = KestChartRecords::kOk;
    out.count = KestGetLe16(data + kKestChartCountOffset);
    // A record counts when its time and key bytes are present; the sixth byte is never read.
    const size_t body = size - kKestChartHeaderSize;
    const size_t present = body < 5 ? 0 : (body - 5) / kKestChartRecordSize + 1;
    const size_t n = std::min<size_t>(out.count, present);
    out.truncated = n < out.count;
    out.records.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + kKestChartHeaderSize + i * kKestChartRecordSize;
        KestChartRecord r;
        r.time = static_cast<int32_t>(KestGetLe32(p));
        r.key = static_cast<int8_t>(p[4]);
        if (KestChartKeyLane(r.key) < 0) ++out.skipped;
        out.records.push_back(r);
    }
    return out;
}
