// CCmdTarget: the base of everything that takes commands (message maps) and of automation
// objects (dispatch and interface maps, reference counting, IDispatch).
#pragma once

#include "platform/com/Unknown.h"
#include "platform/framework/CCmdUI.h"
#include "platform/framework/CObject.h"
#include "platform/framework/DispatchMap.h"
#include "platform/framework/MessageMap.h"

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    afx::platform::MsgThunk pfnThunk;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Offers a command to this object's message maps: nonzero when a handler took it. With
    // pHandlerInfo the handler is only looked up and described, not called.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Automation.
    void EnableAutomation();
    BOOL IsAutomationEnabled() const { return m_bAutomation; }
    LPDISPATCH GetIDispatch(BOOL bAddRef);
    static CCmdTarget* PASCAL FromIDispatch(LPDISPATCH lpDispatch);

    DWORD InternalAddRef();
    DWORD InternalRelease();
    DWORD InternalQueryInterface(const void* iid, LPVOID* ppvObj);
    DWORD ExternalAddRef();
    DWORD ExternalRelease();
    DWORD ExternalQueryInterface(const void* iid, LPVOID* ppvObj);

    // Called when the last reference goes; the default deletes the object.
    virtual void OnFinalRelease();

    // Type information: none by default.
    virtual UINT GetTypeInfoCount();
    virtual HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib);
    virtual BOOL GetDispatchIID(IID* pIID);
    virtual void* GetTypeLibCache();

    // The automation calls behind IDispatch, for this object's dispatch map.
    HRESULT DispGetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId);
    HRESULT DispInvoke(DISPID dispIdMember, WORD wFlags, DISPPARAMS* pDispParams,
                       VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);

    // The reference count; starts at 1, the reference of the object's creator.
    long m_dwRef;

    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    static const AFX_DISPMAP* PASCAL GetThisDispatchMap();
    static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

    // Runs the handler that the message maps give for a message or command. FALSE when no
    // map has one (or an ON_COMMAND_EX handler declined).
    BOOL DispatchToMap(UINT nMessage, UINT nCode, UINT nID, afx::platform::MsgCall& call);

    // The object's IDispatch. It holds no count of its own: it counts on the object.
    class XDispatch final : public IDispatch {
    public:
        explicit XDispatch(CCmdTarget* owner) : owner_(owner) {}
        CCmdTarget* owner() const { return owner_; }
        STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
        STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
        STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
        STDMETHOD(GetIDsOfNames)
        (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
        STDMETHOD(Invoke)
        (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    private:
        CCmdTarget* owner_;
    };
    XDispatch m_xDispatch;
    BOOL m_bAutomation = FALSE;

    friend class XDispatch;
};
