// <afxext.h>: the framework's extensions. Control bars, splitters and form views are not
// provided (docs/porting.md lists what is); the rest of the framework comes with <afxwin.h>.
#pragma once

#include "afxwin.h"
