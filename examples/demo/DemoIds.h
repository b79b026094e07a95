// Resource and command identifiers of the demo.
#pragma once

#include "frame/AFXFrame.h"
#include "platform/user/User.h"

#define IDS_APPNAME 1 // "afxdemo\n...": the single-instance name is its first line + " Class"
#define IDR_NOTES 200 // the notes view's own menu and accelerators

#define ID_VIEW_BACK 0x8001
#define ID_VIEW_FORWARD 0x8002
#define ID_VIEW_NOTES 0x8003
#define ID_VIEW_COUNTER 0x8004
#define ID_VIEW_HELP 0x8005
#define ID_NOTES_TYPE 0x8010
#define ID_NOTES_SAVE 0x8011
#define ID_NOTES_PASTE 0x8012
#define ID_EDIT_COPY_VIEW 0x8013
#define ID_WORKER_START 0x8020
#define ID_AUTOMATION_WALK 0x8021
#define ID_FILE_OPEN_MISSING 0x8022
#define ID_TOOLS_OPTIONS 0x8023

// Posted by the worker thread to the main window: wParam is the counter's new value.
#define WM_APP_COUNTER (WM_APP + 1)
