// Every kernel service of the platform.
#pragma once

#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Mutex.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Runtime.h"
#include "platform/kernel/Thread.h"
