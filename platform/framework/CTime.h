// CTime and CTimeSpan: an absolute time in whole seconds since 1970 (UTC), and a signed
// difference of two. Parts and Format are in local time (FormatGmt in UTC).
#pragma once

#include "platform/base/CString.h"

#include <ctime>

class CTimeSpan {
public:
    CTimeSpan() noexcept = default;
    CTimeSpan(std::time_t time) noexcept : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
        : m_timeSpan(std::time_t(lDays) * 86400 + std::time_t(nHours) * 3600 +
                     std::time_t(nMins) * 60 + nSecs) {}

    LONGLONG GetDays() const noexcept { return m_timeSpan / 86400; }
    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONG GetHours() const noexcept { return LONG(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONG GetMinutes() const noexcept { return LONG(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONG GetSeconds() const noexcept { return LONG(GetTotalSeconds() - GetTotalMinutes() * 60); }
    std::time_t GetTimeSpan() const noexcept { return m_timeSpan; }

    // %D days, %H hours (0-23), %M minutes, %S seconds, %% a percent sign.
    CString Format(LPCSTR pFormat) const;

    CTimeSpan operator+(CTimeSpan span) const noexcept { return m_timeSpan + span.m_timeSpan; }
    CTimeSpan operator-(CTimeSpan span) const noexcept { return m_timeSpan - span.m_timeSpan; }
    CTimeSpan& operator+=(CTimeSpan span) noexcept {
        m_timeSpan += span.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan span) noexcept {
        m_timeSpan -= span.m_timeSpan;
        return *this;
    }
    friend auto operator<=>(CTimeSpan, CTimeSpan) = default;

private:
    std::time_t m_timeSpan = 0;
};

class CTime {
public:
    CTime() noexcept = default;
    CTime(std::time_t time) noexcept : m_time(time) {}
    // Local date and time; nDST -1 lets the C library decide whether summer time applies.
    // A part outside its range (a year before 1900, month 13...) throws CInvalidArgException.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);

    static CTime WINAPI GetCurrentTime() noexcept;

    std::time_t GetTime() const noexcept { return m_time; }
    int GetYear() const;
    int GetMonth() const;     // 1 to 12
    int GetDay() const;       // 1 to 31
    int GetHour() const;      // 0 to 23
    int GetMinute() const;    // 0 to 59
    int GetSecond() const;    // 0 to 59
    int GetDayOfWeek() const; // 1 (Sunday) to 7
    // The parts, or null when the time cannot be broken down.
    std::tm* GetLocalTm(std::tm* ptm) const;
    std::tm* GetGmtTm(std::tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime codes; "%#" before a numeric code drops its leading zeros, as in the classic form.
    CString Format(LPCSTR pszFormat) const;
    CString FormatGmt(LPCSTR pszFormat) const;

    CTimeSpan operator-(CTime time) const noexcept { return m_time - time.m_time; }
    CTime operator-(CTimeSpan span) const noexcept { return m_time - span.GetTimeSpan(); }
    CTime operator+(CTimeSpan span) const noexcept { return m_time + span.GetTimeSpan(); }
    CTime& operator+=(CTimeSpan span) noexcept {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span) noexcept {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    friend auto operator<=>(CTime, CTime) = default;

private:
    std::tm local() const;
    std::time_t m_time = 0;
};
