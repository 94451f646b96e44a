// Feeds arbitrary bytes to the INI reader as a configuration file's text and
// reads every configuration key back.
#include <cstdint>
#include <span>

#include "common/memini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tovrel::TMemIniFile ini;
    ini.SetText(std::span<const uint8_t>(data, size));
    ini.SectionExists("options");
    ini.SectionLineCount("options");
    for (const char* key : {"h3path", "spritelod", "bitmaplod", "objectslist", "objectstypeslist", "listsdir", ""})
        ini.ReadString("options", key, "-");
    return 0;
}
