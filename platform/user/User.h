// The platform's user-interface layer: windows, messages, menus, accelerators, modules and
// resources, message boxes, cursors, painting, timers, mouse and keyboard, and the input API.
#pragma once

#include "platform/user/Accelerator.h"
#include "platform/user/Clipboard.h"
#include "platform/user/CommonDialogs.h"
#include "platform/user/Controls.h"
#include "platform/user/Cursor.h"
#include "platform/user/Dialog.h"
#include "platform/user/Desktop.h"
#include "platform/user/Input.h"
#include "platform/user/Keyboard.h"
#include "platform/user/Menu.h"
#include "platform/user/MessageBox.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Module.h"
#include "platform/user/Mouse.h"
#include "platform/user/Paint.h"
#include "platform/user/Resources.h"
#include "platform/user/Timer.h"
#include "platform/user/Window.h"
#include "platform/user/WindowHooks.h"
#include "platform/user/WindowMessages.h"
