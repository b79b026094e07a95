// <targetver.h>: the wizard's choice of the oldest Windows version to support; nothing here.
#pragma once

#include "SDKDDKVer.h"
