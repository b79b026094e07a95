/*
 * Supplies CRgn's run-time class record; the region calls are inline in the class.
 */
#include "platform/framework/CRgn.h"

IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
