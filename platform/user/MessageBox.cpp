/*
 * Answers message boxes from a queue of prepared answers, else from the backend, else with the
 * box's default button. MessageBoxA records each box with its answer once that is settled, and the
 * other functions fill, read or clear this shared state under one lock. An answer must be queued
 * before the box that is to take it.
 */
#include "platform/user/MessageBox.h"

#include "platform/backend/Backend.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace afx::platform {
namespace {
struct BoxState {
    std::mutex lock;
    std::deque<int> answers;
    std::vector<MessageBoxRecord> shown;
};
BoxState& boxes() {
    // Never deleted, so boxes shown during static destruction still find a live lock.
    static auto* s = new BoxState;
    return *s;
}

const char* buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return "[OK] [Cancel]";
    case MB_ABORTRETRYIGNORE:
        return "[Abort] [Retry] [Ignore]";
    case MB_YESNOCANCEL:
        return "[Yes] [No] [Cancel]";
    case MB_YESNO:
        return "[Yes] [No]";
    case MB_RETRYCANCEL:
        return "[Retry] [Cancel]";
    default:
        return "[OK]";
    }
}
} // namespace

int defaultMessageBoxAnswer(UINT type) {
    static const int buttons[][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                     {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                     {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    UINT kind = type & MB_TYPEMASK;
    if (kind > MB_RETRYCANCEL)
        kind = MB_OK;
    // The default button's index sits in bits 8 and up: MB_YESNO | MB_DEFBUTTON2 gives 0x100 >> 8
    // = 1, hence IDNO.
    UINT which = (type & MB_DEFMASK) >> 8;
    if (which > 2)
        which = 0;
    return buttons[kind][which];
}

void queueMessageBoxAnswer(int answer) {
    std::lock_guard lock(boxes().lock);
    boxes().answers.push_back(answer);
}

std::vector<MessageBoxRecord> shownMessageBoxes() {
    std::lock_guard lock(boxes().lock);
    return boxes().shown;
}

void clearMessageBoxes() {
    std::lock_guard lock(boxes().lock);
    boxes().shown.clear();
    boxes().answers.clear();
}

} // namespace afx::platform

using namespace afx::platform;

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    MessageBoxRecord record{hWnd, lpCaption ? lpCaption : "Error", lpText ? lpText : "", uType,
                            defaultMessageBoxAnswer(uType)};
    bool scripted = false;
    {
        // Held only to take the oldest answer; keeping it while the box is up would block other
        // threads' boxes.
        std::lock_guard lock(boxes().lock);
        if (!boxes().answers.empty()) {
            record.answer = boxes().answers.front();
            boxes().answers.pop_front();
            scripted = true;
        }
    }
    // A display shows the box and waits for the person; without one it goes to standard error.
    int pressed = scripted ? 0 : backend().messageBox(hWnd, record.text, record.caption, uType);
    // Zero means no button was pressed, so the scripted or default answer already in the record
    // stands.
    if (pressed)
        record.answer = pressed;
    else
        std::fprintf(stderr, "+-- %s\n| %s\n+-- %s -> %d\n", record.caption.c_str(),
                     record.text.c_str(), buttonsOf(uType), record.answer);
    std::lock_guard lock(boxes().lock);
    boxes().shown.push_back(record);
    return record.answer;
}
