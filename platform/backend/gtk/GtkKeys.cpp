/*
 * Turns what GDK reports about a key press into the input API's virtual keys and modifier bits.
 * unshiftedKeyval takes a key code back to the symbol it gives without Shift, and virtualKeyOf
 * expects such a symbol: it tries the contiguous key ranges by arithmetic first and then searches
 * a table. modifiersOf works apart from both. Nothing is remembered between calls.
 */
#include "platform/backend/gtk/GtkKeys.h"

#include "platform/user/Accelerator.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"

namespace afx::platform::gtk {
namespace {

struct KeyPair {
    guint keyval;
    UINT vk;
};

// The punctuation keys of a US layout carry these virtual keys.
constexpr UINT kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE,
               kOem2 = 0xBF, kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE;

// Holds the keys that no range in virtualKeyOf covers. Several key values may share a virtual key:
// both Enter keys become VK_RETURN, and ISO_Left_Tab, which Shift+Tab produces, becomes VK_TAB
// like the plain key.
constexpr KeyPair kKeys[] = {
    {GDK_KEY_BackSpace, VK_BACK},
    {GDK_KEY_Tab, VK_TAB},
    {GDK_KEY_ISO_Left_Tab, VK_TAB},
    {GDK_KEY_Return, VK_RETURN},
    {GDK_KEY_KP_Enter, VK_RETURN},
    {GDK_KEY_Pause, VK_PAUSE},
    {GDK_KEY_Caps_Lock, VK_CAPITAL},
    {GDK_KEY_Escape, VK_ESCAPE},
    {GDK_KEY_space, VK_SPACE},
    {GDK_KEY_Page_Up, VK_PRIOR},
    {GDK_KEY_Page_Down, VK_NEXT},
    {GDK_KEY_End, VK_END},
    {GDK_KEY_Home, VK_HOME},
    {GDK_KEY_Left, VK_LEFT},
    {GDK_KEY_Up, VK_UP},
    {GDK_KEY_Right, VK_RIGHT},
    {GDK_KEY_Down, VK_DOWN},
    {GDK_KEY_Insert, VK_INSERT},
    {GDK_KEY_Delete, VK_DELETE},
    {GDK_KEY_Help, VK_HELP},
    {GDK_KEY_KP_Multiply, VK_MULTIPLY},
    {GDK_KEY_KP_Add, VK_ADD},
    {GDK_KEY_KP_Subtract, VK_SUBTRACT},
    {GDK_KEY_KP_Decimal, VK_DECIMAL},
    {GDK_KEY_KP_Divide, VK_DIVIDE},
    {GDK_KEY_KP_Home, VK_HOME},
    {GDK_KEY_KP_End, VK_END},
    {GDK_KEY_KP_Left, VK_LEFT},
    {GDK_KEY_KP_Right, VK_RIGHT},
    {GDK_KEY_KP_Up, VK_UP},
    {GDK_KEY_KP_Down, VK_DOWN},
    {GDK_KEY_KP_Page_Up, VK_PRIOR},
    {GDK_KEY_KP_Page_Down, VK_NEXT},
    {GDK_KEY_KP_Insert, VK_INSERT},
    {GDK_KEY_KP_Delete, VK_DELETE},
    {GDK_KEY_semicolon, kOem1},
    {GDK_KEY_equal, kOemPlus},
    {GDK_KEY_comma, kOemComma},
    {GDK_KEY_minus, kOemMinus},
    {GDK_KEY_period, kOemPeriod},
    {GDK_KEY_slash, kOem2},
    {GDK_KEY_grave, kOem3},
    {GDK_KEY_bracketleft, kOem4},
    {GDK_KEY_backslash, kOem5},
    {GDK_KEY_bracketright, kOem6},
    {GDK_KEY_apostrophe, kOem7},
};

} // namespace

UINT virtualKeyOf(guint keyval) {
    // Both letter cases give the upper-case code: c is 2 past a, so it becomes 'A' + 2 = 'C', and
    // so does C.
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return UINT('A' + (keyval - GDK_KEY_a));
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return UINT('A' + (keyval - GDK_KEY_A));
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return UINT('0' + (keyval - GDK_KEY_0));
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return UINT(VK_NUMPAD0 + (keyval - GDK_KEY_KP_0));
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return UINT(VK_F1 + (keyval - GDK_KEY_F1));
    for (const auto& key : kKeys)
        if (key.keyval == keyval)
            return key.vk;
    return 0;
}

// State bits other than these three, such as Caps Lock or a held mouse button, are dropped.
unsigned modifiersOf(GdkModifierType state) {
    unsigned modifiers = input::None;
    if (state & GDK_SHIFT_MASK)
        modifiers |= input::Shift;
    if (state & GDK_CONTROL_MASK)
        modifiers |= input::Control;
    if (state & GDK_ALT_MASK)
        modifiers |= input::Alt;
    return modifiers;
}

guint unshiftedKeyval(GdkDisplay* display, guint keycode, guint fallback) {
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    int count = 0;
    guint found = fallback;
    // On success the two arrays run in parallel, keyvals[i] belonging to keys[i], and are the
    // caller's to free. On failure the fallback stands.
    if (gdk_display_map_keycode(display, keycode, &keys, &keyvals, &count)) {
        for (int i = 0; i < count; ++i)
            if (keys[i].group == 0 && keys[i].level == 0) {
                // Group 0 is the first layout and level 0 the symbol without Shift. On a US layout
                // Shift+1 reports an exclamation mark, which virtualKeyOf has no entry for, while
                // this entry gives 1.
                found = keyvals[i];
                break;
            }
        g_free(keys);
        g_free(keyvals);
    }
    return found;
}

} // namespace afx::platform::gtk
