/*
 * Finds the handler for a message or command, answers interface queries and keeps the reference
 * count of an automation object. DispatchToMap and OnCmdMsg both go through findMessageEntry to an
 * index built once per message map, which flattens the chain of base maps into a hash table for
 * single IDs and a list for ID ranges. XDispatch holds only a pointer to its owner, so it shares
 * the owner's count and must not outlive it. The release that brings the count to 0 runs
 * OnFinalRelease, which by default deletes the object.
 */
#include "platform/framework/CCmdTarget.h"

#include <atomic>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace afx::platform {

namespace {

constexpr UINT kCommandMessage = 0x0111; // WM_COMMAND

std::mutex& indexBuildMutex() {
    static std::mutex m;
    return m;
}

// The smallest power of two of at least 8 slots and twice the keys, and its shift.
std::size_t tableCapacity(std::size_t keys, unsigned& shift) {
    // The shift stays at 64 minus the base-2 logarithm of the capacity: 5 keys want 10 slots, so 8
    // doubles to 16 and the shift drops from 61 to 60.
    std::size_t capacity = 8;
    shift = 61;
    while (capacity < keys * 2) {
        capacity *= 2;
        --shift;
    }
    return capacity;
}

} // namespace

MsgMapIndex::MsgMapIndex(const AFX_MSGMAP* map) {
    std::vector<Candidate> exact;
    std::uint32_t depth = 0;
    for (const AFX_MSGMAP* m = map; m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
        // A null pfnThunk ends a table. Entries that span several IDs can't be hashed under one
        // key, so they go to ranges_ in the order of the walk.
        for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e && e->pfnThunk; ++e) {
            if (e->nID != e->nLastID)
                ranges_.push_back(Candidate{Key{e->nMessage, e->nCode, e->nID}, e, depth});
            else
                exact.push_back(Candidate{Key{e->nMessage, e->nCode, e->nID}, e, depth});
        }
        ++depth;
    }
    // At least half the slots stay empty, so the probing below always reaches a free slot or its
    // own key.
    slots_.resize(tableCapacity(exact.size(), shift_));
    mask_ = slots_.size() - 1;
    // The chain is walked most derived first and each table in order, so the first candidate
    // for a key is the one that wins.
    for (const Candidate& c : exact) {
        std::size_t i = slotOf(c.key);
        while (slots_[i].entry && !(slots_[i].key == c.key))
            i = (i + 1) & mask_;
        if (!slots_[i].entry)
            slots_[i] = c;
    }
    // Reads slots_ and ranges_, so it has to come after both are filled.
    buildWindowTable();
}

// Every message that resolve(message, 0, 0) can answer for names an exact entry with no code
// and no ID, or a range with no code that starts at ID 0; each gets what resolve answers.
void MsgMapIndex::buildWindowTable() {
    std::vector<UINT> messages;
    for (const Candidate& c : slots_)
        if (c.entry && c.key.code == 0 && c.key.id == 0)
            messages.push_back(c.key.message);
    for (const Candidate& r : ranges_)
        if (r.key.code == 0 && r.key.id == 0)
            messages.push_back(r.key.message);
    windowSlots_.resize(tableCapacity(messages.size(), windowShift_));
    windowMask_ = windowSlots_.size() - 1;
    for (UINT message : messages) {
        const AFX_MSGMAP_ENTRY* entry = resolve(message, 0, 0);
        if (!entry)
            continue;
        std::size_t i = windowSlotOf(message);
        while (windowSlots_[i].entry && windowSlots_[i].message != message)
            i = (i + 1) & windowMask_;
        // A message listed twice lands in the same slot and gets the same entry again.
        windowSlots_[i] = WindowSlot{message, entry};
    }
}

// Weighs the exact match, if there is one, against the ranges. These lie in order of precedence,
// so the first that fits wins, and the search stops at the first range that ranks behind the exact
// entry: deeper in the chain, or later in the same table. With an exact entry at depth 1, a
// fitting range at depth 0 wins, while one at depth 2 is not looked at.
const AFX_MSGMAP_ENTRY* MsgMapIndex::resolveWithRanges(const Key& key,
                                                       const Candidate* best) const {
    for (const Candidate& r : ranges_) {
        if (best && (r.depth > best->depth || (r.depth == best->depth && r.entry > best->entry)))
            break;
        if (r.key.message == key.message && r.key.code == key.code && key.id >= r.key.id &&
            key.id <= r.entry->nLastID)
            return r.entry;
    }
    return best ? best->entry : nullptr;
}

const MsgMapIndex& buildMsgMapIndex(const AFX_MSGMAP* map) {
    std::lock_guard lock(indexBuildMutex());
    // Another thread may have built the index while this one waited for the lock. The mutex
    // already orders the accesses, so a relaxed load is enough.
    MsgMapIndex* index = map->pIndex.load(std::memory_order_relaxed);
    if (!index) {
        // Maps are static tables that live as long as their module; so does their index.
        index = new MsgMapIndex(map);
        // Release order publishes the finished index along with the pointer, for a thread that
        // loads it with acquire order and without the lock.
        map->pIndex.store(index, std::memory_order_release);
    }
    return *index;
}

static const AFX_MSGMAP_ENTRY* findMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                                UINT id) {
    if (!map)
        return nullptr;
    return msgMapIndex(map).resolve(message, code, id);
}

} // namespace afx::platform

// The root of the chain: only the terminator, and no base function, so the walk in MsgMapIndex
// ends here.
static const AFX_MSGMAP_ENTRY _cmdTargetMessageEntries[] = {{0, 0, 0, 0, nullptr}};
static const AFX_MSGMAP _cmdTargetMessageMap = {nullptr, &_cmdTargetMessageEntries[0], {nullptr}};
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    return &_cmdTargetMessageMap;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

static const AFX_DISPMAP_ENTRY _cmdTargetDispatchEntries[] = {{nullptr, 0, nullptr, 0, nullptr}};
static const AFX_DISPMAP _cmdTargetDispatchMap = {
    nullptr, &_cmdTargetDispatchEntries[0], {nullptr}};
const AFX_DISPMAP* PASCAL CCmdTarget::GetThisDispatchMap() {
    return &_cmdTargetDispatchMap;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
    return GetThisDispatchMap();
}

static const AFX_INTERFACEMAP_ENTRY _cmdTargetInterfaceEntries[] = {{nullptr, nullptr}};
static const AFX_INTERFACEMAP _cmdTargetInterfaceMap = {nullptr, &_cmdTargetInterfaceEntries[0]};
const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap() {
    return &_cmdTargetInterfaceMap;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const {
    return GetThisInterfaceMap();
}

CCmdTarget::CCmdTarget() : m_dwRef(1), m_xDispatch(this) {}

CCmdTarget::~CCmdTarget() = default;

BOOL CCmdTarget::DispatchToMap(UINT nMessage, UINT nCode, UINT nID, afx::platform::MsgCall& call) {
    const AFX_MSGMAP_ENTRY* entry =
        afx::platform::findMessageEntry(GetMessageMap(), nMessage, nCode, nID);
    if (!entry)
        return FALSE;
    // Set before the call, so a handler counts as having taken the message unless its thunk clears
    // the flag.
    call.handled = TRUE;
    entry->pfnThunk(this, call);
    return call.handled;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // CN_UPDATE_COMMAND_UI arrives as an int; the cast restores the unsigned value that the
    // comparison below needs.
    const UINT code = UINT(nCode);
    const AFX_MSGMAP_ENTRY* entry =
        afx::platform::findMessageEntry(GetMessageMap(), afx::platform::kCommandMessage, code, nID);
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pfnThunk = entry->pfnThunk;
        return TRUE;
    }
    afx::platform::MsgCall call{
        afx::platform::kCommandMessage, MAKEWPARAM(nID, code), 0, pExtra, 0, TRUE};
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
        if (!pCmdUI)
            return FALSE;
        // Cleared first, because the same CCmdUI may come from an earlier target that set it. For
        // updates this flag decides the result, not call.handled: a handler that calls
        // ContinueRouting makes this return FALSE.
        pCmdUI->m_bContinueRouting = FALSE;
        entry->pfnThunk(this, call);
        return !pCmdUI->m_bContinueRouting;
    }
    entry->pfnThunk(this, call);
    return call.handled;
}

// Reference counting. The count is changed atomically, as clients may hold the interface on
// any thread.
DWORD CCmdTarget::InternalAddRef() {
    return DWORD(std::atomic_ref<long>(m_dwRef).fetch_add(1) + 1);
}

DWORD CCmdTarget::InternalRelease() {
    // A failed exchange reloads current, so the check for a dead count is repeated on the fresh
    // value. Of several threads releasing at once, just one sees the step from 1 to 0 and runs
    // OnFinalRelease.
    std::atomic_ref<long> ref(m_dwRef);
    long current = ref.load();
    do {
        // An extra Release on a dead count must not delete the object a second time.
        if (current <= 0)
            return 0;
    } while (!ref.compare_exchange_weak(current, current - 1));
    if (current == 1)
        OnFinalRelease();
    // Worked out from the local copy, as the object may be gone by now.
    return DWORD(current - 1);
}

DWORD CCmdTarget::ExternalAddRef() {
    return InternalAddRef();
}
DWORD CCmdTarget::ExternalRelease() {
    return InternalRelease();
}
DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
    return InternalQueryInterface(iid, ppvObj);
}

void CCmdTarget::OnFinalRelease() {
    delete this;
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
    if (!ppvObj)
        return DWORD(E_POINTER);
    *ppvObj = nullptr;
    if (!iid)
        return DWORD(E_INVALIDARG);
    const IID& riid = *static_cast<const IID*>(iid);
    IUnknown* found = nullptr;
    // Both IDs give the same pointer, as COM's identity rule for IUnknown asks, and they are
    // answered before the maps, so a map entry can't replace them.
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        found = &m_xDispatch;
    } else {
        for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map && !found;
             map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
            for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->piid; ++e) {
                if (*e->piid == riid) {
                    // A null answer leaves only this table; the outer loop then goes on to the
                    // base map.
                    found = e->pfnGetInterface(this);
                    break;
                }
            }
        }
    }
    if (!found)
        return DWORD(E_NOINTERFACE);
    // The reference is counted on this object, whichever interface was found, and the caller has
    // to release it.
    InternalAddRef();
    *ppvObj = found;
    return DWORD(S_OK);
}

void CCmdTarget::EnableAutomation() {
    m_bAutomation = TRUE;
}

LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef) {
    if (bAddRef)
        InternalAddRef();
    // The interface is a member of the object, so without bAddRef the pointer is good only while
    // someone else keeps the object alive.
    return &m_xDispatch;
}

CCmdTarget* PASCAL CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch) {
    // Only interfaces of this framework lead back to an object; anything else is refused.
    auto* part = dynamic_cast<XDispatch*>(lpDispatch);
    // A null lpDispatch also gives null, since dynamic_cast passes null through.
    return part ? part->owner() : nullptr;
}

UINT CCmdTarget::GetTypeInfoCount() {
    return 0;
}

HRESULT CCmdTarget::GetTypeLib(LCID, LPTYPELIB* ppTypeLib) {
    if (ppTypeLib)
        *ppTypeLib = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}

BOOL CCmdTarget::GetDispatchIID(IID*) {
    return FALSE;
}

void* CCmdTarget::GetTypeLibCache() {
    return nullptr;
}

// IDispatch of the object, forwarding to it.
STDMETHODIMP CCmdTarget::XDispatch::QueryInterface(REFIID riid, void** ppvObject) {
    return HRESULT(owner_->ExternalQueryInterface(&riid, ppvObject));
}
STDMETHODIMP_(ULONG) CCmdTarget::XDispatch::AddRef() {
    return owner_->ExternalAddRef();
}
STDMETHODIMP_(ULONG) CCmdTarget::XDispatch::Release() {
    return owner_->ExternalRelease();
}

STDMETHODIMP CCmdTarget::XDispatch::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = owner_->GetTypeInfoCount();
    return S_OK;
}

STDMETHODIMP CCmdTarget::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (!ppTInfo)
        return E_POINTER;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

STDMETHODIMP CCmdTarget::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                  LCID, DISPID* rgDispId) {
    // IDispatch reserves riid, which must be IID_NULL here and in Invoke.
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    return owner_->DispGetIDsOfNames(rgszNames, cNames, rgDispId);
}

STDMETHODIMP CCmdTarget::XDispatch::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                           EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    return owner_->DispInvoke(dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}
