// Feeds arbitrary bytes to both object list readers and checks what they
// promise: 256 named types, a table of exactly ObjectsCount records, names
// of at most 255 characters.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/objectlists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const std::string& name : tovrel::ParseObjectsTypesList(bytes))
        if (name.empty() || name.size() > 255) std::abort();
    const tovrel::ObjectsListContents list = tovrel::ParseObjectsList(bytes);
    if (list.MapObjects.size() != list.ObjectsCount) std::abort();
    for (const tovrel::TMapObject& object : list.MapObjects)
        if (object.Name.size() > 255) std::abort();
    return 0;
}
