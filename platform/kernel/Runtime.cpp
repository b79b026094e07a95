#include "platform/kernel/Runtime.h"

int __argc = 0;
char** __argv = nullptr;

namespace {
// The C library passes the process's arguments to the initialisers of every shared object it
// loads at start-up, so the vector is known before main() and before any static constructor.
void captureArguments(int argc, char** argv, char**) {
    __argc = argc;
    __argv = argv;
}
__attribute__((section(".init_array"),
               used)) void (*const g_captureArguments)(int, char**, char**) = &captureArguments;
} // namespace
