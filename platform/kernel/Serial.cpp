/*
 * Translates between the Win32 description of a serial line, DCB and COMMTIMEOUTS, and what the
 * system keeps: termios for the line settings, the FileObject for the timeouts. The setters go
 * through portOf, which turns the terminal into a serial line first, while the getters leave it as
 * it is. SetCommState checks the whole block before it touches the device, then reads the result
 * back and restores the earlier settings if they differ.
 */
#include "platform/kernel/Serial.h"

#include "platform/kernel/File.h"
#include "platform/kernel/FileObject.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

using namespace afx::platform;

namespace {

// Pairs a numeric rate with its termios constant, because a speed_t need not equal the rate it
// stands for. Both lookups search this one table, so a rate added here works in both directions.
struct Speed {
    DWORD rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(DWORD rate, speed_t& code) {
    for (const auto& s : kSpeeds) {
        if (s.rate == rate) {
            code = s.code;
            return true;
        }
    }
    return false;
}

// Gives 0 for a speed outside the table, B0 among them. SetCommState refuses a BaudRate of 0, so
// such a block cannot be written back unchanged.
DWORD speedRate(speed_t code) {
    for (const auto& s : kSpeeds) {
        if (s.code == code)
            return s.rate;
    }
    return 0;
}

int lineOf(HANDLE h) {
    auto file = findKernelObjectAs<FileObject>(h);
    return file ? file->fd() : -1;
}

// The port behind a handle, made a serial line if it was not one yet; null, with the last error
// set, for a handle that names no terminal.
std::shared_ptr<FileObject> portOf(HANDLE h) {
    auto file = findKernelObjectAs<FileObject>(h);
    if (!file)
        return nullptr;
    // Tested before the conversion, so a handle to an ordinary file is turned away without being
    // altered.
    if (!::isatty(file->fd())) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    makeSerialLine(*file);
    return file;
}

// The bits of the termios that the block sets; after applying them the line must show them.
constexpr tcflag_t kControlBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kInputBits = INPCK | IXON | IXOFF;

// Compares only what SetCommState sets, so a driver that adjusts other flags does not cause a
// refusal. The speeds need their own comparison because the masks do not cover them.
bool sameLine(const termios& a, const termios& b) {
    return (a.c_cflag & kControlBits) == (b.c_cflag & kControlBits) &&
           (a.c_iflag & kInputBits) == (b.c_iflag & kInputBits) &&
           cfgetospeed(&a) == cfgetospeed(&b) && cfgetispeed(&a) == cfgetispeed(&b) &&
           a.c_cc[VSTART] == b.c_cc[VSTART] && a.c_cc[VSTOP] == b.c_cc[VSTOP];
}

} // namespace

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
    int fd = lineOf(hFile);
    if (fd < 0)
        return FALSE;
    if (!lpDCB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    termios t;
    if (::tcgetattr(fd, &t) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    // Cleared first, so members with no termios counterpart here read as zero.
    std::memset(lpDCB, 0, sizeof *lpDCB);
    lpDCB->DCBlength = sizeof *lpDCB;
    lpDCB->BaudRate = speedRate(cfgetospeed(&t));
    lpDCB->fBinary = TRUE;
    lpDCB->fParity = (t.c_iflag & INPCK) ? 1 : 0;
    // termios has one flag for hardware flow control in both directions, so CTS and RTS
    // handshaking are reported together or not at all.
    lpDCB->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    lpDCB->fDtrControl = DTR_CONTROL_ENABLE;
    lpDCB->fRtsControl = (t.c_cflag & CRTSCTS) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    lpDCB->fTXContinueOnXoff = TRUE;
    lpDCB->fOutX = (t.c_iflag & IXON) ? 1 : 0;
    lpDCB->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        lpDCB->ByteSize = 5;
        break;
    case CS6:
        lpDCB->ByteSize = 6;
        break;
    case CS7:
        lpDCB->ByteSize = 7;
        break;
    default:
        lpDCB->ByteSize = 8;
        break;
    }
    // CMSPAR makes the parity bit constant, and PARODD then selects mark over space instead of odd
    // over even.
    if (!(t.c_cflag & PARENB))
        lpDCB->Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        lpDCB->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        lpDCB->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // One stop bit more than one is two, or one and a half on a 5-bit line.
    if (t.c_cflag & CSTOPB)
        lpDCB->StopBits = lpDCB->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    else
        lpDCB->StopBits = ONESTOPBIT;
    lpDCB->XonChar = char(t.c_cc[VSTART]);
    lpDCB->XoffChar = char(t.c_cc[VSTOP]);
    lpDCB->EofChar = char(t.c_cc[VEOF]);
    return TRUE;
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
    auto port = portOf(hFile);
    if (!port)
        return FALSE;
    const int fd = port->fd();
    auto refuse = [] {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    };
    if (!lpDCB)
        return refuse();
    termios old;
    if (::tcgetattr(fd, &old) != 0) {
        setLastErrorFromErrno();
        return FALSE;
    }
    // From here to the building of the new termios each value is only validated, so a refusal
    // leaves the line untouched. For example, 9600 baud with 8 data bits, no parity and one stop
    // bit gives B9600, CS8, 0 and 0.
    speed_t speed;
    if (!speedCode(lpDCB->BaudRate, speed))
        return refuse();
    tcflag_t size;
    switch (lpDCB->ByteSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return refuse();
    }
    tcflag_t parity;
    switch (lpDCB->Parity) {
    case NOPARITY:
        parity = 0;
        break;
    case ODDPARITY:
        parity = PARENB | PARODD;
        break;
    case EVENPARITY:
        parity = PARENB;
        break;
    case MARKPARITY:
        parity = PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        parity = PARENB | CMSPAR;
        break;
    default:
        return refuse();
    }
    tcflag_t stop;
    switch (lpDCB->StopBits) {
    case ONESTOPBIT:
        stop = 0;
        break;
    case ONE5STOPBITS:
        if (lpDCB->ByteSize != 5)
            return refuse();
        stop = CSTOPB;
        break;
    // CSTOPB means one and a half stop bits at 5 data bits and two at other sizes, so the
    // combination that would read back as the other value is refused.
    case TWOSTOPBITS:
        if (lpDCB->ByteSize == 5)
            return refuse();
        stop = CSTOPB;
        break;
    default:
        return refuse();
    }
    // Either request turns on both directions: a block with fOutxCtsFlow set and
    // RTS_CONTROL_ENABLE reads back with RTS_CONTROL_HANDSHAKE.
    bool rtsCts = lpDCB->fOutxCtsFlow || lpDCB->fRtsControl == RTS_CONTROL_HANDSHAKE;

    // Starts from the current settings so that flags the block does not describe survive.
    termios t = old;
    t.c_cflag = (t.c_cflag & ~kControlBits) | size | parity | stop | (rtsCts ? CRTSCTS : 0);
    t.c_iflag &= ~kInputBits;
    t.c_iflag |=
        (lpDCB->fParity ? INPCK : 0) | (lpDCB->fOutX ? IXON : 0) | (lpDCB->fInX ? IXOFF : 0);
    // With both characters zero, as in a cleared block, the line keeps its present pair. If just
    // one is zero, both are still written.
    if (lpDCB->XonChar || lpDCB->XoffChar) {
        t.c_cc[VSTART] = cc_t(lpDCB->XonChar);
        t.c_cc[VSTOP] = cc_t(lpDCB->XoffChar);
    }
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);

    // tcsetattr succeeds when any part was taken, so the line is read back: a setting the
    // driver declined undoes the whole change.
    termios now;
    // A mismatch found by sameLine sets no errno, so a stale value must not be taken for a device
    // error below. TCSADRAIN lets output already written leave under the old settings.
    errno = 0;
    if (::tcsetattr(fd, TCSADRAIN, &t) != 0 || ::tcgetattr(fd, &now) != 0 || !sameLine(now, t)) {
        // Saved before the restoring call, which may change errno.
        int err = errno;
        ::tcsetattr(fd, TCSANOW, &old);
        // These codes concern the descriptor or device and are passed on; other failures, a
        // declined setting included, count as a bad parameter.
        if (err == EBADF || err == EIO || err == ENOTTY) {
            SetLastError(win32ErrorFromErrno(err));
            return FALSE;
        }
        return refuse();
    }
    return TRUE;
}

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto file = findKernelObjectAs<FileObject>(hFile);
    if (!file)
        return FALSE;
    if (!::isatty(file->fd())) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The initialiser is positional, so its order must follow the members of COMMTIMEOUTS: the
    // read interval, then multiplier before constant for reads and for writes.
    const TransferTimeouts t = file->timeouts();
    *lpCommTimeouts = {t.readInterval, t.readMultiplier, t.readConstant, t.writeMultiplier,
                       t.writeConstant};
    return TRUE;
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto port = portOf(hFile);
    if (!port)
        return FALSE;
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const COMMTIMEOUTS& c = *lpCommTimeouts;
    // The values are stored in the port object, not in termios, and GetCommTimeouts reads them
    // from there.
    if (!port->setTimeouts({c.ReadIntervalTimeout, c.ReadTotalTimeoutMultiplier,
                            c.ReadTotalTimeoutConstant, c.WriteTotalTimeoutMultiplier,
                            c.WriteTotalTimeoutConstant})) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
