// Feeds arbitrary bytes to the sprite manifest's reader; what it reads must
// be written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "def/spritemanifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tovrel::TSpriteManifest manifest = tovrel::ParseSpriteManifest(std::span<const uint8_t>(data, size));
        const std::string text = tovrel::SpriteManifestJson(manifest);
        if (!(tovrel::ParseSpriteManifest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) ==
              manifest))
            std::abort();
    } catch (const tovrel::EManifestInvalid&) {
    }
    return 0;
}
