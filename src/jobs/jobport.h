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

// What the object lists looked like when they were read, for explaining
// what the map objects job makes of them.
struct ObjectListsFacts {
    std::string ObjectsListPath;      // as given in Tovrel.ini
    bool ObjectsListLfOnly = false;   // line ends of LF alone, no CR at all
    std::string CountLine;            // line 0 as written
    uint64_t ObjectLines = 0;         // lines after line 0
    std::string TypesListPath;        // empty when no types list was read
    bool TypesListLfOnly = false;
};

// How long a preview shows each frame, in milliseconds: the default and the
// values allowed.
inline constexpr int32_t kDefaultFrameTime = 100;
inline constexpr int32_t kMinFrameTime = 10;
inline constexpr int32_t kMaxFrameTime = 10000;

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
    ObjectListsFacts ListsFacts;

    // The output: file format, a sheet per sprite beside its folder of
    // frames, and the transparency of the sprites' special colours in PNG files.
    OutputFormat Format = OutputFormat::Bmp;
    bool Sheets = false;
    // A manifest (what the frames' pictures do not hold) in each sprite's
    // folder of frames, so that the sprite can be packed back.
    bool Manifest = false;
    // An animated preview of each group of each sprite with a folder of its
    // own, beside the folder, each frame shown FrameTime milliseconds.
    bool Previews = false;
    int32_t FrameTime = kDefaultFrameTime;
    // A gallery page (index.html) in the output root after each run.
    bool Gallery = false;
    // PNG files encoded on a second thread while the job goes on; the files,
    // their order and every message are those of one thread (false: one
    // thread does it all, as the tests compare).
    bool EncodeAhead = true;
    TSpriteAlpha Alpha = DefaultSpriteAlpha();
};

// How much a diagnostic weighs. Notes say what was done (where the files
// went); warnings name something odd that the run got past (a cut archive, a
// list line that names nothing); errors explain a failure the caption or the
// error box stands for.
enum class DiagnosticLevel { Note, Warning, Error };

// One line of explanation beside the captions, in the user's terms: which
// file and line, key, archive and entry, or folder, and what to do. Reports
// of the same level and text are one cause: a reporter that tells them
// shows it once, with the counts added up.
struct Diagnostic {
    DiagnosticLevel Level = DiagnosticLevel::Error;
    std::string Text;
    uint64_t Count = 1;  // how many things this stands for
    std::string Unit;    // what Count counts ("output", "line"); empty: occurrences
};

class JobReporter {
public:
    virtual ~JobReporter() = default;
    // The caption a job shows at its end.
    virtual void SetCaption(const std::string& caption) = 0;
    // A job's progress, for reporters that show it; most ignore it.
    virtual void ShowProgress(const std::string& /*line*/) {}
    // An explanation or a warning, for reporters that tell them.
    virtual void Report(const Diagnostic& /*diagnostic*/) {}

    // What went wrong, one line for each failure the caption stands for.
    void ExplainFailure(const std::string& line) { Report({DiagnosticLevel::Error, line, 1, {}}); }
    // Something odd the run got past; count things of unit (singular) stand for it.
    void Warn(const std::string& line, uint64_t count = 1, const std::string& unit = {}) {
        Report({DiagnosticLevel::Warning, line, count, unit});
    }
    // What was done.
    void Note(const std::string& line) { Report({DiagnosticLevel::Note, line, 1, {}}); }
};

// How a job ended, beside the caption it showed.
enum class JobOutcome {
    Done,            // "Tovrel - done !", or nothing run
    DoneNotWritten,  // "Tovrel - done ! (N not written)"
    Failed,          // an error caption
};

}  // namespace tovrel
