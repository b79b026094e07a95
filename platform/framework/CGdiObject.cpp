/*
 * Wraps GDI handles in objects and finds the object for a handle. Attach enters an object in a
 * process-wide map under a mutex, and Detach takes it out. FromHandle looks there first, then in
 * the calling thread's map of temporary objects, and makes one of the fitting class when neither
 * has the handle. DeleteTempMap frees that thread's temporaries, so a pointer to one must not be
 * kept past it.
 */
#include "platform/framework/CGdiObject.h"

#include "platform/framework/CBitmap.h"
#include "platform/framework/CBrush.h"
#include "platform/framework/CFont.h"
#include "platform/framework/CPen.h"
#include "platform/framework/CRgn.h"

#include <memory>
#include <mutex>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

namespace {
void freeTemporaries(std::unordered_map<HGDIOBJ, CGdiObject*>& temps) {
    for (auto& [h, p] : temps) {
        p->m_hObject = nullptr; // a temporary object owns no handle
        delete p;
    }
    temps.clear();
}

// A thread's temporary objects; those left at the thread's end go with it.
struct Temporaries {
    Temporaries() = default;
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
    ~Temporaries() { freeTemporaries(map); }
    std::unordered_map<HGDIOBJ, CGdiObject*> map;
};

std::unordered_map<HGDIOBJ, CGdiObject*>& temporaries() {
    thread_local Temporaries temps;
    return temps.map;
}

// The objects the program made or attached, which FromHandle answers before making a
// temporary one. Process-wide, so that an object may go on any thread.
struct Permanent {
    std::mutex mutex;
    std::unordered_map<HGDIOBJ, CGdiObject*> map;
};
// Allocated once and never destroyed, so objects with static storage can still detach while the
// program exits.
Permanent& permanent() {
    static auto* p = new Permanent;
    return *p;
}

CGdiObject* makeFor(HGDIOBJ h) {
    switch (::GetObjectType(h)) {
    case OBJ_PEN:
        return new CPen;
    case OBJ_BRUSH:
        return new CBrush;
    case OBJ_FONT:
        return new CFont;
    case OBJ_BITMAP:
        return new CBitmap;
    case OBJ_REGION:
        return new CRgn;
    default:
        return new CGdiObject;
    }
}
} // namespace

CGdiObject::CGdiObject() : m_hObject(nullptr) {}

// A temporary arrives here with a null handle, so DeleteObject returns at once and the drawing
// object lives on.
CGdiObject::~CGdiObject() {
    DeleteObject();
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    if (!hObject)
        return nullptr;
    {
        Permanent& p = permanent();
        std::lock_guard lock(p.mutex);
        if (auto it = p.map.find(hObject); it != p.map.end())
            return it->second;
    }
    auto& temps = temporaries();
    if (auto it = temps.find(hObject); it != temps.end())
        return it->second;
    CGdiObject* p = makeFor(hObject);
    // Set directly rather than through Attach, which keeps temporaries out of the permanent map.
    p->m_hObject = hObject;
    temps.emplace(hObject, p);
    return p;
}

void PASCAL CGdiObject::DeleteTempMap() {
    auto temps = std::move(temporaries());
    // A moved-from map has unspecified contents, so it is cleared before the thread uses it again.
    temporaries().clear();
    freeTemporaries(temps);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    Permanent& p = permanent();
    std::lock_guard lock(p.mutex);
    // The latest object attached to a handle takes over its entry, which is why Detach erases the
    // entry only if it still points to itself.
    p.map[hObject] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    if (h) {
        Permanent& p = permanent();
        std::lock_guard lock(p.mutex);
        if (auto it = p.map.find(h); it != p.map.end() && it->second == this)
            p.map.erase(it);
    }
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    if (!::DeleteObject(m_hObject))
        return FALSE;
    Detach();
    return TRUE;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const {
    return UINT(::GetObjectType(m_hObject));
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    HGDIOBJ h = ::GetStockObject(nIndex);
    // Attach refuses when this object already holds a handle.
    return h ? Attach(h) : FALSE;
}
