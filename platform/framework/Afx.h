// The framework classes and globals.
#pragma once

#include "platform/Win32.h"
#include "platform/framework/AfxUtil.h"
#include "platform/framework/CCmdTarget.h"
#include "platform/framework/CCmdUI.h"
#include "platform/framework/CDC.h"
#include "platform/framework/CDynLinkLibrary.h"
#include "platform/framework/CFrameWnd.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CObject.h"
#include "platform/framework/CWinApp.h"
#include "platform/framework/CWinThread.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/DispatchMap.h"
#include "platform/framework/MessageMap.h"
#include "platform/framework/ModuleState.h"
