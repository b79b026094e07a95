#include "platform/kernel/Time.h"

#include <ctime>

namespace {

bool now(bool local, std::tm& parts, long& nanoseconds) {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    nanoseconds = ts.tv_nsec;
    return (local ? ::localtime_r(&ts.tv_sec, &parts) : ::gmtime_r(&ts.tv_sec, &parts)) != nullptr;
}

// The local time of this second. The date and time texts are asked for on every trace line,
// and the conversion (which takes the C library's time-zone lock) is done once a second per
// thread, or again as soon as tzset() has taken up another time zone.
const std::tm& localNow() {
    thread_local std::time_t cachedSecond = -1;
    thread_local long cachedZone = 0;
    thread_local const char* cachedZoneName = nullptr;
    thread_local std::tm cached{};
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != cachedSecond || ::timezone != cachedZone || ::tzname[0] != cachedZoneName) {
        ::localtime_r(&ts.tv_sec, &cached);
        cachedSecond = ts.tv_sec;
        cachedZone = ::timezone;
        cachedZoneName = ::tzname[0];
    }
    return cached;
}

void fill(LPSYSTEMTIME st, bool local) {
    if (!st)
        return;
    std::tm t{};
    long ns = 0;
    now(local, t, ns);
    st->wYear = WORD(t.tm_year + 1900);
    st->wMonth = WORD(t.tm_mon + 1);
    st->wDayOfWeek = WORD(t.tm_wday);
    st->wDay = WORD(t.tm_mday);
    st->wHour = WORD(t.tm_hour);
    st->wMinute = WORD(t.tm_min);
    st->wSecond = WORD(t.tm_sec > 59 ? 59 : t.tm_sec); // a leap second is not a Win32 second
    st->wMilliseconds = WORD(ns / 1'000'000);
}

// "aa<sep>bb<sep>cc", two digits each.
char* threeFields(char* out, int a, int b, int c, char sep) {
    const int fields[3] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        int v = fields[i] % 100;
        out[3 * i] = char('0' + v / 10);
        out[3 * i + 1] = char('0' + v % 10);
        out[3 * i + 2] = i < 2 ? sep : '\0';
    }
    return out;
}

} // namespace

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    fill(lpSystemTime, false);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    fill(lpSystemTime, true);
}

char* _strdate(char* datestr) {
    if (!datestr)
        return nullptr;
    const std::tm& t = localNow();
    return threeFields(datestr, t.tm_mon + 1, t.tm_mday, t.tm_year, '/');
}

char* _strtime(char* timestr) {
    if (!timestr)
        return nullptr;
    const std::tm& t = localNow();
    return threeFields(timestr, t.tm_hour, t.tm_min, t.tm_sec, ':');
}
