// Feeds arbitrary bytes to the LOD image conversion: into a new bitmap, into
// one bitmap reused from input to input, and out again as BMP bytes.
#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "lod/lod.h"
#include "lod/lodimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tovrel::TBitmap reused;  // the fuzzer's own state: one bitmap across inputs, as the jobs reuse theirs
    const tovrel::TByteDynArray image(std::vector<uint8_t>(data, data + size));
    try {
        const auto bitmap = tovrel::ImageToBitmap(image);
        (void)bitmap->EncodeBmp();
    } catch (const tovrel::Exception&) {
    }
    try {
        tovrel::ImageToBitmap(image, reused);
        (void)reused.EncodeBmp();
    } catch (const tovrel::Exception&) {
    }
    return 0;
}
