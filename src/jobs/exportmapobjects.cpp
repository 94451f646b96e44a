// The map objects job: every frame of every object's sprite becomes one BMP
// file, in one folder per object type and one sub-folder per object. Errors
// pass on to the caller, which shows them in the error box.
#include <string>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "jobs/archiveexport.h"
#include "jobs/exportjobs.h"
#include "lod/lod.h"
#include "output/outputrun.h"
#include "platform/files.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

inline constexpr std::string_view kCaptionLodError = "Tovrel - LOD error";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What is odd about the object lists, before the run makes anything of them.
void WarnOfListShapes(const JobSettings& settings, JobReporter& reporter) {
    const ObjectListsFacts& facts = settings.ListsFacts;
    const std::string list = "objects list " + Quoted(PathForMessage(facts.ObjectsListPath));
    const std::string types = "objects types list " + Quoted(PathForMessage(facts.TypesListPath));
    const std::string bom = " starts with a UTF-8 byte order mark (saved as \"UTF-8 with BOM\"), which was skipped";
    const std::string lfOnly = " ends its lines with LF only: they were read as CR LF line ends";
    if (facts.ObjectsListBom) reporter.Note(list + bom);
    if (facts.ObjectsListLfOnly) reporter.Note(list + lfOnly);
    if (facts.CountLine.find_first_not_of("0123456789") != std::string::npos)
        reporter.Warn(list + " line 1: the count " + Quoted(facts.CountLine) +
                      " holds more than digits (a blank, a letter), and each of them is taken as a digit, so it "
                      "reads as " + std::to_string(settings.ObjectsCount) + ": write the count as digits alone");
    if (settings.ObjectsCount > facts.ObjectLines)
        reporter.Warn(list + " line 1 gives " + std::to_string(settings.ObjectsCount) + " objects, but only " +
                      std::to_string(facts.ObjectLines) + (facts.ObjectLines == 1 ? " line follows" : " lines follow") +
                      ": the objects past them have no name; make the count the number of object lines");
    if (facts.TypesListBom) reporter.Note(types + bom);
    if (facts.TypesListLfOnly) reporter.Note(types + lfOnly);
}

// Which object failed, and the likely cause, in the list's own terms.
std::string ObjectFailure(const JobSettings& settings, const TLOD& lod, uint32_t k, const TMapObject& object) {
    const ObjectListsFacts& facts = settings.ListsFacts;
    const std::string at = "objects list " + Quoted(PathForMessage(facts.ObjectsListPath)) + " line " +
                           std::to_string(k + 1) + ": ";
    const std::string archive = "the sprite archive " + Quoted(PathForMessage(lod.FileName));
    if (object.Name.empty()) {
        std::string why;
        if (k > facts.ObjectLines)
            why = "line 1 gives " + std::to_string(settings.ObjectsCount) + " objects but only " +
                  std::to_string(facts.ObjectLines) + (facts.ObjectLines == 1 ? " line follows" : " lines follow") +
                  "; correct the count";
        else
            why = "the line is empty or begins with a blank; write the DEF name first";
        return at + "object " + std::to_string(k) + " has no name (" + why + ")";
    }
    if (lod.FindFile(object.Name) < 0)
        return at + "sprite " + Quoted(object.Name) + " is not in " + archive +
               ": correct the name (letter case does not matter; characters outside \".\" to \"z\", such as "
               "\"-\", are dropped when the list is read)";
    return at + "sprite " + Quoted(object.Name) + " in " + archive + ": " + CurrentExceptionMessage();
}

// False when the game folder or the archive is missing; the objects'
// exceptions pass on, each explained. Reader, bitmap and wrapper are released
// on every path.
bool Run(const JobSettings& settings, JobReporter& reporter) {
    if (!platform::FolderExists(settings.H3Path)) {
        reporter.ExplainFailure("the game folder " + Quoted(PathForMessage(settings.H3Path)) +
                                " (key \"h3path\" in Tovrel.ini) does not exist: set h3path to the folder that "
                                "holds the game's data folder");
        return false;
    }
    TLOD lod;
    lod.FileName = settings.H3Path + "data\\" + settings.SpriteLod;
    if (!OpenExplained(lod, settings, reporter, "spritelod")) return false;
    WarnOfListShapes(settings, reporter);

    OutputRun run(settings, reporter);
    JobReporter& settled = run.Reporter();
    OutputCount outputs;
    ArchiveDamage damage;
    static const TMapObject kEmptyRecord;
    // Records the table does not hold count as empty ones (empty name).
    const auto objectAt = [&settings](uint32_t k) -> const TMapObject& {
        return k <= settings.MapObjects.size() ? settings.MapObjects[k - 1] : kEmptyRecord;
    };
    // A failure to write a file names the object it belongs to.
    run.BeginEntry({1, {}});
    const auto current = [&run] { return static_cast<uint32_t>(run.EntryWritten().Number); };
    for (uint32_t k = 1; k <= settings.ObjectsCount; ++k) {
        const TMapObject& object = objectAt(k);
        run.BeginEntry({k, {}});
        settled.ShowProgress("mapobjects " + std::to_string(k) + "/" + std::to_string(settings.ObjectsCount) + " " +
                             object.Name);
        try {
            lod.ExtractFileByName(object.Name);  // the archive lookup uses the name as written
            damage.CheckEntry(lod, object.Name, settled);
            TKvDefWrapper sprite(lod.Buffer, HeldBytes(lod));
            const SpriteTarget target = run.Paths().MapObject(settings.TypeNames[object.TypeNo], object.Name);
            // A folder that cannot be made shows when the first file cannot be created.
            outputs += run.WriteSprite(sprite, HeldBytes(lod), object.Name, target, UnmadeFolder::FailOnSave);
        } catch (...) {
            try {
                std::rethrow_exception(run.FirstError(std::current_exception()));
            } catch (...) {
                damage.SumUp(lod, reporter);  // what the archive was found to lack so far, before the failure
                reporter.ExplainFailure(ObjectFailure(settings, lod, current(), objectAt(current())));
                throw;
            }
        }
    }
    try {
        run.WriteAll();  // the last object's files
    } catch (...) {
        damage.SumUp(lod, reporter);
        reporter.ExplainFailure(ObjectFailure(settings, lod, current(), objectAt(current())));
        throw;
    }
    damage.SumUp(lod, settled);
    if (outputs.Written > 0) NoteWritten(settled, outputs.Written, run.Paths().MapObjectsFolder());
    run.Finish();
    return true;
}

}  // namespace

JobOutcome ExportMapObjects(const JobSettings& settings, JobReporter& reporter) {
    const bool done = WithOwnErrors([&] { return Run(settings, reporter); });
    reporter.SetCaption(done ? std::string(kCaptionDone) : std::string(kCaptionLodError));
    return done ? JobOutcome::Done : JobOutcome::Failed;
}

}  // namespace tovrel
