#include "platform/framework/CDC.h"

#include "platform/framework/ThreadState.h"

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC* PASCAL CDC::FromHandle(HDC hDC) {
    if (!hDC)
        return nullptr;
    auto& temps = afx::platform::threadState().temporaryDCs;
    if (auto it = temps.find(hDC); it != temps.end())
        return it->second;
    auto* p = new CDC(hDC);
    temps.emplace(hDC, p);
    return p;
}

void PASCAL CDC::DeleteTempMap() {
    auto temps = std::move(afx::platform::threadState().temporaryDCs);
    afx::platform::threadState().temporaryDCs.clear();
    for (auto& [h, p] : temps)
        delete p;
}
