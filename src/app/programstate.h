// The program state set during start-up and read by the jobs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

// ListNumber markers of the whole-archive runs.
inline constexpr uint16_t WholeSpriteArchive = 65534;
inline constexpr uint16_t WholeBitmapArchive = 65535;

struct TMapObject {
    std::string Name;         // the object's DEF file name, at most 255 characters
    uint8_t FieldNo = 0;      // number of blanks read so far on the object's line
    uint8_t TypeNo = 0;       // index into TypeNames
    uint8_t Field6Value = 0;  // read and kept, used by no job
};

struct ProgramState {
    // Configuration (folder values end in "\").
    std::string ExeFolder;
    std::string H3Path;
    std::string SpriteLod;
    std::string BitmapLod;
    std::string ObjectsList;
    std::string ObjectsTypesList;
    std::string ListsDir;
    bool ConfigOk = false;
    // Names of the list files found; a name's position is its ListNumber.
    std::vector<std::string> ListFileNames;

    // Object lists.
    std::array<std::string, 256> TypeNames;
    uint16_t ObjectsCount = 0;
    // Records 1 to ObjectsCount, record k at MapObjects[k - 1].
    std::vector<TMapObject> MapObjects;
    bool ListsOk = false;

    // The drop-down entry chosen last.
    uint16_t SelectedItem = 0;
};

}  // namespace tovrel
