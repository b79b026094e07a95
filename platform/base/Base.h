// The platform's basic layer: types, handles, errors, strings, rectangles, GUIDs.
#pragma once

#include "platform/base/CRect.h"
#include "platform/base/CString.h"
#include "platform/base/Errors.h"
#include "platform/base/Guid.h"
#include "platform/base/Types.h"
