// The demo's model: a counter that a worker thread advances. Every view that observes it is
// told of each change, whichever frame shows it.
#pragma once

#include "frame/AFXObserver.h"

#include <vector>

class AFXChanged {
public:
    explicit AFXChanged(int value) : m_nValue(value) {}
    int m_nValue;
};

class CounterModel : public AFXSubject {
public:
    void Attach(AFXObserver* pObserver) override;
    void Detach(AFXObserver* pObserver) override;

    // Called on the user-interface thread only (the worker posts its values there).
    void Set(int value);
    int Get() const { return m_nValue; }
    int GetObserverCount() const { return int(m_observers.size()); }

private:
    std::vector<AFXObserver*> m_observers;
    int m_nValue = 0;
};
