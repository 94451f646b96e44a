// The one error of the way back (packing sprites, images and archives): its
// message names the file, entry, frame or pixel and says what to do.
#pragma once

#include <string>

#include "common/exceptions.h"

namespace tovrel {

class EPackError : public Exception {
public:
    using Exception::Exception;
};

// The OS's text for the last OS error, for a message.
std::string LastOSErrorText();

}  // namespace tovrel
