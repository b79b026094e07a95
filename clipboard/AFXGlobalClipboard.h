// AFXGlobalClipboard: the kind of the one clipboard object the library keeps for the process.
// The program creates it when it wants it; the application deletes it at exit.
#pragma once

#include "clipboard/AFXClipboard.h"

// Final: the object is deleted through this type, and AFXClipboard has no virtual destructor.
class AFXGlobalClipboard final : public AFXClipboard {};

// The process's clipboard object, or null while there is none.
AFXGlobalClipboard* AFXGetGlobalClipboard();

// The process's clipboard object, created if there is none yet.
AFXGlobalClipboard* AFXCreateGlobalClipboard();

// Deletes the process's clipboard object if there is one; the pointer is null afterwards.
// Deleting runs no clipboard logic, so the object is to be closed before.
void AFXDeleteGlobalClipboard();
