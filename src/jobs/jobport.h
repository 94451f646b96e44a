// What the export jobs see of the program: the settings they read (fixed for
// a run) and the reporter they tell their progress and their caption. The
// application's state and front ends build on these; the jobs know nothing
// else of them (no entries, no close prompt, no web address).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/reporter.h"
#include "output/outputsettings.h"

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

// What the object lists looked like when they were read, for explaining
// what the map objects job makes of them.
struct ObjectListsFacts {
    std::string ObjectsListPath;      // as given in Tovrel.ini
    bool ObjectsListLfOnly = false;   // line ends of LF alone, no CR at all (read as CR LF)
    bool ObjectsListBom = false;      // a UTF-8 byte order mark at its start, skipped
    std::string CountLine;            // line 0 as written
    uint64_t ObjectLines = 0;         // lines after line 0
    std::string TypesListPath;        // empty when no types list was read
    bool TypesListLfOnly = false;
    bool TypesListBom = false;
};

// Folder values end in "\"; the output root is ExeFolder.
struct JobSettings : OutputSettings {
    std::string H3Path;     // the game folder
    std::string SpriteLod;
    std::string BitmapLod;
    std::string ListsDir;
    // Names of the list files found; a name's position is its ListNumber.
    std::vector<std::string> ListFileNames;

    // The object lists.
    std::array<std::string, 256> TypeNames;
    uint16_t ObjectsCount = 0;
    // Records 1 to ObjectsCount, record k at MapObjects[k - 1].
    std::vector<TMapObject> MapObjects;
    ObjectListsFacts ListsFacts;
};

// How a job ended, beside the caption it showed.
enum class JobOutcome {
    Done,            // "Tovrel - done !", or nothing run
    DoneNotWritten,  // "Tovrel - done ! (N not written)"
    Failed,          // an error caption
};

}  // namespace tovrel
