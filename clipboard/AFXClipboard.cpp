#include "clipboard/AFXClipboard.h"

#include "platform/framework/CWinThread.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/ModuleState.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

const char kUtilityClass[] = "ZQCBUtilWnd";

// The utility window class, described once per process and kept for later registrations.
const WNDCLASSA& UtilityClass() {
    static WNDCLASSA wc;
    static std::once_flag built;
    std::call_once(built, [] {
        std::memset(&wc, 0, sizeof wc);
        wc.style = 0;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kUtilityClass;
    });
    return wc;
}

} // namespace

AFXClipboard::AFXClipboard()
    : m_nOpenCount(0), m_pWnd(nullptr), m_bOwnsWindow(FALSE), m_bEmptied(FALSE) {}

int AFXClipboard::CountFormats() {
    return ::CountClipboardFormats();
}

std::string AFXClipboard::GetString() {
    std::string strText;
    Open();
    HANDLE hData = ::GetClipboardData(CF_TEXT);
    if (hData != nullptr) {
        const char* p = static_cast<const char*>(::GlobalLock(hData));
        if (p != nullptr) {
            // A block without its zero ends at its size, never beyond.
            strText.assign(p, ::strnlen(p, ::GlobalSize(hData)));
            ::GlobalUnlock(hData);
        }
    }
    Close();
    return strText;
}

void AFXClipboard::SetString(std::string strText) {
    PutCopy(CF_TEXT, strText.data(), strText.size(), true);
}

void AFXClipboard::Empty() {
    Open();
    ::EmptyClipboard();
    Close();
}

void AFXClipboard::Close() {
    if (m_nOpenCount == 0)
        return;
    if (--m_nOpenCount > 0)
        return;
    ::CloseClipboard();
    if (m_bOwnsWindow) {
        delete m_pWnd;
        m_pWnd = nullptr;
        m_bOwnsWindow = FALSE;
    }
}

HANDLE AFXClipboard::GetData(UINT nFormat) {
    Open();
    HANDLE hData = ::GetClipboardData(nFormat);
    Close();
    return hData;
}

int AFXClipboard::GetText(char* pszBuffer, int nBufferSize) {
    int nLength = 0;
    Open();
    HANDLE hData = ::GetClipboardData(CF_TEXT);
    if (hData != nullptr && pszBuffer != nullptr && nBufferSize >= 1) {
        const char* p = static_cast<const char*>(::GlobalLock(hData));
        if (p != nullptr) {
            SIZE_T nMax = ::GlobalSize(hData);
            if (nMax > SIZE_T(nBufferSize - 1))
                nMax = SIZE_T(nBufferSize - 1);
            SIZE_T n = ::strnlen(p, nMax);
            std::memcpy(pszBuffer, p, n);
            pszBuffer[n] = '\0';
            nLength = int(n);
            ::GlobalUnlock(hData);
        }
    }
    Close();
    return nLength;
}

BOOL AFXClipboard::IsFormatAvailable(UINT nFormat) {
    return ::IsClipboardFormatAvailable(nFormat);
}

void AFXClipboard::Open() {
    if (m_nOpenCount == 0) {
        CWinThread* pThread = AfxGetThread();
        m_pWnd = pThread != nullptr ? pThread->GetMainWnd() : nullptr;
        if (m_pWnd == nullptr)
            CreateUtilityWindow();
        ::OpenClipboard(m_pWnd != nullptr ? m_pWnd->GetSafeHwnd() : nullptr);
        m_bEmptied = FALSE;
    }
    ++m_nOpenCount;
}

void AFXClipboard::SetData(UINT nFormat, HANDLE hData) {
    Open();
    EmptyForFirstWrite();
    ::SetClipboardData(nFormat, hData);
    Close();
}

void AFXClipboard::SetText(const char* pszText, UINT nLength) {
    // The zero that ends the text is written here rather than copied from the caller, so a
    // text that lacks it is neither over-read nor stored unterminated.
    if (pszText != nullptr)
        PutCopy(CF_TEXT, pszText, nLength, true);
}

WORD AFXClipboard::EnumFormat(UINT nIndex) {
    Open();
    UINT nFormat = ::EnumClipboardFormats(0);
    // Past the last format the answer stays 0: asking for 0's successor would start over.
    for (UINT i = 0; i < nIndex && nFormat != 0; ++i)
        nFormat = ::EnumClipboardFormats(nFormat);
    Close();
    return LOWORD(nFormat);
}

UINT AFXClipboard::RegisterFormat(const char* pszName) {
    return ::RegisterClipboardFormatA(pszName);
}

void AFXClipboard::SetBytes(UINT nFormat, const void* pData, UINT nSize) {
    if (pData != nullptr || nSize == 0)
        PutCopy(nFormat, pData, nSize, false);
}

void AFXClipboard::CreateUtilityWindow() {
    // The class is registered for the module that opens the clipboard, so that looking it up,
    // unregistering it and registering it again all name the same class.
    HINSTANCE hInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    WNDCLASSA wc = UtilityClass();
    wc.hInstance = hInstance;
    WNDCLASSA registered;
    if (!::GetClassInfoA(hInstance, kUtilityClass, &registered)) {
        ::RegisterClassA(&wc);
    } else if (registered.lpfnWndProc != DefWindowProcA) {
        ::UnregisterClassA(kUtilityClass, hInstance);
        ::RegisterClassA(&wc);
    }

    m_pWnd = new (std::nothrow) CWnd;
    if (m_pWnd == nullptr)
        return;
    CRect rect(0, 0, 0, 0);
    if (m_pWnd->Create(kUtilityClass, "", 0, rect, nullptr, 0, nullptr)) {
        m_bOwnsWindow = TRUE;
    } else {
        // A window object without a window would be kept by nobody: let it go now.
        delete m_pWnd;
        m_pWnd = nullptr;
    }
}

void AFXClipboard::EmptyForFirstWrite() {
    if (!m_bEmptied) {
        Empty();
        m_bEmptied = TRUE;
    }
}

void AFXClipboard::PutCopy(UINT nFormat, const void* pData, SIZE_T nSize, bool bTerminate) {
    SIZE_T nBlock = nSize + (bTerminate ? 1 : 0);
    Open();
    HGLOBAL hBlock = nBlock >= nSize ? ::GlobalAlloc(GMEM_MOVEABLE, nBlock) : nullptr;
    if (hBlock != nullptr) {
        char* p = static_cast<char*>(::GlobalLock(hBlock));
        if (p == nullptr) {
            ::GlobalFree(hBlock);
            Close();
            return;
        }
        if (nSize != 0)
            std::memcpy(p, pData, nSize);
        if (bTerminate)
            p[nSize] = '\0';
        EmptyForFirstWrite();
        if (::SetClipboardData(nFormat, hBlock) != nullptr) {
            ::GlobalUnlock(hBlock);
        } else {
            ::GlobalUnlock(hBlock);
            ::GlobalFree(hBlock);
        }
    }
    Close();
}
