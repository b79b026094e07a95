// The same header as <windows.h>, for sources that spell it with a capital.
#pragma once

#include "windows.h"
