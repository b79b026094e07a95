// CMap: the framework's hash map from keys to values, walked with POSITION values in no
// particular order. HashKey<ARG_KEY> hashes keys; a program may specialise it for its own key
// types. The table grows as the map does, so lookups stay constant-time whatever its size.
#pragma once

#include "platform/base/CString.h"
#include "platform/framework/CList.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

// Keys that CompareElements finds equal must hash alike, or lookups miss them. Pointers drop their
// low four bits, which alignment tends to leave equal: 0x1230 gives 0x123. With a 64-bit UINT_PTR,
// other keys fold the upper half into the lower, so 0x100000005 gives 5 ^ 1 = 4.
template <class ARG_KEY> inline UINT AFXAPI HashKey(ARG_KEY key) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<ARG_KEY>>)
        return UINT(reinterpret_cast<UINT_PTR>(key) >> 4);
    else
        return UINT(static_cast<UINT_PTR>(key) ^ (static_cast<UINT_PTR>(key) >> 32));
}
inline UINT AFXAPI afxHashText(std::string_view text) {
    UINT nHash = 2166136261u;
    // Bytes are taken as unsigned, so those above 127 are not sign-extended into the hash; the
    // product wraps modulo 2^32.
    for (unsigned char c : text)
        nHash = (nHash ^ c) * 16777619u;
    return nHash;
}
template <> inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) {
    // Null hashes as empty text because CompareElements treats the two as equal.
    return afxHashText(key ? key : "");
}
template <> inline UINT AFXAPI HashKey<LPSTR>(LPSTR key) {
    return afxHashText(key ? key : "");
}
template <> inline UINT AFXAPI HashKey<const CString&>(const CString& key) {
    return afxHashText(key.view());
}
// The key arrives as the map's ARG_KEY says, here by value.
template <>
inline UINT AFXAPI HashKey<CString>(CString key) { // NOLINT(performance-unnecessary-value-param)
    return afxHashText(key.view());
}

// Key comparison: text keys compare their characters.
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    // Chosen by the stored key type; without this branch, two pointers to equal text in different
    // places would be different keys.
    if constexpr (std::is_same_v<std::remove_cv_t<TYPE>, LPCSTR> ||
                  std::is_same_v<std::remove_cv_t<TYPE>, LPSTR>)
        return std::strcmp(*pElement1 ? *pElement1 : "", *pElement2 ? *pElement2 : "") == 0;
    else
        return *pElement1 == *pElement2;
}

// Each bucket heads a singly linked chain of separately allocated pairs. Growing the table relinks
// the pairs without moving them, so a reference to a value holds until its key is removed; the
// walking order does change, so adding keys during a walk can skip or repeat pairs.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
    struct Assoc : __POSITION {
        Assoc* pNext;
        // The full hash is kept so that rehash need not hash keys again and searches can pass over
        // most unequal keys without comparing them.
        UINT nHashValue;
        KEY key;
        VALUE value;
        Assoc(Assoc* next, UINT hash, ARG_KEY k) : pNext(next), nHashValue(hash), key(k), value() {}
    };

public:
    typedef KEY BASE_KEY;
    typedef VALUE BASE_VALUE;

    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // On a miss rValue keeps what it held.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        Assoc* assoc = find(key);
        if (!assoc)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // The value of the key, added (value-initialised) when the key is new.
    VALUE& operator[](ARG_KEY key) {
        if (Assoc* assoc = find(key))
            return assoc->value;
        return add(key)->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_table.empty())
            return FALSE;
        UINT hash = HashKey<ARG_KEY>(key);
        // link points at whichever pointer leads to the pair, the bucket's head or the previous
        // pair's pNext, so both cases unlink the same way.
        for (Assoc** link = &m_table[hash % m_table.size()]; *link; link = &(*link)->pNext) {
            if ((*link)->nHashValue == hash && CompareElements(&(*link)->key, &key)) {
                Assoc* gone = *link;
                *link = gone->pNext;
                delete gone;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (Assoc*& head : m_table) {
            while (head) {
                Assoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        // The buckets stay allocated, now all null, for the next additions.
        m_nCount = 0;
    }

    // The start is a marker rather than a pair; GetNextAssoc turns it into the first pair when the
    // walk begins.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // The pair at rNextPosition, which moves to the next one, null after the last.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        if (!rNextPosition)
            AfxThrowInvalidArgException();
        Assoc* assoc = rNextPosition == BEFORE_START_POSITION ? firstFrom(0)
                                                              : static_cast<Assoc*>(rNextPosition);
        if (!assoc)
            AfxThrowInvalidArgException();
        rKey = assoc->key;
        rValue = assoc->value;
        Assoc* next = assoc->pNext;
        // At a chain's end the walk goes on from the next bucket: with 17 buckets, hash 40 lies in
        // bucket 6, so the search resumes at 7. The position has then left the returned pair,
        // whose key may be removed during the walk.
        if (!next)
            next = firstFrom(assoc->nHashValue % m_table.size() + 1);
        rNextPosition = next;
    }

    UINT GetHashTableSize() const { return UINT(m_table.size()); }
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
        (void)bAllocNow;
        // At least one bucket, since hashes are taken modulo the table size; pairs already present
        // are redistributed.
        rehash(std::max<std::size_t>(hashSize, 1));
    }

private:
    Assoc* find(ARG_KEY key) const {
        // The table has no buckets until the first add or InitHashTable, and a modulo by zero must
        // not be reached.
        if (m_table.empty())
            return nullptr;
        UINT hash = HashKey<ARG_KEY>(key);
        for (Assoc* a = m_table[hash % m_table.size()]; a; a = a->pNext)
            if (a->nHashValue == hash && CompareElements(&a->key, &key))
                return a;
        return nullptr;
    }
    Assoc* add(ARG_KEY key) {
        // Growth comes before the bucket is chosen, because the bucket depends on the table size.
        // From 17 buckets, the 35th pair finds 34 present and grows the table to 17 * 4 + 1 = 69.
        if (m_table.empty())
            rehash(17);
        else if (std::size_t(m_nCount) >= m_table.size() * 2)
            rehash(m_table.size() * 4 + 1);
        UINT hash = HashKey<ARG_KEY>(key);
        Assoc*& head = m_table[hash % m_table.size()];
        head = new Assoc(head, hash, key);
        ++m_nCount;
        return head;
    }
    Assoc* firstFrom(std::size_t bucket) const {
        for (; bucket < m_table.size(); ++bucket)
            if (m_table[bucket])
                return m_table[bucket];
        return nullptr;
    }
    void rehash(std::size_t buckets) {
        // The new table is allocated before any pair is touched, so a failed allocation leaves the
        // map as it was.
        std::vector<Assoc*> table(buckets, nullptr);
        for (Assoc* head : m_table) {
            while (head) {
                Assoc* next = head->pNext;
                Assoc*& slot = table[head->nHashValue % buckets];
                head->pNext = slot;
                slot = head;
                head = next;
            }
        }
        m_table.swap(table);
    }

    std::vector<Assoc*> m_table;
    INT_PTR m_nCount = 0;
};
