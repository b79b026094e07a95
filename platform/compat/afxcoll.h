// <afxcoll.h>: the ready-made collections (CStringArray, CPtrArray, CObList, CMapStringToPtr...).
#pragma once

#include "afx.h"
#include "platform/framework/Collections.h"
