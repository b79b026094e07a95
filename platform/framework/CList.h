// CList: the framework's doubly-linked list of values, walked with POSITION values, and
// CTypedPtrList, its pointer lists with the element type restored.
//
// A POSITION names one element until that element is removed. The head or tail of an empty
// list, a null POSITION where an element is needed, or an index past the end, throw
// CInvalidArgException.
#pragma once

#include "platform/framework/CException.h"
#include "platform/framework/CObject.h"

struct __POSITION {};
typedef __POSITION* POSITION;

#define BEFORE_START_POSITION ((POSITION)-1L)

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    struct Node : __POSITION {
        Node* pNext;
        Node* pPrev;
        TYPE data;
        // The element arrives as the list's ARG_TYPE says (often a const reference).
        Node(Node* next, Node* prev, ARG_TYPE value) // NOLINT(modernize-pass-by-value)
            : pNext(next), pPrev(prev), data(value) {}
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return nonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return nonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return nonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return nonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead() {
        Node* node = nonEmpty(m_pNodeHead);
        TYPE value(node->data);
        unlink(node);
        return value;
    }
    TYPE RemoveTail() {
        Node* node = nonEmpty(m_pNodeTail);
        TYPE value(node->data);
        unlink(node);
        return value;
    }
    POSITION AddHead(ARG_TYPE newElement) { return link(nullptr, m_pNodeHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return link(m_pNodeTail, nullptr, newElement); }
    void AddHead(CList* pNewList) {
        if (!pNewList)
            AfxThrowInvalidArgException();
        // Copied first, so that a list may be added to itself.
        CList copy;
        copy.AddTail(pNewList);
        for (Node* n = copy.m_pNodeTail; n; n = n->pPrev)
            AddHead(n->data);
    }
    void AddTail(CList* pNewList) {
        if (!pNewList)
            AfxThrowInvalidArgException();
        Node* last = pNewList->m_pNodeTail;
        for (Node* n = pNewList->m_pNodeHead; n; n = n->pNext) {
            AddTail(n->data);
            if (n == last)
                break;
        }
    }
    void RemoveAll() {
        while (m_pNodeHead)
            unlink(m_pNodeHead);
    }

    POSITION GetHeadPosition() const { return m_pNodeHead; }
    POSITION GetTailPosition() const { return m_pNodeTail; }
    // The element at rPosition, which moves to the next (previous) one, null past the end.
    TYPE& GetNext(POSITION& rPosition) {
        Node* node = at(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        Node* node = at(rPosition);
        rPosition = node->pNext;
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        Node* node = at(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        Node* node = at(rPosition);
        rPosition = node->pPrev;
        return node->data;
    }
    TYPE& GetAt(POSITION position) { return at(position)->data; }
    const TYPE& GetAt(POSITION position) const { return at(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { at(pos)->data = newElement; }
    void RemoveAt(POSITION position) { unlink(at(position)); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        if (!position)
            return AddHead(newElement);
        Node* node = at(position);
        return link(node->pPrev, node, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        if (!position)
            return AddTail(newElement);
        Node* node = at(position);
        return link(node, node->pNext, newElement);
    }
    // The first element equal to searchValue after startAfter (from the head when null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        Node* node = startAfter ? at(startAfter)->pNext : m_pNodeHead;
        for (; node; node = node->pNext)
            if (node->data == searchValue)
                return node;
        return nullptr;
    }
    // The nIndex-th element, null when there are fewer.
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* node = m_pNodeHead;
        while (nIndex-- > 0)
            node = node->pNext;
        return node;
    }

private:
    static Node* at(POSITION position) {
        if (!position || position == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return static_cast<Node*>(position);
    }
    static Node* nonEmpty(Node* node) {
        if (!node)
            AfxThrowInvalidArgException();
        return node;
    }
    POSITION link(Node* prev, Node* next, ARG_TYPE value) {
        auto* node = new Node(next, prev, value);
        (prev ? prev->pNext : m_pNodeHead) = node;
        (next ? next->pPrev : m_pNodeTail) = node;
        ++m_nCount;
        return node;
    }
    void unlink(Node* node) {
        (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node->pNext;
        (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node->pPrev;
        --m_nCount;
        delete node;
    }

    Node* m_pNodeHead = nullptr;
    Node* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

// A pointer list (CPtrList or CObList) whose elements are TYPE, a pointer type.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE GetNext(POSITION& rPosition) const {
        return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition));
    }
    TYPE GetPrev(POSITION& rPosition) const {
        return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition));
    }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) {
        return BASE_CLASS::InsertBefore(position, newElement);
    }
    POSITION InsertAfter(POSITION position, TYPE newElement) {
        return BASE_CLASS::InsertAfter(position, newElement);
    }
};
