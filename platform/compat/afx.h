// <afx.h> for ported programs: the framework's core (CObject, CString, CException, CFile,
// CTime, the collections) with the Win32 names, and the diagnostic macros of the classic
// framework. These are active under _DEBUG, which is defined here when a build defines neither
// _DEBUG nor NDEBUG (as a debug build of the classic tools does):
//   TRACE(fmt, ...)      printf text to the debug-output stream (afxdbgmon shows it)
//   ASSERT(f)            reports file and line when f is false, and stops under a debugger
//   VERIFY(f)            ASSERT in a debug build; f is evaluated in every build
//   ASSERT_VALID(p)      ASSERT(p), then p->AssertValid()
//   DEBUG_NEW            new that records its file and line (#define new DEBUG_NEW)
// In a release build they cost nothing, and their arguments are not evaluated (except VERIFY's).
#pragma once

#if !defined(_DEBUG) && !defined(NDEBUG)
#define _DEBUG
#endif

#include "tchar.h"
#include "windows.h"

#include "platform/framework/AfxDebug.h"
#include "platform/framework/CException.h"

#ifndef AFX_CDECL
#define AFX_CDECL
#endif
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static
#define AFX_NOVTABLE
#define AFX_EXT_CLASS
#define AFX_CLASS_EXPORT
#define AFX_CLASS_IMPORT
#define AFX_DATA
#define AFX_EXT_DATA

#ifdef _DEBUG
#define TRACE(...) AfxTrace(__VA_ARGS__)
#define ASSERT(f)                                                                                  \
    do {                                                                                           \
        if (!(f) && AfxAssertFailedLine(__FILE__, __LINE__))                                       \
            AfxDebugBreak();                                                                       \
    } while (0)
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) AfxAssertValidObject((pOb), __FILE__, __LINE__)
#define DEBUG_NEW new (__FILE__, __LINE__)
#define DEBUG_ONLY(f) (f)
#define UNUSED(x)
#else
#define TRACE(...) (true ? (void)0 : AfxTrace(__VA_ARGS__))
#define ASSERT(f) ((void)sizeof(!(f)))
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)sizeof(pOb))
#define DEBUG_NEW new
#define DEBUG_ONLY(f) ((void)0)
#define UNUSED(x) x
#endif
#define TRACE0(sz) TRACE("%s", sz)
#define TRACE1(sz, p1) TRACE(sz, p1)
#define TRACE2(sz, p1, p2) TRACE(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) TRACE(sz, p1, p2, p3)
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define UNUSED_ALWAYS(x) x
#define ATLTRACE TRACE
#define ATLASSERT ASSERT
#define _ASSERTE ASSERT

// Serialisable classes are dynamically creatable here; archives are not provided.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                     \
    IMPLEMENT_DYNCREATE(class_name, base_class_name)

// Exceptions of the classic macros are pointers; the CATCH block deletes the one it caught
// unless it is thrown on with THROW_LAST, and a Delete() inside the block is taken as that.
namespace afx::compat {
class CaughtException {
public:
    explicit CaughtException(CException* e) noexcept : e_(e) { enterCatch(e); }
    ~CaughtException() {
        leaveCatch(e_);
        if (e_)
            e_->Delete();
    }
    CaughtException(const CaughtException&) = delete;
    CaughtException& operator=(const CaughtException&) = delete;
    void release() noexcept {
        leaveCatch(e_);
        e_ = nullptr;
    }

private:
    static void enterCatch(CException* e) noexcept { afx::platform::guardException(e, true); }
    static void leaveCatch(CException* e) noexcept { afx::platform::guardException(e, false); }
    CException* e_;
};
} // namespace afx::compat

#define TRY try {
#define CATCH(class_name, e)                                                                       \
    }                                                                                              \
    catch (class_name * e) {                                                                       \
        ::afx::compat::CaughtException afxCaught_(e);
#define AND_CATCH(class_name, e)                                                                   \
    }                                                                                              \
    catch (class_name * e) {                                                                       \
        ::afx::compat::CaughtException afxCaught_(e);
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST()                                                                               \
    do {                                                                                           \
        afxCaught_.release();                                                                      \
        throw;                                                                                     \
    } while (0)
