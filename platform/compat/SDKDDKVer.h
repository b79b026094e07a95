// <SDKDDKVer.h>: the Windows SDK's version selection, which means nothing on this platform. It
// defines nothing, so that code testing for Windows with these names stays on its portable path.
#pragma once
