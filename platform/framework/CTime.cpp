/*
 * Converts between a count of seconds and calendar parts, and turns times and spans into text. The
 * numeric getters all read their part through local(), which throws when the time cannot be broken
 * down, while GetAsSystemTime reports that by returning false. Format and FormatGmt hand their
 * parts to formatTm, which answers an empty string for null parts. CTimeSpan::Format does its own
 * parsing and needs no time zone.
 */
#include "platform/framework/CTime.h"

#include "platform/framework/CException.h"

#include <string>

namespace {

// The classic "%#" flag is glibc's "-" for the numeric codes; elsewhere it means nothing here.
std::string translateFormat(LPCSTR format) {
    // A code is copied as a pair, so "%%#d" stays as it is, while "%#d/%m" becomes "%-d/%m" and
    // "%#x" becomes "%x".
    std::string out;
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p != '%' || !p[1])
            continue;
        ++p;
        if (*p == '#') {
            if (p[1] && std::string_view("dHIjmMSUwWyY").find(p[1]) != std::string_view::npos)
                out += '-';
            ++p;
            // The format ended in "%#": leaving here keeps the loop's ++p from stepping past the
            // terminator.
            if (!*p)
                break;
        }
        out += *p;
    }
    return out;
}

CString formatTm(LPCSTR pszFormat, const std::tm* parts) {
    if (!pszFormat || !*pszFormat || !parts)
        return {};
    std::string format = translateFormat(pszFormat);
    // strftime answers 0 both for a buffer too small and for an empty result: a bounded number
    // of larger tries tells them apart.
    for (std::size_t size = 128; size <= 65536; size *= 4) {
        CString result;
        LPSTR buffer = result.GetBuffer(int(size));
        std::size_t n = std::strftime(buffer, size, format.c_str(), parts);
        if (n > 0 || size >= 65536) {
            result.ReleaseBuffer(int(n));
            return result;
        }
        // After a 0 the buffer's contents are unspecified, so the string is cut to length 0 before
        // the next try.
        result.ReleaseBuffer(0);
    }
    // Tries of 128, 512, 2048, 8192 and 32768 bytes have all given 0.
    return {};
}

} // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    // The day is checked against 31 whatever the month, and mktime carries the excess over: 31
    // April becomes 1 May.
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 ||
        nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59)
        AfxThrowInvalidArgException();
    std::tm parts{};
    parts.tm_year = nYear - 1900;
    parts.tm_mon = nMonth - 1;
    parts.tm_mday = nDay;
    parts.tm_hour = nHour;
    parts.tm_min = nMin;
    parts.tm_sec = nSec;
    parts.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    m_time = std::mktime(&parts);
    if (m_time == std::time_t(-1))
        AfxThrowInvalidArgException();
}

// The weekday and milliseconds of st are ignored. An all-zero SYSTEMTIME throws, as year 0 is
// below 1900.
CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

CTime WINAPI CTime::GetCurrentTime() noexcept {
    return std::time(nullptr);
}

std::tm* CTime::GetLocalTm(std::tm* ptm) const {
    return ptm ? ::localtime_r(&m_time, ptm) : nullptr;
}

std::tm* CTime::GetGmtTm(std::tm* ptm) const {
    return ptm ? ::gmtime_r(&m_time, ptm) : nullptr;
}

std::tm CTime::local() const {
    std::tm parts{};
    if (!::localtime_r(&m_time, &parts))
        AfxThrowInvalidArgException();
    return parts;
}

// Each getter converts m_time afresh. Where several parts are needed, GetLocalTm yields them from
// one conversion.
int CTime::GetYear() const {
    return local().tm_year + 1900;
}
int CTime::GetMonth() const {
    return local().tm_mon + 1;
}
int CTime::GetDay() const {
    return local().tm_mday;
}
int CTime::GetHour() const {
    return local().tm_hour;
}
int CTime::GetMinute() const {
    return local().tm_min;
}
int CTime::GetSecond() const {
    return local().tm_sec;
}
int CTime::GetDayOfWeek() const {
    return local().tm_wday + 1;
}

// On failure st is left untouched.
bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    std::tm parts{};
    if (!::localtime_r(&m_time, &parts))
        return false;
    st.wYear = WORD(parts.tm_year + 1900);
    st.wMonth = WORD(parts.tm_mon + 1);
    // SYSTEMTIME counts from Sunday as 0, as tm does, so the 1 that GetDayOfWeek adds is left out.
    st.wDayOfWeek = WORD(parts.tm_wday);
    st.wDay = WORD(parts.tm_mday);
    st.wHour = WORD(parts.tm_hour);
    st.wMinute = WORD(parts.tm_min);
    // tm_sec may be 60 in a leap second, which is stored as 59.
    st.wSecond = WORD(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    st.wMilliseconds = 0;
    return true;
}

CString CTime::Format(LPCSTR pszFormat) const {
    std::tm parts{};
    return formatTm(pszFormat, ::localtime_r(&m_time, &parts));
}

CString CTime::FormatGmt(LPCSTR pszFormat) const {
    std::tm parts{};
    return formatTm(pszFormat, ::gmtime_r(&m_time, &parts));
}

// A span of 93784 seconds under "%D %H:%M:%S" gives "1 02:03:04". Division truncates toward zero,
// so each part of a negative span carries its own sign: -90 seconds under "%M:%S" gives "-1:-30".
// Unknown codes are copied with their percent sign.
CString CTimeSpan::Format(LPCSTR pFormat) const {
    CString result;
    if (!pFormat)
        return result;
    for (const char* p = pFormat; *p; ++p) {
        if (*p != '%' || !p[1]) {
            result += *p;
            continue;
        }
        switch (*++p) {
        case 'D':
            result.AppendFormat("%lld", (long long)GetDays());
            break;
        case 'H':
            result.AppendFormat("%02ld", long(GetHours()));
            break;
        case 'M':
            result.AppendFormat("%02ld", long(GetMinutes()));
            break;
        case 'S':
            result.AppendFormat("%02ld", long(GetSeconds()));
            break;
        case '%':
            result += '%';
            break;
        default:
            result += '%';
            result += *p;
            break;
        }
    }
    return result;
}
