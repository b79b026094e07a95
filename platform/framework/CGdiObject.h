// CGdiObject: a drawing object (pen, brush, font, bitmap, region) owned through its handle; the
// object deletes its drawing object when it goes. Temporary objects made by FromHandle for
// handles the program did not wrap are freed at the thread's next idle time, without deleting
// the handle.
#pragma once

#include "platform/Win32.h"
#include "platform/framework/CObject.h"

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject();
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // The temporary object for a handle, of the class of its kind (a CPen for a pen...); null
    // for null.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    static void PASCAL DeleteTempMap();
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();

    // Deletes the drawing object; FALSE while it is selected into a DC (it stays attached).
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const;
    UINT GetObjectType() const;
    BOOL CreateStockObject(int nIndex);
    BOOL UnrealizeObject() { return m_hObject != nullptr; }
};
