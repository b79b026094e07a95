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

// The clipboard, opened and closed around each operation or around several (see above).
class AFXClipboard {
public:
    // A closed clipboard object: nothing is opened until an operation needs it.
    AFXClipboard();
    ~AFXClipboard() = default;

    // The number of formats on the clipboard (CountClipboardFormats); needs no opening.
    virtual int CountFormats();
    // The clipboard's text (CF_TEXT) up to its terminating zero; empty when there is none.
    virtual std::string GetString();
    // Puts the text on the clipboard as CF_TEXT, with its terminating zero.
    virtual void SetString(std::string strText);
    // Empties the clipboard and takes its ownership for this program.
    virtual void Empty();
    // Ends one opening; the outermost Close closes the system's clipboard and, on a thread
    // without a main window, destroys the utility window. A Close without an Open does nothing.
    virtual void Close();
    // The clipboard's data for the format, or NULL. The handle belongs to the clipboard: read it
    // while the clipboard is open, and never free it.
    virtual HANDLE GetData(UINT nFormat);
    // Copies the clipboard's text into the buffer, cut to nBufferSize - 1 characters and always
    // terminated; answers the number of characters copied (0 when there is no text or no buffer).
    virtual int GetText(char* pszBuffer, int nBufferSize);
    // Whether the clipboard holds the format (IsClipboardFormatAvailable); needs no opening.
    virtual BOOL IsFormatAvailable(UINT nFormat);
    // Begins one opening; only the outermost reaches the system. Openings nest: each Open needs
    // its Close.
    virtual void Open();
    // Hands a global memory block to the clipboard for the format; the clipboard owns it from
    // then on.
    virtual void SetData(UINT nFormat, HANDLE hData);
    // Puts nLength characters of the text on the clipboard as CF_TEXT, terminated.
    virtual void SetText(const char* pszText, UINT nLength);
    // The format at position nIndex (0 is the first) of the clipboard's formats, or 0 past the
    // last.
    virtual WORD EnumFormat(UINT nIndex);
    // The number of the named format, registered on first use by any program
    // (RegisterClipboardFormatA); 0 on failure. Needs no opening.
    virtual UINT RegisterFormat(const char* pszName);

    // Puts a copy of nSize bytes on the clipboard for the format.
    void SetBytes(UINT nFormat, const void* pData, UINT nSize);

protected:
    // How many openings are in force; the system's clipboard is open while it is above 0.
    int m_nOpenCount;
    // The window that owns the clipboard during the outermost opening.
    CWnd* m_pWnd;
    // Whether m_pWnd is the utility window made for this opening (and destroyed at its end).
    BOOL m_bOwnsWindow;
    // Whether the clipboard has been emptied within the current outermost opening.
    BOOL m_bEmptied;

private:
    void CreateUtilityWindow();
    void EmptyForFirstWrite();
    void PutCopy(UINT nFormat, const void* pData, SIZE_T nSize, bool bTerminate);
};
