// The skeleton shared by the sprite archive and bitmap archive jobs: open the
// archive, choose whole-archive or list mode, make the passes, select at most
// one entry per pass, hand it to the job's exporter, and report the outcome
// in the caption once, at the end. Every error is consumed here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/archivedamage.h"
#include "jobs/jobport.h"
#include "output/spriteoutput.h"

namespace tovrel {

class OutputRun;
class TLOD;

// What one job does with a selected entry.
class ArchiveEntryExporter {
public:
    virtual ~ArchiveEntryExporter() = default;
    // Exports entry `index` of the opened archive, named `name` (the index's
    // spelling in whole-archive mode, the list's in list mode), below
    // `outputBase` (the root + the archive's or list's folder + "\").
    // Returns how many files it wrote, and how many it could not write because
    // their folder could not be created, each failure explained to reporter;
    // what is wrong with the entry goes into damage.
    virtual OutputCount Export(TLOD& lod, int64_t index, const std::string& name, const std::string& outputBase,
                               ArchiveDamage& damage, JobReporter& reporter) = 0;
    // The run's outputs.
    virtual OutputRun& Outputs() = 0;
};

struct ArchiveJobKind {
    std::string_view archiveName;       // SpriteLod or BitmapLod
    std::string_view archiveKey;        // its key in Tovrel.ini
    uint16_t wholeArchiveMarker;        // WholeSpriteArchive or WholeBitmapArchive
    std::string_view lodErrorCaption;   // the caption when the archive cannot be opened
    std::string_view listLetters;       // "def" or "pcx"
    bool (*selectsEntryName)(std::string_view entryName);  // whole-archive selection
};

inline constexpr std::string_view kCaptionDone = "Tovrel - done !";
inline constexpr std::string_view kCaptionError = "Tovrel - ERROR";

// "Tovrel - done !" or, when outputs were skipped, "Tovrel - done ! (N not written)".
std::string DoneCaption(uint64_t notWritten);

// Opens the archive as TLOD::Open does; when it cannot, explains why to
// reporter (no game folder, no data folder, no such archive, or the
// archive's error; archiveKey is the key that names it) and gives false.
bool OpenExplained(TLOD& lod, const JobSettings& settings, JobReporter& reporter, std::string_view archiveKey);

// How many bytes of the entry just extracted the archive really held.
int64_t HeldBytes(const TLOD& lod);

// Notes where a job's files went: how many it wrote below folder.
void NoteWritten(JobReporter& reporter, uint64_t files, const std::string& folder);

// Shows the caption of a run that failed ("Tovrel - ERROR"); never raises.
JobOutcome ReportFailure(JobReporter& reporter) noexcept;

// Runs the job to its end and shows its caption; never raises.
JobOutcome RunArchiveExport(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber,
                            const ArchiveJobKind& kind, ArchiveEntryExporter& exporter) noexcept;

// The same run for the entries `names` (any letter case) of the archive file
// `archivePath` instead of a list, whose files are those the whole-archive
// run writes for them: in the run folder named after kind.archiveName (the
// archive's file name), each under the index's spelling of its name. The
// archive is no key of Tovrel.ini here, and when it holds one of the names
// not, nothing is exported and the run fails. Never raises.
JobOutcome RunArchiveExportOfNames(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                                   const std::vector<std::string>& names, const ArchiveJobKind& kind,
                                   ArchiveEntryExporter& exporter) noexcept;

}  // namespace tovrel
