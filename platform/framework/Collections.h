// The framework's ready-made collections: arrays, lists and maps of strings, pointers, objects
// and integers, over the CArray, CList and CMap templates.
#pragma once

#include "platform/base/CString.h"
#include "platform/framework/CArray.h"
#include "platform/framework/CList.h"
#include "platform/framework/CMap.h"

// Gives names to common instantiations of the array, list and map templates, and adds a typed view
// over the pointer maps. The named classes add no behaviour: strings are held as CString, while
// pointers, objects and integers are held and passed by value. CTypedPtrMap forwards to its base
// map and casts values on the way out, so it keeps no state of its own.
class CStringArray : public CArray<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};

class CStringList : public CList<CString, const CString&> {
public:
    // The block size goes straight to CList; explicit keeps a plain integer from converting to a
    // list.
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// Keys and values are stored as CString but passed in as LPCTSTR, so callers can use plain string
// pointers.
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {};
class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {};
class CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {};

// A map of pointers (CMapPtrToPtr, CMapStringToPtr...) whose keys and values are KEY and VALUE.
template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS {
public:
    BOOL Lookup(KEY key, VALUE& rValue) const {
        // A local of the base's own value type is needed because a VALUE& cannot bind to the
        // base's reference parameter. On a miss, rValue keeps its previous content.
        typename BASE_CLASS::BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        // The cast is unchecked: the stored pointer must really refer to an object of VALUE's
        // type, which holds when values enter through this class's SetAt.
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
        typename BASE_CLASS::BASE_VALUE value{};
        // The base advances rPosition and fills rKey directly; only the value takes the detour
        // through a local.
        BASE_CLASS::GetNextAssoc(rPosition, rKey, value);
        rValue = static_cast<VALUE>(value);
    }
};
