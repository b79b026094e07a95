// <afxtempl.h>: the collection templates CArray, CList, CMap and the typed pointer collections.
#pragma once

#include "afx.h"
#include "platform/framework/Collections.h"
