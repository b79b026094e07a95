// The C runtime's view of the process: its argument vector, as the program was started.
#pragma once

// Captured when the platform library loads, before any static object of the program runs.
extern int __argc;
extern char** __argv;
