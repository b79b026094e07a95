// AFXSingleInstance: keeps a second copy of the program from running beside the first. The
// application object carries one (AFXApp::m_singleInstance); the derived application calls
// Create during its start-up.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// The single-instance guard (see above).
class AFXSingleInstance {
public:
    // A guard without a mutex and with an empty class name.
    AFXSingleInstance();
    // Closes the mutex handle if this guard holds one.
    ~AFXSingleInstance();

    // A copy carries the class name but never a handle: two guards closing one handle would
    // close it twice, and only the guard that created the mutex speaks for this instance.
    AFXSingleInstance(const AFXSingleInstance& source);
    // Takes source's class name and keeps this guard's own handle, as for a copy.
    AFXSingleInstance& operator=(const AFXSingleInstance& source);

    // TRUE for the first instance (mutex new, window class registered); FALSE when another
    // instance runs (its window is brought forward) or the class cannot be registered. When
    // another instance runs, the last error is ERROR_ALREADY_EXISTS if its window came forward,
    // else the reason it did not (ERROR_TIMEOUT, ERROR_FILE_NOT_FOUND for no window yet...).
    BOOL Create(UINT nID);

    // The window-class name that Create registered; empty before Create.
    CString GetClassNameA() const;

protected:
    // The named mutex this guard created (the first instance) or opened; null before Create.
    HANDLE m_hMutex;
    // The window-class name Create registered for the application's frames.
    CString m_strClassName;
};
