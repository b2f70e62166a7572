// The record reader of the minigame's chart files ("score/<song>_h.zbs", "score/<song>_e.zbs"):
// bytes in, the (time, key) records out in file order. It uses no engine objects, so the chart
// loader, kesttool and the fuzz target share it.
//
//   KestChartRecords chart = KestReadChartRecords(bytes.data(), bytes.size());
//   if (chart.status == KestChartRecords::kOk)
//       for (const KestChartRecord& r : chart.records)
//           if (KestChartKeyLane(r.key) >= 0) ...
//
// Layout, little-endian: "ZBS" and a zero byte; 32 bytes the game never reads; the note count
// (unsigned 16-bit) at offset 36; 3 bytes never read; from offset 41 one 6-byte record per
// note: time (signed 32-bit ms), key (signed 8-bit), one byte never read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kKestChartHeaderSize = 41;
inline constexpr size_t kKestChartRecordSize = 6;
inline constexpr size_t kKestChartCountOffset = 36;
inline constexpr int kKestChartLanes = 6;

struct KestChartRecord {
    int32_t time = 0;  // music position in ms at which the note reaches its gate
    int8_t key = 0;    // 0..5 a note in lane key, 10..15 a special note in lane key - 10
};

struct KestChartRecords {
    enum Status {
        kOk,
        kBadMagic,     // fewer than 4 bytes, or not "ZBS" and a zero byte
        kShortHeader,  // the magic is right but the header stops before the first record
    };
    Status status = kBadMagic;
    uint16_t count = 0;    // the count field as stored
    bool truncated = false;  // the data ends before the count's last record
    // Every record present (its time and key bytes are there), in file order, at most count.
    std::vector<KestChartRecord> records;
    uint32_t skipped = 0;  // records whose key names no lane (see KestChartKeyLane)
};

// The lane of a key: 0..5 for keys 0..5 and 10..15, -1 for any other key (such a record would
// index the lane tables out of range, so the game skips it).
inline int KestChartKeyLane(int8_t key) {
    if (key >= 0 && key <= 5) return key;
    if (key >= 10 && key <= 15) return key - 10;
    return -1;
}

inline bool KestChartKeySpecial(int8_t key) { return key >= 10 && key <= 15; }

// Reads the records of a chart image. Never reads past size and allocates only for the
// records present.
KestChartRecords KestReadChartRecords(const uint8_t* data, size_t size);
