// Feeds arbitrary bytes to the reader of the "alpha" value: it gives either a
// table or a message, never both and never neither.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/spritealpha.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tovrel::TSpriteAlphaParse parsed =
        tovrel::ParseSpriteAlpha(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.Table.has_value() == !parsed.Error.empty()) std::abort();
    return 0;
}
