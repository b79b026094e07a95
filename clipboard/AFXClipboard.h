// AFXClipboard: the clipboard for the program, with nestable opening.
//
// Every operation that reads or writes data opens and closes the clipboard by itself; a caller
// that opens it around several operations keeps it open across all of them, so they see and
// make one content. Only the outermost Open and Close reach the system. Within one outermost
// opening the clipboard is emptied once, before the first write, and each further write adds a
// format to that content; without an outer opening every write replaces the whole content.
//
// While open, the clipboard is owned by the calling thread's main window or, on a thread
// without one, by a hidden utility window of class "ZQCBUtilWnd" made for the opening.
//
// The destructor does nothing: close an object before it goes.
#pragma once

#include "platform/Win32.h"

#include <string>

class CWnd;

class AFXClipboard {
public:
    AFXClipboard();
    ~AFXClipboard() = default;

    virtual int CountFormats();
    virtual std::string GetString();
    virtual void SetString(std::string strText);
    virtual void Empty();
    virtual void Close();
    virtual HANDLE GetData(UINT nFormat);
    virtual int GetText(char* pszBuffer, int nBufferSize);
    virtual BOOL IsFormatAvailable(UINT nFormat);
    virtual void Open();
    virtual void SetData(UINT nFormat, HANDLE hData);
    virtual void SetText(const char* pszText, UINT nLength);
    virtual WORD EnumFormat(UINT nIndex);
    virtual UINT RegisterFormat(const char* pszName);

    void SetBytes(UINT nFormat, const void* pData, UINT nSize);

protected:
    int m_nOpenCount;
    CWnd* m_pWnd;
    BOOL m_bOwnsWindow;
    BOOL m_bEmptied;

private:
    void CreateUtilityWindow();
    void EmptyForFirstWrite();
    void PutCopy(UINT nFormat, const void* pData, SIZE_T nSize, bool bTerminate);
};
