// The Windows API of the platform: everything of the base, kernel, drawing and user layers.
#pragma once

#include "platform/base/Base.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
