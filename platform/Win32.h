// The Windows API of the platform: everything of the base, kernel and user layers.
#pragma once

#include "platform/base/Base.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
