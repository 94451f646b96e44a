// Feeds arbitrary bytes to the sprite wrapper and, when the sprite is inside
// its output limit, draws every frame in the plain, mask and composite modes.
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/kvdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tovrel::TByteDynArray bytes(std::vector<uint8_t>(data, data + size));
    try {
        tovrel::TKvDefWrapper wrapper(bytes);
        // As the jobs do: a sprite whose frames would pass its output limit
        // is refused before any of them is drawn.
        wrapper.RequireBoundedOutput();
        tovrel::TBitmap plain, image, mask;
        for (int32_t i = 0; i < wrapper.FramesCount() && i < 16; ++i) {
            wrapper.GetFrameName(i);
            try {
                wrapper.ExtractFrame(i, plain);
                wrapper.ExtractFrame(i, image, mask);
                wrapper.ExtractFrame(i, tovrel::CompositeMarker);
            } catch (const tovrel::Exception&) {
            }
        }
    } catch (const tovrel::Exception&) {
    }
    return 0;
}
