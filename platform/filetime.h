// Windows file times (100 ns units since 1 January 1601 UTC, as two 32-bit halves) and the
// local calendar time, as the engine's save folder and save lists use them.
#pragma once
#include <cstdint>

namespace kp {

struct FileTime {
    uint32_t low = 0;   // low 32 bits
    uint32_t high = 0;  // high 32 bits
};

inline uint64_t FileTimeValue(FileTime t) { return (static_cast<uint64_t>(t.high) << 32) | t.low; }
inline FileTime MakeFileTime(uint64_t v) {
    return FileTime{static_cast<uint32_t>(v & 0xFFFFFFFFu), static_cast<uint32_t>(v >> 32)};
}

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixOffsetSeconds = 11644473600LL;

// Unix time (seconds and nanoseconds since 1970 UTC) -> file time. Times before 1601 give 0.
FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
// File time -> Unix time; `nanoseconds` receives the sub-second part (a multiple of 100).
int64_t UnixFromFileTime(FileTime t, uint32_t* nanoseconds = nullptr);

// A calendar time broken into fields, in the local time zone.
struct LocalTime {
    int32_t year = 0;          // e.g. 2008
    int32_t month = 0;         // 1..12
    int32_t day = 0;           // 1..31
    int32_t hour = 0;          // 0..23
    int32_t minute = 0;        // 0..59
    int32_t second = 0;        // 0..59 (60 on a leap second)
    int32_t milliseconds = 0;  // 0..999
    int32_t dayOfWeek = 0;     // 0 Sunday .. 6 Saturday
};

// The current local time.
LocalTime GetLocalTime();
// A file time (UTC) as local calendar time; false when it cannot be represented.
bool FileTimeToLocalTime(FileTime t, LocalTime& out);

}  // namespace kp
