// What the export jobs see of the program: the settings they read (fixed for
// a run) and the reporter they tell their progress and their caption. The
// application's state and front ends build on these; the jobs know nothing
// else of them (no entries, no close prompt, no web address).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/spritealpha.h"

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

// The files the jobs write: BMP as always, or PNG with the sprites'
// transparency.
enum class OutputFormat { Bmp, Png };

struct JobSettings {
    // Folder values end in "\".
    std::string ExeFolder;  // the output root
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

    // The output: file format, a sheet per sprite beside its folder of
    // frames, and the transparency of the sprites' special colours in PNG files.
    OutputFormat Format = OutputFormat::Bmp;
    bool Sheets = false;
    TSpriteAlpha Alpha = DefaultSpriteAlpha();
};

class JobReporter {
public:
    virtual ~JobReporter() = default;
    // The caption a job shows at its end.
    virtual void SetCaption(const std::string& caption) = 0;
    // A job's progress, for reporters that show it; most ignore it.
    virtual void ShowProgress(const std::string& /*line*/) {}
    // What went wrong, one line for each failure the caption stands for (which
    // archive, entry or list line, folder, and why), for reporters that tell
    // it; the window keeps to its captions.
    virtual void ExplainFailure(const std::string& /*line*/) {}
};

// How a job ended, beside the caption it showed.
enum class JobOutcome {
    Done,            // "Tovrel - done !", or nothing run
    DoneNotWritten,  // "Tovrel - done ! (N not written)"
    Failed,          // an error caption
};

}  // namespace tovrel
