// Every kernel service of the platform.
#pragma once

#include "platform/kernel/Console.h"
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/ErrorText.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Format.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/LocalMemory.h"
#include "platform/kernel/Mutex.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Runtime.h"
#include "platform/kernel/Serial.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
