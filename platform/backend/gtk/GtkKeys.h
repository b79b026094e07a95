// GDK key values and modifier states as the input API's virtual keys and modifiers.
#pragma once

#include "platform/base/Types.h"

#include <gdk/gdk.h>

namespace afx::platform::gtk {

// The virtual key of a key, from the key value its key code has without modifiers (a US
// layout's unshifted symbol); 0 for keys the input API does not carry as keys (modifiers
// alone, dead keys, symbols that only an input method produces).
UINT virtualKeyOf(guint unshiftedKeyval);
// The input API's modifiers of a GDK modifier state.
unsigned modifiersOf(GdkModifierType state);
// The key value a key code gives without modifiers on the first layout, 0 when none.
guint unshiftedKeyval(GdkDisplay* display, guint keycode, guint fallback);

} // namespace afx::platform::gtk
