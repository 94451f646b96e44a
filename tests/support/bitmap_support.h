// A bitmap of a given pixel format and size, for the bitmap tests.
#pragma once

#include <cstdint>

#include "common/bitmap.h"

namespace tovrel::testing {

inline TBitmap MakeBitmap(TPixelFormat format, int32_t width, int32_t height) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    return bitmap;
}

}  // namespace tovrel::testing
