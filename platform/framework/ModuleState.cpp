#include "platform/framework/ModuleState.h"

namespace afx::platform {

void resourceChainChanged() {}

} // namespace afx::platform
