// CFileDialog: the system's dialog for choosing a file to open or a name to save under
// (GetOpenFileNameA, GetSaveFileNameA), with the framework's filter notation and the parts of
// the chosen name.
//
// The filter is written "Text (*.txt)|*.txt|All files (*.*)|*.*||": names shown and patterns,
// separated by '|'. The dialogs are Explorer-style: with OFN_ALLOWMULTISELECT several files
// come back as their folder and their names (GetStartPosition, GetNextPathName). The name
// buffer holds a path as long as the system allows; a program that expects many names gives
// m_ofn a larger lpstrFile and nMaxFile before DoModal.
#pragma once

#include "platform/base/CString.h"
#include "platform/framework/CCommonDialog.h"
#include "platform/framework/CList.h"

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // An open dialog when bOpenFileDialog, else a save dialog; lpszDefExt is added to a name
    // typed without an extension, lpszFileName is the name proposed.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                         LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    // The structure DoModal passes; a program may change it before DoModal.
    OPENFILENAMEA m_ofn;

    // IDOK with the chosen name in m_ofn, IDCANCEL otherwise.
    INT_PTR DoModal() override;

    // The whole path chosen (the folder, when several files were chosen).
    CString GetPathName() const;
    // The name without its folder, its extension (without the dot), and the name without it.
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    // The folder of the chosen file or files.
    CString GetFolderPath() const;
    // Whether the person asked to open the file read-only (OFN_READONLY on return).
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE; }
    // The structure DoModal passes, as the program may change it before DoModal.
    OPENFILENAMEA& GetOFN() { return m_ofn; }
    const OPENFILENAMEA& GetOFN() const { return m_ofn; }
    // Walks the chosen files: the first position (null when none was chosen), then each
    // whole path in turn; the position becomes null after the last.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // Whether this is an open dialog.
    BOOL m_bOpenFileDialog;

protected:
    // Whether the buffer holds a folder followed by several names.
    bool HoldsSeveral() const;

    CString m_strDefExt;
    CString m_strFilter; // '|' turned into the zeros the system reads
    // Big enough for any path of the system.
    char m_szFileName[4096];
    char m_szFileTitle[256];
};
