#include "examples/demo/CounterModel.h"

#include <algorithm>

void CounterModel::Attach(AFXObserver* pObserver) {
    m_observers.push_back(pObserver);
}

void CounterModel::Detach(AFXObserver* pObserver) {
    auto it = std::find(m_observers.begin(), m_observers.end(), pObserver);
    if (it != m_observers.end())
        m_observers.erase(it);
}

void CounterModel::Set(int value) {
    m_nValue = value;
    AFXChanged change(value);
    // A copy, so that an observer may detach while it is told.
    std::vector<AFXObserver*> observers = m_observers;
    for (AFXObserver* observer : observers)
        observer->Update(change, this);
}
