// Dialogs with list and combo boxes from the tests' script, driven as a user drives them: the
// input API, a loop that hands messages to IsDialogMessageA, and the pixels of the images.
#pragma once

#include "platform/user/Dialog.h"
#include "tests/platform/user/UserFixture.h"
#include "tests/platform/user/rc/lists.h"

#include <string>
#include <vector>

namespace afx::test {

struct Notice {
    int id;
    int code;
    bool operator==(const Notice&) const = default;
};

class ListsTest : public UserTest {
protected:
    // What the dialog's procedure heard: WM_COMMAND from its controls, in order.
    static inline std::vector<Notice> notices;
    // A brush the dialog answers WM_CTLCOLORLISTBOX with, when set.
    static inline HBRUSH listBrush = nullptr;

    static INT_PTR CALLBACK dialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_INITDIALOG)
            return TRUE;
        if (msg == WM_COMMAND) {
            notices.push_back({LOWORD(wParam), HIWORD(wParam)});
            return TRUE;
        }
        if (msg == WM_CTLCOLORLISTBOX && listBrush)
            return INT_PTR(listBrush);
        return FALSE;
    }

    void SetUp() override {
        UserTest::SetUp();
        notices.clear();
        listBrush = nullptr;
    }
    void TearDown() override {
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        if (listBrush)
            DeleteObject(listBrush);
        listBrush = nullptr;
        UserTest::TearDown();
    }

    HWND dialog(int id) {
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id), nullptr,
                                      &dialogProc, 0);
        if (dlg) {
            made_.push_back(dlg);
            UpdateWindow(dlg);
        }
        return dlg;
    }

    static void type(HWND dlg, const std::string& text) {
        afx::platform::input::typeText(dlg, text);
        loop(dlg);
    }

    // A point of a control's client area, in its dialog's client area.
    static POINT inDialog(HWND dlg, HWND ctl, POINT p) {
        MapWindowPoints(ctl, dlg, &p, 1);
        return p;
    }

    static void click(HWND dlg, HWND ctl, POINT p, unsigned modifiers = 0) {
        afx::platform::input::click(dlg, inDialog(dlg, ctl, p), afx::platform::input::Button::Left,
                                    modifiers);
        loop(dlg);
    }

    // A pixel of a top-level window's image, at a point of a window within it.
    static COLORREF pixel(HWND window, POINT at) {
        HWND top = window;
        while (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)
            top = GetParent(top);
        MapWindowPoints(window, top, &at, 1);
        UpdateWindow(top);
        return windowPixel(top, at);
    }

    // The notification codes one control sent, in order; cleared with the rest by clear().
    static std::vector<int> codes(int id) {
        std::vector<int> out;
        for (const auto& n : notices)
            if (n.id == id)
                out.push_back(n.code);
        return out;
    }
    static void clear() { notices.clear(); }

    static void fill(HWND ctl, UINT message, const std::vector<std::string>& items) {
        for (const auto& item : items)
            SendMessageA(ctl, message, 0, LPARAM(item.c_str()));
    }

    std::vector<HWND> made_;
};

} // namespace afx::test
