// <winres.h>: what a resource script of a program without the framework includes.
#pragma once

#include "winresrc.h"
