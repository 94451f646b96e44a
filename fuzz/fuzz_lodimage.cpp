// Feeds arbitrary bytes to the LOD image conversion.
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "lod/lod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tovrel::TByteDynArray bytes(std::vector<uint8_t>(data, data + size));
    try {
        auto bitmap = tovrel::TLOD::ImageToBitmap(bytes);
        bitmap->EncodeBmp();
    } catch (const tovrel::Exception&) {
    }
    return 0;
}
