// AFXObserver: the observer half of the subject/observer pair on which views rest. A subject
// tells the observers attached to it of changes through Update.
#pragma once

#include "frame/AFXSubject.h"

// The observer half of the subject/observer pair (see above).
class AFXObserver {
public:
    virtual ~AFXObserver() = default;
    // Told by a subject this observer is attached to that it changed; does nothing here.
    virtual void Update(const AFXChanged& change, AFXSubject* pSubject) {
        (void)change;
        (void)pSubject;
    }
    // A question a subject may put to one of its observers about a pointer-sized value (for
    // instance whether the observer stands for that object). Nothing in the library asks it.
    virtual bool IsObserving(const void* pWhat) {
        (void)pWhat;
        return false;
    }
};
