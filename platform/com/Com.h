// The component-object layer: interfaces, automation values and result codes.
#pragma once

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
