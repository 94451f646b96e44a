// Feeds arbitrary bytes to the DEF wrapper as a sprite: check the container,
// name every frame and draw it in plain, mask and composite mode.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/bytearray.h"
#include "common/exceptions.h"
#include "def/kvdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        tovrel::TKvDefWrapper wrapper(tovrel::TByteDynArray(std::vector<uint8_t>(data, data + size)));
        for (int32_t i = 0; i < std::min(wrapper.FramesCount(), 16); ++i) {
            wrapper.GetFrameName(i);
            for (int mode = 0; mode < 3; ++mode) {
                tovrel::TBitmap bitmap;
                tovrel::TBitmap mask;
                const tovrel::TBitmapArg second = mode == 0   ? tovrel::TBitmapArg()
                                                  : mode == 1 ? tovrel::TBitmapArg(mask)
                                                              : tovrel::TBitmapArg(tovrel::CompositeMarker);
                try {
                    wrapper.ExtractFrame(i, bitmap, second);
                } catch (const tovrel::Exception&) {
                }
            }
        }
    } catch (const tovrel::Exception&) {
    }
    return 0;
}
