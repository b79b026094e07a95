// The input API: what a user would do, injected as the display would report it. Tests, the
// demo's terminal front and the backends all go through it; none of it calls a window
// procedure directly. Everything is queued to the thread that owns the target window and takes
// effect when that thread retrieves its messages.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

namespace afx::platform::input {

enum Modifier : unsigned { None = 0, Shift = 1, Control = 2, Alt = 4 };

// The window a key goes to when none is named: the foreground window.
HWND defaultTarget();

// A key press with modifiers: modifier downs, the key's WM_KEYDOWN (WM_SYSKEYDOWN with Alt),
// its WM_KEYUP (WM_SYSKEYUP), modifier ups, posted to the focus window of the thread that owns
// target (its active window when nothing has the focus). Null target: the foreground window.
BOOL pressKey(HWND target, UINT virtualKey, unsigned modifiers = None);
// Types text as an input method delivers it: WM_CHAR messages carrying the text's UTF-8 bytes
// (UTF-8 is the platform's ANSI code page), one message per byte and all posted at once, so that
// nothing comes between the bytes of a character. Text that is not well-formed UTF-8 is refused
// (ERROR_NO_UNICODE_TRANSLATION) and nothing is posted.
BOOL typeText(HWND target, const std::string& text);

enum class Button { Left, Right, Middle };

// Mouse input at a point of the screen: it goes to the window under the point (the capture
// window while one has the capture), as platform/user/Mouse.h says. Modifiers are held down
// around it, with their own key messages, so GetKeyState agrees with the MK_* flags. TRUE when
// the input was taken, also over no window.
BOOL mouseMove(POINT screen, unsigned modifiers = None);
BOOL mouseDown(POINT screen, Button button = Button::Left, unsigned modifiers = None);
BOOL mouseUp(POINT screen, Button button = Button::Left, unsigned modifiers = None);
BOOL click(POINT screen, Button button = Button::Left, unsigned modifiers = None);
// Two clicks within the double-click time and rectangle.
BOOL doubleClick(POINT screen, Button button = Button::Left, unsigned modifiers = None);
// delta in multiples of WHEEL_DELTA for whole notches; positive turns away from the user.
BOOL wheel(POINT screen, int delta, unsigned modifiers = None);

// The same at a point of a window's client area, as a display reports input for one of its
// windows: the point is hit-tested among that window's descendants only. FALSE for a bad window.
BOOL mouseMove(HWND window, POINT client, unsigned modifiers = None);
BOOL mouseDown(HWND window, POINT client, Button button = Button::Left, unsigned modifiers = None);
BOOL mouseUp(HWND window, POINT client, Button button = Button::Left, unsigned modifiers = None);
BOOL click(HWND window, POINT client, Button button = Button::Left, unsigned modifiers = None);
BOOL doubleClick(HWND window, POINT client, Button button = Button::Left,
                 unsigned modifiers = None);
BOOL wheel(HWND window, POINT client, int delta, unsigned modifiers = None);

// The display's screen size, for GetSystemMetrics and absolute mouse coordinates.
void screenSize(int width, int height);

// Picks an item of the window's menu bar, by command identifier or by item path
// ("File/New frame": the item texts without '&' and without the accelerator text after a tab).
// The window's thread runs the menu loop (WM_ENTERMENULOOP FALSE, WM_INITMENU,
// WM_INITMENUPOPUP, WM_EXITMENULOOP FALSE) and posts WM_COMMAND unless the item is disabled or
// grayed once the pop-ups have been brought up to date. FALSE when the item does not exist.
BOOL pickMenuItem(HWND window, UINT commandId);
BOOL pickMenuPath(HWND window, const std::string& path);

// What the next TrackPopupMenu chooses: a command identifier, or 0 to dismiss the menu.
void choosePopupItem(UINT commandId);

// What the next file dialog (GetOpenFileNameA, GetSaveFileNameA) answers: the file chosen, or
// several where the dialog takes several, absolute or relative to the folder the dialog opened
// in; and the filter chosen, counted from 1 as nFilterIndex is (0: the one it opened with).
// Answers are taken in the order they were given, one by each showing of a dialog (a dialog
// that refuses a name shows itself again and takes the next one).
void answerFileDialog(const std::string& path, unsigned filterIndex = 0);
void answerFileDialog(const std::vector<std::string>& paths, unsigned filterIndex = 0);
// The next file dialog is cancelled.
void cancelFileDialog();
// What the next colour dialog (ChooseColorA) answers: a colour, or Cancel.
void answerColorDialog(COLORREF color);
void cancelColorDialog();

// A click on the close box: WM_SYSCOMMAND SC_CLOSE posted to the window, which DefWindowProcA
// turns into WM_CLOSE.
BOOL requestClose(HWND window);
// A click on the minimize box or on a minimized window's button: WM_SYSCOMMAND SC_MINIMIZE or
// SC_RESTORE, likewise.
BOOL minimize(HWND window);
BOOL restore(HWND window);
// A click on a window: it becomes the active and foreground window, on its own thread
// (WM_ACTIVATE with WA_CLICKACTIVE).
BOOL activate(HWND window);
// Another program realised its palette: WM_PALETTECHANGED to every top-level window.
BOOL paletteChanged(HWND changedBy);

// Answers and clears what choosePopupItem scripted (0 when nothing). The backends ask this.
UINT takePopupChoice();
// Likewise, but false when nothing was scripted, so that a display shows its menu instead.
bool takeScriptedPopupChoice(UINT& commandId);

// Answers and clears the first answer scripted for a file dialog: false when nothing was, else
// chosen tells whether files were chosen (false: cancelled). The backends ask these.
bool takeScriptedFileDialog(bool& chosen, std::vector<std::string>& paths, unsigned& filterIndex);
bool takeScriptedColorDialog(bool& chosen, COLORREF& color);

} // namespace afx::platform::input
