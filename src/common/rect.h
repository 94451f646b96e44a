// TRect: a rectangle of pixels; Right and Bottom are exclusive.
#pragma once

#include <cstdint>

namespace tovrel {

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

}  // namespace tovrel
