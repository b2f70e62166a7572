#include "platform/filetime.h"

#include <time.h>

namespace kp {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;

LocalTime FromTm(const struct tm& tm, int32_t ms) {
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.milliseconds = ms;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

}  // namespace

FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    if (seconds < -kFileTimeUnixOffsetSeconds) return FileTime{};
    // Far-future times saturate rather than wrap.
    constexpr int64_t kMaxSeconds = static_cast<int64_t>(UINT64_MAX / kTicksPerSecond) - kFileTimeUnixOffsetSeconds - 1;
    if (seconds > kMaxSeconds) return MakeFileTime(UINT64_MAX);
    uint64_t ticks = static_cast<uint64_t>(seconds + kFileTimeUnixOffsetSeconds) * kTicksPerSecond +
                     (nanoseconds % 1000000000u) / 100u;
    return MakeFileTime(ticks);
}

int64_t UnixFromFileTime(FileTime t, uint32_t* nanoseconds) {
    uint64_t v = FileTimeValue(t);
    if (nanoseconds) *nanoseconds = static_cast<uint32_t>(v % kTicksPerSecond) * 100u;
    return static_cast<int64_t>(v / kTicksPerSecond) - kFileTimeUnixOffsetSeconds;
}

LocalTime GetLocalTime() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    time_t sec = ts.tv_sec;
    localtime_r(&sec, &tm);
    return FromTm(tm, static_cast<int32_t>(ts.tv_nsec / 1000000));
}

bool FileTimeToLocalTime(FileTime t, LocalTime& out) {
    uint32_t ns = 0;
    time_t sec = static_cast<time_t>(UnixFromFileTime(t, &ns));
    struct tm tm {};
    if (!localtime_r(&sec, &tm)) return false;
    out = FromTm(tm, static_cast<int32_t>(ns / 1000000u));
    return true;
}

}  // namespace kp
