// FillBitmap: sets every pixel of an 8-bit bitmap to one palette index.
#pragma once

#include <cstdint>

#include "common/bitmap.h"

namespace tovrel {

// Each of the bitmap's rows gets Width() bytes of index (row padding is left
// alone); a bitmap 0 pixels wide or high is left as it is. Meant for 8-bit
// bitmaps: on others it writes the first Width() bytes of each row, at most
// the whole row.
void FillBitmap(TBitmap& bitmap, uint8_t index);

}  // namespace tovrel
