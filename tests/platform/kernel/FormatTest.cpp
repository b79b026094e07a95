/*
 * Checks the text helpers: integers in a chosen radix, pointers as hex, wsprintfA with its length
 * limit, and the date and time calls. The tests are independent and compare the produced text with
 * fixed strings, except for the clock test, which sets TZ and derives its expectations from the C
 * library.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class Formatting : public afx::test::PlatformTest {};

// Only radix 10 shows a sign; the others write the 32-bit pattern, so -1 in hex is ffffffff. A
// radix outside 2 to 36 gives an empty string.
TEST_F(Formatting, ItoaWritesEveryRadix) {
    struct Case {
        int value;
        int radix;
        const char* text;
    } cases[] = {
        {0, 10, "0"},
        {-42, 10, "-42"},
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},
        {-1, 16, "ffffffff"},
        {5, 2, "101"},
        {-1, 2, "11111111111111111111111111111111"},
        {35, 36, "z"},
        {INT_MAX, 36, "zik0zj"},
        {7, 1, ""},
        {7, 37, ""},
    };
    for (const auto& c : cases) {
        char buf[40];
        EXPECT_STREQ(_itoa(c.value, buf, c.radix), c.text) << c.value << " radix " << c.radix;
    }
}

TEST_F(Formatting, PointersShowAsZeroPaddedUpperCaseHex) {
    char out[afx::platform::kPointerTextSize];
    // The length counts two digits per byte and the trailing space: 17 with 8-byte pointers.
    EXPECT_EQ(afx::platform::formatPointer(reinterpret_cast<void*>(0x12ff7c), out),
              2 * sizeof(void*) + 1);
    EXPECT_STREQ(out, sizeof(void*) == 8 ? "000000000012FF7C " : "0012FF7C ");
    afx::platform::formatPointer(nullptr, out);
    EXPECT_STREQ(out, sizeof(void*) == 8 ? "0000000000000000 " : "00000000 ");
}

TEST_F(Formatting, WsprintfStopsAt1024Characters) {
    char buf[1100];
    EXPECT_EQ(wsprintfA(buf, "Log Date: %d/%d/%d - %d:%d\r\n", 3, 7, 2000, 14, 5), 27);
    EXPECT_STREQ(buf, "Log Date: 3/7/2000 - 14:5\r\n");
    std::string big(2000, 'x');
    // The limit of 1024 includes the terminating zero, which leaves 1023 characters.
    EXPECT_EQ(wsprintfA(buf, "%s", big.c_str()), 1023);
    EXPECT_EQ(std::string(buf), big.substr(0, 1023));
}

TEST_F(Formatting, DatesAndTimesFollowTheClock) {
    ::setenv("TZ", "UTC+5", 1); // five hours behind universal time, no daylight saving
    ::tzset();
    SYSTEMTIME utc{}, local{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        GetSystemTime(&utc);
        GetLocalTime(&local);
        if (utc.wMinute == local.wMinute)
            break; // not split by a minute boundary
    }
    // Adding 24 handles the day change: 3 universal and 22 local give (3 + 24 - 22) % 24 = 5.
    EXPECT_EQ((utc.wHour + 24 - local.wHour) % 24, 5);
    EXPECT_GE(utc.wYear, 2024);
    char date[9], time[9];
    _strdate(date);
    _strtime(time);
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char expectDate[32];
    std::snprintf(expectDate, sizeof expectDate, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday,
                  t.tm_year % 100);
    EXPECT_STREQ(date, expectDate);
    EXPECT_EQ(std::strlen(time), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(std::atoi(time), t.tm_hour);
    ::unsetenv("TZ");
    ::tzset();
}

} // namespace
