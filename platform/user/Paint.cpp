/*
 * Keeps each window's update region and turns it into WM_PAINT, WM_ERASEBKGND and clipped device
 * contexts. The invalidating and validating calls run through redraw, which marks the window tree
 * under userLock and, with the lock released, tells the backend and sends what is due now. The
 * message queue can ask paintTargetLocked which window of its thread to paint next, and BeginPaint
 * then takes that window's region and answers a DC limited to it. DCs handed out are recorded in a
 * map until endWindowDC presents their damage. Functions ending in Locked expect the caller to
 * hold userLock.
 */
#include "platform/user/Paint.h"

#include "platform/backend/Backend.h"
#include "platform/base/Errors.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/WindowImage.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/UserState.h"

#include <algorithm>
#include <map>

namespace afx::platform {

namespace {

// The window rectangle moved to the origin: {10,20,110,70} gives {0,0,100,50}. A rectangle with
// right before left, or bottom before top, gives a zero size instead of a negative one.
RECT clientRectOf(const WindowObject& w) {
    return RECT{0, 0, std::max<LONG>(0, w.rect.right - w.rect.left),
                std::max<LONG>(0, w.rect.bottom - w.rect.top)};
}

RECT offsetRect(RECT r, POINT by) {
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Whether an operation on w reaches its children (RedrawWindow's rule).
bool reachesChildren(const WindowObject& w, UINT flags) {
    // RDW_ALLCHILDREN is tested first, so it wins over both RDW_NOCHILDREN and WS_CLIPCHILDREN.
    if (flags & RDW_ALLCHILDREN)
        return true;
    return !(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN);
}

// The device contexts the user layer handed out and has not had back.
struct WindowDC {
    HWND hwnd; // null: the screen DC
    HWND top;
};
// Guarded by userLock. The map is allocated and not destroyed, so it can still be used while
// static objects are torn down at exit.
std::map<HDC, WindowDC>& windowDCs() {
    static auto* m = new std::map<HDC, WindowDC>;
    return *m;
}

// The rectangles of a region handle; false (ERROR_INVALID_HANDLE) for a bad one.
bool regionRects(HRGN hrgn, UpdateRegion& out) {
    auto region = gdi::regions().find(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The rectangles are copied under the region's own mutex, so the caller works on a snapshot
    // and later changes to the region do not reach it.
    std::lock_guard lock(region->mutex);
    out = UpdateRegion(region->rects);
    return true;
}

bool setRegionRects(HRGN hrgn, const UpdateRegion& from) {
    auto region = gdi::regions().find(hrgn);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard lock(region->mutex);
    region->rects = from.rects();
    return true;
}

// A DC drawing into hwnd's part of its top-level image within clip (client coordinates; null:
// all that is visible). Registered for ReleaseDC and WindowFromDC.
HDC makeWindowDC(HWND hwnd, const UpdateRegion* clip) {
    auto w = findWindow(hwnd);
    if (!w)
        return nullptr;
    HWND top;
    POINT origin;
    UpdateRegion drawable;
    {
        // The lock covers the geometry only. It is released around createWindowDC and taken again
        // to register the result.
        std::lock_guard lock(userLock());
        if (w->queue != currentQueue()) {
            // The image is drawn by the owning thread only; another thread asks it to paint.
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        top = topLevelOfLocked(*w, origin);
        // Still in client coordinates here, the same as clip, so the two can be intersected
        // directly.
        drawable = visibleRegionLocked(*w);
        if (clip)
            drawable.intersect(*clip);
    }
    // From client to image coordinates: for a child at (10,20) in its top-level window, a strip
    // from x 0 to 50 becomes 10 to 60.
    drawable.offset(origin.x, origin.y);
    HDC hdc = createWindowDC(hwnd, top, origin, drawable.rects());
    if (!hdc)
        return nullptr;
    std::lock_guard lock(userLock());
    windowDCs()[hdc] = WindowDC{hwnd, top};
    return hdc;
}

// Ends a DC the user layer handed out and presents what it drew. False for any other DC.
bool endWindowDC(HDC hdc) {
    WindowDC dc{};
    {
        std::lock_guard lock(userLock());
        auto it = windowDCs().find(hdc);
        if (it == windowDCs().end())
            return false;
        // The entry is taken out under the lock before anything is released, so a second call with
        // the same handle finds nothing and answers false.
        dc = it->second;
        windowDCs().erase(it);
    }
    // A screen DC came from CreateCompatibleDC and has no window image to present, so it is simply
    // deleted.
    if (!dc.hwnd)
        return DeleteDC(hdc) != FALSE;
    RECT damage{};
    if (!releaseWindowDC(hdc, &damage))
        return false;
    // The top-level window may have been destroyed while the DC was out, and a DC that drew
    // nothing has no damage to present.
    if (!isEmptyRect(damage) && IsWindow(dc.top))
        backend().presentWindow(dc.top, damage);
    return true;
}

// Sends the WM_ERASEBKGND that is due, with a DC clipped to the update region; an answer of
// nonzero means the background is erased.
void eraseNow(HWND hwnd) {
    auto w = findWindow(hwnd);
    if (!w)
        return;
    UpdateRegion region;
    {
        std::lock_guard lock(userLock());
        if (!w->erase || w->update.empty() || !isVisibleLocked(*w))
            return;
        // Copied so the lock can be dropped before the message is sent: the window procedure may
        // call functions here that take the lock themselves.
        region = w->update;
    }
    HDC hdc = makeWindowDC(hwnd, &region);
    if (!hdc)
        return;
    LRESULT erased = SendMessageA(hwnd, WM_ERASEBKGND, WPARAM(hdc), 0);
    endWindowDC(hdc);
    // A zero answer leaves the flag set, so BeginPaint sends the message again. The update region
    // stays either way, because erasing does not validate.
    if (erased) {
        std::lock_guard lock(userLock());
        w->erase = false;
    }
}

// The window, then its children back to front, as far as the flags reach.
void forTree(HWND hwnd, UINT flags, const std::function<void(HWND)>& visit) {
    // The window is visited before its child list is read, so children that the visit creates or
    // destroys are accounted for.
    visit(hwnd);
    std::vector<HWND> children;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(hwnd);
        if (!w || !reachesChildren(*w, flags))
            return;
        // The list runs from front to back, hence the reverse copy. Copying also lets visits
        // change the tree while the loop runs.
        children.assign(w->children.rbegin(), w->children.rend());
    }
    for (HWND child : children)
        forTree(child, flags, visit);
}

// WM_PAINT now to each window of the tree whose update region is not empty.
void paintNow(HWND hwnd, UINT flags) {
    forTree(hwnd, flags, [](HWND h) {
        // Tested window by window just before sending, since painting an earlier window may have
        // validated or hidden this one. A pending internal paint alone does not count here.
        bool due = false;
        if (auto w = windowTable().find(h)) {
            std::lock_guard lock(userLock());
            due = !w->update.empty() && isVisibleLocked(*w);
        }
        if (due)
            SendMessageA(h, WM_PAINT, 0, 0);
    });
}

std::vector<HWND> targetsOf(HWND hwnd) {
    if (hwnd)
        return {hwnd};
    std::lock_guard lock(userLock());
    // Returned by value, so the caller can walk the order after the lock is gone.
    return topLevelOrder();
}

// Marks or clears update regions of the windows named and tells the backend which top-level
// windows will change. regionOrNull is in client coordinates.
BOOL redraw(HWND hwnd, const UpdateRegion* regionOrNull, UINT flags) {
    // Works in three passes: mark under the lock, notify the backend, then send messages. The last
    // two run unlocked because they lead into other code, including window procedures.
    std::vector<HWND> targets = targetsOf(hwnd);
    std::vector<HWND> invalidated;
    {
        std::lock_guard lock(userLock());
        for (HWND h : targets) {
            auto w = windowTable().find(h);
            if (!w) {
                // A missing window is an error only if the caller named it. One that vanished from
                // the top-level list since it was copied is skipped.
                if (hwnd) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return FALSE;
                }
                continue;
            }
            redrawLocked(*w, regionOrNull, flags);
            POINT origin;
            // For a child this records its top-level window, since that is what the backend knows
            // and presents.
            if ((flags & RDW_INVALIDATE) && isVisibleLocked(*w))
                invalidated.push_back(topLevelOfLocked(*w, origin));
        }
    }
    for (HWND top : invalidated)
        backend().invalidateWindow(top);
    for (HWND h : targets) {
        // RDW_UPDATENOW takes precedence over RDW_ERASENOW: BeginPaint, called while handling
        // WM_PAINT, sends the erase itself.
        if (flags & RDW_UPDATENOW)
            paintNow(h, flags);
        else if (flags & RDW_ERASENOW)
            forTree(h, flags, eraseNow);
    }
    return TRUE;
}

} // namespace

// True when the window and each ancestor up to its top-level window has WS_VISIBLE and is not
// being destroyed. A missing parent counts as hidden.
bool isVisibleLocked(const WindowObject& w) {
    const WindowObject* at = &w;
    // Keeps the parent object alive while the raw pointer refers to it.
    std::shared_ptr<WindowObject> hold;
    // The limit ends the walk if the parent links form a loop; the window then counts as not
    // visible.
    for (int depth = 0; depth < 256; ++depth) {
        if (!(at->style & WS_VISIBLE) || at->destroying)
            return false;
        if (!(at->style & WS_CHILD))
            return true;
        hold = windowTable().find(at->parent);
        if (!hold)
            return false;
        at = hold.get();
    }
    return false;
}

// Adds up the offsets on the way to the top: a child at (10,20) inside a child at (5,5) gets
// origin (15,25). The top-level window's own screen position is left out. If a parent is missing,
// the answer is the last window reached.
HWND topLevelOfLocked(const WindowObject& w, POINT& origin) {
    origin = POINT{0, 0};
    const WindowObject* at = &w;
    std::shared_ptr<WindowObject> hold;
    for (int depth = 0; depth < 256 && (at->style & WS_CHILD); ++depth) {
        hold = windowTable().find(at->parent);
        if (!hold)
            break;
        origin.x += at->rect.left;
        origin.y += at->rect.top;
        at = hold.get();
    }
    return at->hwnd;
}

// Starts with the window's client area and cuts away what hides it at each level up to the
// top-level window. The result is back in the window's own client coordinates.
UpdateRegion visibleRegionLocked(const WindowObject& w) {
    POINT origin;
    topLevelOfLocked(w, origin);
    // Worked out in image coordinates, where every level can be compared.
    RECT client = clientRectOf(w);
    UpdateRegion visible(offsetRect(client, origin));
    // Child rectangles are relative to this window's client area, so they shift by the same
    // origin.
    if (w.style & WS_CLIPCHILDREN)
        for (HWND h : w.children)
            if (auto child = windowTable().find(h); child && (child->style & WS_VISIBLE))
                visible.subtract(offsetRect(child->rect, origin));
    const WindowObject* at = &w;
    POINT atOrigin = origin;
    std::shared_ptr<WindowObject> hold;
    // Ends early once nothing is left, as later steps can only take more away.
    for (int depth = 0; depth < 256 && (at->style & WS_CHILD) && !visible.empty(); ++depth) {
        hold = windowTable().find(at->parent);
        if (!hold)
            return UpdateRegion{};
        // Steps back one level: a window at image position (15,25) with rectangle corner (10,20)
        // has its parent's origin at (5,5).
        POINT parentOrigin{atOrigin.x - at->rect.left, atOrigin.y - at->rect.top};
        // Tested at each level, so a sibling in front of an ancestor also cuts the region,
        // provided that ancestor has WS_CLIPSIBLINGS.
        if (at->style & WS_CLIPSIBLINGS)
            for (HWND h : hold->children) {
                if (h == at->hwnd)
                    break; // the rest are behind it
                if (auto sibling = windowTable().find(h); sibling && (sibling->style & WS_VISIBLE))
                    visible.subtract(offsetRect(sibling->rect, parentOrigin));
            }
        visible.intersect(offsetRect(clientRectOf(*hold), parentOrigin));
        at = hold.get();
        atOrigin = parentOrigin;
    }
    visible.offset(-origin.x, -origin.y);
    return visible;
}

// The region is in w's client coordinates; null means all of it. If both RDW_INVALIDATE and
// RDW_VALIDATE are given, invalidation wins. RDW_INTERNALPAINT on its own is handled only when
// neither is present.
void redrawLocked(WindowObject& w, const UpdateRegion* region, UINT flags) {
    RECT client = clientRectOf(w);
    UpdateRegion area = region ? *region : UpdateRegion(client);
    area.intersect(client);
    if (flags & RDW_INVALIDATE) {
        // A window nobody can see gathers nothing: it is painted whole when it is shown.
        if (isVisibleLocked(w)) {
            if (!area.empty()) {
                w.update.add(area);
                if (flags & RDW_ERASE)
                    w.erase = true;
            }
            if (flags & RDW_INTERNALPAINT)
                w.internalPaint = true;
            // Wakes the owning thread, which may be waiting for messages, so it can find the new
            // paint work.
            w.queue->signal();
        }
    } else if (flags & RDW_VALIDATE) {
        if (region)
            w.update.subtract(area);
        else
            w.update.clear();
        // With nothing left to paint there is nothing to erase, so a leftover flag must not
        // trigger an erase later.
        if ((flags & RDW_NOERASE) || w.update.empty())
            w.erase = false;
    } else if (flags & RDW_INTERNALPAINT) {
        w.internalPaint = isVisibleLocked(w);
        w.queue->signal();
    }
    if (flags & RDW_NOINTERNALPAINT)
        w.internalPaint = false;
    if (!reachesChildren(w, flags))
        return;
    for (HWND h : w.children) {
        auto child = windowTable().find(h);
        if (!child)
            continue;
        // The area in the child's coordinates: {30,30,80,80} over a child at {20,20,60,60} becomes
        // {10,10,60,60}, which the recursive call clips to the child's {0,0,40,40}.
        UpdateRegion part = area;
        part.offset(-child->rect.left, -child->rect.top);
        redrawLocked(*child, &part, flags);
    }
}

namespace {
// Depth first: a parent before its children, siblings from the back to the front.
HWND firstToPaintLocked(const ThreadQueue& q, const WindowObject& w) {
    // Checking one level is enough because the walk comes down through visible parents. A hidden
    // window hides its whole subtree.
    if (!(w.style & WS_VISIBLE) || w.destroying)
        return nullptr;
    // A window of another thread is passed over, but its children are still searched, since they
    // may belong to this queue.
    if (w.queue.get() == &q && w.needsPaint())
        return w.hwnd;
    for (HWND h = w.children.back(); h; h = w.children.previous(h))
        if (auto child = windowTable().find(h))
            if (HWND found = firstToPaintLocked(q, *child))
                return found;
    return nullptr;
}
} // namespace

// The next window of this thread to get WM_PAINT, or null. A filter limits the search to that
// window and its descendants.
HWND paintTargetLocked(ThreadQueue& q, HWND filter) {
    if (filter) {
        auto w = windowTable().find(filter);
        // The search starts in the middle of the tree here, so the ancestors' visibility must be
        // checked first.
        return w && isVisibleLocked(*w) ? firstToPaintLocked(q, *w) : nullptr;
    }
    for (HWND h : topLevelOrder())
        if (auto w = windowTable().find(h))
            if (HWND found = firstToPaintLocked(q, *w))
                return found;
    return nullptr;
}

void windowShownForPaint(HWND hwnd, bool shown) {
    if (shown) {
        // The window must already count as visible, since redrawLocked ignores the invalidation of
        // a hidden one.
        redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
    // What the window covered in its parent shows again.
    HWND parent = nullptr;
    UpdateRegion uncovered;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(hwnd);
        if (!w)
            return;
        w->update.clear();
        w->erase = w->internalPaint = false;
        if (w->style & WS_CHILD) {
            parent = w->parent;
            // The child's rectangle is already in its parent's client coordinates. For a top-level
            // window parent stays null and nothing further is invalidated.
            uncovered = UpdateRegion(w->rect);
        }
    }
    if (parent)
        redraw(parent, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Must run after the window's rectangle has been updated, because the new size is read from the
// window itself.
void windowMovedForPaint(HWND hwnd, const RECT& before, const RECT& after, bool redrawAll) {
    HWND parent = nullptr;
    bool child = false;
    UpdateRegion exposed;
    {
        std::lock_guard lock(userLock());
        auto w = windowTable().find(hwnd);
        if (!w)
            return;
        child = (w->style & WS_CHILD) != 0;
        parent = w->parent;
        if (!child) {
            // The image keeps what overlaps; only what is new needs drawing.
            exposed = UpdateRegion(clientRectOf(*w));
            // Growing from 100x100 to 120x100 leaves {100,0,120,100}. A plain move or a shrink
            // leaves an empty region.
            exposed.subtract(RECT{0, 0, before.right - before.left, before.bottom - before.top});
        }
    }
    if (child) {
        // The child has to be drawn at its new place, and the parent where the child used to be.
        UpdateRegion old(before);
        redraw(parent, &old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        redraw(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
    (void)after;
    // An empty region must be passed as such: null would mean the whole client area.
    redraw(hwnd, redrawAll ? nullptr : &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void windowDestroyedForPaint(HWND hwnd, bool topLevel) {
    std::vector<HDC> orphans;
    {
        std::lock_guard lock(userLock());
        for (auto it = windowDCs().begin(); it != windowDCs().end();)
            if (it->second.hwnd == hwnd) {
                // Collected and unregistered under the lock, then released after it. No damage is
                // asked for, so nothing is presented for a window that is going away.
                orphans.push_back(it->first);
                it = windowDCs().erase(it);
            } else {
                ++it;
            }
    }
    // A DC its program never gave back goes with its window, drawing nothing more.
    for (HDC hdc : orphans)
        releaseWindowDC(hdc, nullptr);
    // Done after the DCs that draw into the image are released.
    if (topLevel)
        dropWindowImage(hwnd);
}

// Fills the client area with the class brush and answers 1. With no window or no brush it answers
// 0, and the erase then counts as not done.
LRESULT defaultEraseBackground(HWND hwnd, HDC hdc) {
    HBRUSH brush = nullptr;
    RECT client{};
    {
        auto w = findWindow(hwnd);
        if (!w)
            return 0;
        std::lock_guard lock(userLock());
        brush = w->cls ? w->cls->info.hbrBackground : nullptr;
        client = clientRectOf(*w);
    }
    if (!brush)
        return 0;
    // A system colour index plus one names that colour's brush.
    auto value = reinterpret_cast<UINT_PTR>(brush);
    // A value of 6, for example, stands for colour index 5. Larger values are taken as real brush
    // handles.
    if (value <= COLOR_MENUBAR + 1)
        brush = GetSysColorBrush(int(value) - 1);
    return FillRect(hdc, &client, brush) ? 1 : 0;
}

} // namespace afx::platform

using namespace afx::platform;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    UpdateRegion area;
    if (lpRect)
        area.add(*lpRect);
    // A null rectangle means the whole client area, whereas an empty one adds nothing.
    return redraw(hWnd, lpRect ? &area : nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    UpdateRegion area;
    // A bad region handle fails before any window is touched; a null handle means the whole client
    // area.
    if (hRgn && !regionRects(hRgn, area))
        return FALSE;
    return redraw(hWnd, hRgn ? &area : nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (!hWnd)
        return redraw(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
    UpdateRegion area;
    if (lpRect)
        area.add(*lpRect);
    // Only this window is validated, so its children keep their own update regions.
    return redraw(hWnd, lpRect ? &area : nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn) {
    UpdateRegion area;
    if (hRgn && !regionRects(hRgn, area))
        return FALSE;
    return redraw(hWnd, hRgn ? &area : nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    auto w = findWindow(hWnd);
    if (!w)
        return FALSE;
    RECT bounds;
    {
        std::lock_guard lock(userLock());
        // Read before the erase, so the answer describes the region at the call, whatever the
        // WM_ERASEBKGND handler invalidates or validates.
        bounds = w->update.bounds();
    }
    if (bErase)
        eraseNow(hWnd);
    if (lpRect)
        *lpRect = bounds;
    return isEmptyRect(bounds) ? FALSE : TRUE;
}

int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    auto w = findWindow(hWnd);
    if (!w)
        return ERROR;
    UpdateRegion update;
    {
        std::lock_guard lock(userLock());
        update = w->update;
    }
    // Comes before the erase, so a bad region handle fails without sending any message.
    if (!setRegionRects(hRgn, update))
        return ERROR;
    if (bErase)
        eraseNow(hWnd);
    return update.empty() ? NULLREGION : update.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!findWindow(hWnd))
        return FALSE;
    // RDW_ALLCHILDREN carries the update into the children even if the window has WS_CLIPCHILDREN.
    paintNow(hWnd, RDW_ALLCHILDREN);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    if (hWnd && !findWindow(hWnd))
        return FALSE;
    // The two flags contradict each other, and redrawLocked would otherwise silently ignore the
    // validation.
    if ((flags & RDW_INVALIDATE) && (flags & RDW_VALIDATE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UpdateRegion area;
    const UpdateRegion* region = nullptr;
    // The region handle takes precedence over the rectangle. With neither, region stays null and
    // the whole client area is meant.
    if (hrgnUpdate) {
        if (!regionRects(hrgnUpdate, area))
            return FALSE;
        region = &area;
    } else if (lprcUpdate) {
        area.add(*lprcUpdate);
        region = &area;
    }
    return redraw(hWnd, region, flags);
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (!lpPaint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *lpPaint = PAINTSTRUCT{};
    auto w = findWindow(hWnd);
    if (!w)
        return nullptr;
    UpdateRegion update;
    bool erase;
    {
        std::lock_guard lock(userLock());
        // Checked before the region is taken, so a call from the wrong thread does not use up the
        // owner's pending paint.
        if (w->queue != currentQueue()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Painting takes the whole update region: what is invalidated from here on is new.
        update = w->update;
        // The window may have shrunk since it was invalidated. For an internal paint the region
        // can be empty, and then the DC draws nothing and no erase is sent.
        update.intersect(clientRectOf(*w));
        erase = w->erase && !update.empty();
        w->update.clear();
        w->erase = w->internalPaint = false;
    }
    HDC hdc = makeWindowDC(hWnd, &update);
    if (!hdc)
        return nullptr;
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = update.bounds();
    // Sent unlocked, with the DC that the painting will use. fErase is TRUE when the window did
    // not erase and the painting code has to do it.
    if (erase)
        lpPaint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, WPARAM(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL WINAPI EndPaint(HWND /*hWnd*/, const PAINTSTRUCT* lpPaint) {
    if (!lpPaint)
        return FALSE;
    // The DC alone identifies the paint, so the window argument is ignored. A DC not registered
    // here changes nothing, and the answer is still TRUE.
    endWindowDC(lpPaint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd) {
        // The screen has no image of its own: a DC that draws nowhere but measures and makes
        // compatible objects like any other.
        HDC hdc = CreateCompatibleDC(nullptr);
        if (hdc) {
            std::lock_guard lock(userLock());
            // Registered with a null window so that endWindowDC knows to delete it.
            windowDCs()[hdc] = WindowDC{nullptr, nullptr};
        }
        return hdc;
    }
    return makeWindowDC(hWnd, nullptr);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
    return GetDC(hWnd);
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) {
    // The window argument is not compared with the DC's window.
    return endWindowDC(hDC) ? 1 : 0;
}

HWND WINAPI WindowFromDC(HDC hDC) {
    std::lock_guard lock(userLock());
    auto it = windowDCs().find(hDC);
    // A screen DC is registered with a null window, so it gives null just as an unknown DC does.
    return it == windowDCs().end() ? nullptr : it->second.hwnd;
}
