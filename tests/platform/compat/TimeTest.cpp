/*
 * Checks the parts, formatting and arithmetic of CTime and CTimeSpan, and the system clock
 * functions beside them. Local parts depend on the process-wide TZ variable, so tests that expect
 * fixed values for them create a FixedZone before their first CTime, and its destructor puts the
 * old zone back for the tests that follow.
 */
#include "platform/framework/CTime.h"

#include "platform/framework/CException.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>

namespace {

// Local time in a fixed zone for the test, whatever the machine's.
class FixedZone {
public:
    explicit FixedZone(const char* zone) {
        const char* old = std::getenv("TZ");
        // Kept apart from the text so that an unset TZ is unset again, not left empty. The text is
        // copied because setenv may invalidate what getenv returned.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~FixedZone() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore the zone a second time, possibly while another test's zone is in force.
    FixedZone(const FixedZone&) = delete;
    FixedZone& operator=(const FixedZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

TEST(CTime, FormatsWithStrftimeCodes) {
    FixedZone zone("UTC0");
    CTime t(2024, 2, 29, 7, 5, 9);
    EXPECT_EQ(t.GetTime(), 1709190309);
    // The # flag drops leading zeros, so 29.2. and 7 stand beside a minute still written 05. Day
    // 060 is 31 days of January plus 29.
    struct Case {
        const char* format;
        const char* want;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2024-02-29 07:05:09"},
        {"%d/%m/%y", "29/02/24"},
        {"%#d.%#m. %#H:%M", "29.2. 7:05"},
        {"%A %B %j", "Thursday February 060"},
        {"%I %p", "07 AM"},
        {"100%%", "100%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Format(c.format), c.want) << c.format;
    EXPECT_EQ(t.FormatGmt("%H"), "07");
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 7);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 9);
    EXPECT_EQ(t.GetDayOfWeek(), 5); // Sunday is 1
    // 300 letters plus a four-digit year: the result may be much longer than usual formats give.
    CString big = t.Format(std::string(300, 'y').append("%Y").c_str());
    EXPECT_EQ(big.GetLength(), 304);
}

TEST(CTime, PartsFollowTheLocalZone) {
    // Five hours behind UTC in winter and four in summer, so local noon is 17 in January and 16 in
    // July.
    FixedZone zone("EST5EDT,M3.2.0,M11.1.0");
    CTime winter(2023, 1, 15, 12, 0, 0);
    CTime summer(2023, 7, 15, 12, 0, 0);
    EXPECT_EQ(winter.FormatGmt("%H"), "17");
    EXPECT_EQ(summer.FormatGmt("%H"), "16");
    SYSTEMTIME st{};
    ASSERT_TRUE(summer.GetAsSystemTime(st));
    EXPECT_EQ(st.wHour, 12);
    // SYSTEMTIME counts from Sunday as 0, so Saturday is 6, where GetDayOfWeek would say 7.
    EXPECT_EQ(st.wDayOfWeek, 6);
    EXPECT_EQ(CTime(st), summer);
}

TEST(CTime, ArithmeticGivesSpansAndSpansFormat) {
    CTime a(2024, 1, 1, 0, 0, 0);
    CTime b = a + CTimeSpan(1, 2, 3, 4);
    CTimeSpan d = b - a;
    // 86400 + 7200 + 180 + 4. GetHours gives the 2 left over after whole days, GetTotalHours all
    // 26.
    EXPECT_EQ(d.GetTotalSeconds(), 93784);
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 2);
    EXPECT_EQ(d.GetMinutes(), 3);
    EXPECT_EQ(d.GetSeconds(), 4);
    EXPECT_EQ(d.GetTotalHours(), 26);
    EXPECT_EQ(d.Format("%D days %H:%M:%S, 50%%"), "1 days 02:03:04, 50%");
    EXPECT_TRUE(a < b);
    b -= d;
    EXPECT_EQ(a, b);
    EXPECT_LE(std::labs(long(CTime::GetCurrentTime().GetTime() - std::time(nullptr))), 1L);
}

TEST(CTime, PartsOutsideTheirRangeAreRefused) {
    int refusals = 0;
    // Each row has one part out of range: year 1899, month 13, day 0, hour 24, minute 60.
    for (auto parts : {std::array<int, 6>{1899, 1, 1, 0, 0, 0},
                       {2024, 13, 1, 0, 0, 0},
                       {2024, 1, 0, 0, 0, 0},
                       {2024, 1, 1, 24, 0, 0},
                       {2024, 1, 1, 0, 60, 0}}) {
        try {
            CTime t(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
        } catch (CInvalidArgException* e) {
            e->Delete();
            ++refusals;
        }
    }
    EXPECT_EQ(refusals, 5);
}

TEST(SystemClock, LocalTimeAndTickCountsAdvance) {
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_GE(local.wYear, 2024);
    EXPECT_LE(std::labs(long(CTime(local).GetTime() - CTime::GetCurrentTime().GetTime())), 2L);
    ULONGLONG t0 = GetTickCount64();
    Sleep(20);
    ULONGLONG t1 = GetTickCount64();
    EXPECT_GE(t1 - t0, 20u);
    // GetTickCount has 32 bits and wraps. Cutting t1 to the same width and subtracting unsigned
    // gives the true distance even across a wrap.
    EXPECT_LE(GetTickCount() - DWORD(t1), 1000u);
}

} // namespace
