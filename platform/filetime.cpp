/*
 * Converts between Unix time, 64-bit counts of 100 ns ticks and local calendar fields, and gives
 * the current local time. Both ways to calendar fields end in localtime_r followed by FromTm. The
 * current time comes from the real clock until headless::SetLocalTime stores a moment; after that
 * it runs on from that moment by GetTime's progress.
 */
#include "platform/filetime.h"

#include <time.h>

#include "platform/headless.h"
#include "platform/timer.h"

namespace kp {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;

// struct tm counts years from 1900 and months from 0, and has no sub-second field, so the
// milliseconds come separately.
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
    // The limit stops one whole second short of the largest tick count, which leaves room for the
    // nanosecond part added below.
    if (seconds > kMaxSeconds) return MakeFileTime(UINT64_MAX);
    uint64_t ticks = static_cast<uint64_t>(seconds + kFileTimeUnixOffsetSeconds) * kTicksPerSecond +
                     (nanoseconds % 1000000000u) / 100u;
    return MakeFileTime(ticks);
}

int64_t UnixFromFileTime(FileTime t, uint32_t* nanoseconds) {
    uint64_t v = FileTimeValue(t);
    if (nanoseconds) *nanoseconds = static_cast<uint32_t>(v % kTicksPerSecond) * 100u;
    // Times before 1970 come out negative: file time 0 gives -11644473600.
    return static_cast<int64_t>(v / kTicksPerSecond) - kFileTimeUnixOffsetSeconds;
}

namespace {

// A local time set by a test: the calendar second it names, its milliseconds and the clock
// value when it was set.
struct InjectedTime {
    bool set = false;
    time_t second = 0;
    int64_t milliseconds = 0;
    uint32_t setAt = 0;
};

InjectedTime& Injected() {
    static InjectedTime t;
    return t;
}

}  // namespace

namespace headless {

void SetLocalTime(const LocalTime& t) {
    struct tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A negative value lets mktime work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    InjectedTime& injected = Injected();
    injected.second = mktime(&tm);
    injected.milliseconds = t.milliseconds;
    injected.setAt = GetTime();
    injected.set = true;
}

}  // namespace headless

LocalTime GetLocalTime() {
    const InjectedTime& injected = Injected();
    if (injected.set) {
        // The 32-bit difference stays right when the clock wraps: set at 0xFFFFFFF0 and read at
        // 0x10 is 32 ms. Whole seconds then carry over, so 900 ms plus 250 elapsed is one second
        // and 150 ms.
        const int64_t ms = injected.milliseconds + static_cast<uint32_t>(GetTime() - injected.setAt);
        const time_t sec = injected.second + static_cast<time_t>(ms / 1000);
        struct tm tm {};
        localtime_r(&sec, &tm);
        return FromTm(tm, static_cast<int32_t>(ms % 1000));
    }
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
    // On failure `out` keeps its old contents.
    if (!localtime_r(&sec, &tm)) return false;
    out = FromTm(tm, static_cast<int32_t>(ns / 1000000u));
    return true;
}

}  // namespace kp
