// Classic.h : main header file for the Classic application
//
#pragma once

#include "resource.h" // main symbols

// CClassicApp:
// See Classic.cpp for the implementation of this class
//
class CClassicApp : public CWinApp {
public:
    CClassicApp();

    // Settings kept between runs (Settings section of the profile).
    UINT m_nStartView;
    int m_nStartCounter;
    CString m_strLastPaste;
    BOOL m_bTour; // --tour: a scripted run that prints what it does and exits

    // Overrides
public:
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Implementation
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

extern CClassicApp theApp;
