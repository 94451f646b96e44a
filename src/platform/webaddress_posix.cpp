#include "platform/webaddress.h"

namespace tovrel::platform {

// The Qt window opens addresses itself; the command line opens none.
bool OpenWebAddress(const std::string& /*address*/) { return false; }

}  // namespace tovrel::platform
