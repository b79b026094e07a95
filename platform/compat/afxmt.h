// <afxmt.h>: the synchronisation classes CCriticalSection and CSingleLock. CMutex, CEvent,
// CSemaphore and CMultiLock are not provided (docs/porting.md).
#pragma once

#include "afx.h"
#include "platform/framework/SyncObjects.h"
