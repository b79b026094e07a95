// The system clock in the Win32 forms, and the C runtime's date and time texts.
#pragma once

#include "platform/base/Types.h"

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime); // coordinated universal time
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);  // the user's time zone

// Local date "MM/DD/YY" and local time "HH:MM:SS" (24-hour clock) into a buffer of at least
// 9 characters; both answer the buffer.
char* _strdate(char* datestr);
char* _strtime(char* timestr);
