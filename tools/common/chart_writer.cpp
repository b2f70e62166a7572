// The chart writer: header, count, then 6-byte records with a zero last byte.
#include "tools/common/chart_writer.h"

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
