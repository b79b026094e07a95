/*
 * Fills an OPENFILENAMEA, runs the system's open or save dialog on it and reads the answer out of
 * the same structure. The constructor points m_ofn at the object's own buffers and strings, so
 * they must stay in place while it is used. After DoModal the getters parse the name buffer afresh
 * on each call. HoldsSeveral tells them which layout it has: one path, or a folder followed by
 * names.
 */
#include "platform/framework/CFileDialog.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_ofn{}, m_bOpenFileDialog(bOpenFileDialog),
      m_szFileName{}, m_szFileTitle{} {
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    // Explorer style separates several chosen names by zeros, the layout that HoldsSeveral and
    // GetNextPathName rely on.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) {
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
        m_szFileName[sizeof m_szFileName - 1] = '\0';
    }
    if (lpszFilter && *lpszFilter) {
        // "Name|patterns|...||": every '|' becomes a zero; the list ends with two of them.
        m_strFilter = lpszFilter;
        // "A|*.a" gains two bars and "A|*.a||" one, so at least two zeros end the list.
        if (m_strFilter.Right(1) != "|")
            m_strFilter += "|";
        m_strFilter += "|";
        LPSTR text = m_strFilter.GetBuffer(0);
        for (LPSTR c = text; *c; ++c)
            if (*c == '|')
                *c = '\0';
        // The length is passed because the text now has zeros inside, and measuring it would stop
        // at the first.
        m_strFilter.ReleaseBuffer(m_strFilter.GetLength());
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = PreModal();
    BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

// With several files a zero ends the folder, so the names start beyond strlen: "/home" has length
// 5 and its first name is at offset 6.
bool CFileDialog::HoldsSeveral() const {
    return m_ofn.lpstrFile && (m_ofn.Flags & OFN_ALLOWMULTISELECT) &&
           m_ofn.nFileOffset > std::strlen(m_ofn.lpstrFile);
}

CString CFileDialog::GetPathName() const {
    return m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
}

CString CFileDialog::GetFileName() const {
    if (HoldsSeveral())
        return {m_ofn.lpstrFile + m_ofn.nFileOffset};
    CString path = GetPathName();
    int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A leading dot belongs to the name: ".profile" has no extension, while "a.tar.gz" gives "gz".
    return dot <= 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CString path = GetPathName();
    if (HoldsSeveral())
        return path;
    int slash = path.ReverseFind('/');
    if (slash < 0)
        return {};
    return slash == 0 ? CString("/") : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const {
    if (!m_ofn.lpstrFile || !*m_ofn.lpstrFile)
        return nullptr;
    LPSTR first = HoldsSeveral() ? m_ofn.lpstrFile + m_ofn.nFileOffset : m_ofn.lpstrFile;
    return reinterpret_cast<POSITION>(first);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    auto* at = reinterpret_cast<LPSTR>(pos);
    if (!at || !m_ofn.lpstrFile) {
        pos = nullptr;
        return {};
    }
    if (!HoldsSeveral()) {
        pos = nullptr;
        return {at};
    }
    CString folder(m_ofn.lpstrFile);
    CString path = folder.Right(1) == "/" ? folder + at : folder + "/" + at;
    // Steps over this name and its zero; another zero there ends the list.
    LPSTR next = at + std::strlen(at) + 1;
    pos = *next ? reinterpret_cast<POSITION>(next) : nullptr;
    return path;
}
