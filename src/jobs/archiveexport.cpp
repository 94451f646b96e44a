#include "jobs/archiveexport.h"

#include <optional>
#include <set>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "jobs/listname.h"
#include "output/outputpaths.h"
#include "output/outputrun.h"
#include "lod/lod.h"
#include "platform/asciicase.h"
#include "platform/files.h"
#include "common/textfile.h"

namespace tovrel {
namespace {

enum class RunEnd { LodError, NamesMissing, Done };

struct RunResult {
    RunEnd end = RunEnd::Done;
    OutputCount outputs;
};

// What a run exports: the whole archive (ListNumber is the kind's marker),
// list ListNumber, or the names given of the archive file archivePath.
struct Selection {
    uint16_t ListNumber = 0;
    const std::string* archivePath = nullptr;        // with names only
    const std::vector<std::string>* names = nullptr;  // none: the archive or a list
};

// Passes count from 0 but are shown from 1: pass 0 of 5 gives "base 1/5 name".
std::string ProgressLine(std::string_view base, int64_t pass, int64_t passes, const std::string& name) {
    return std::string(base) + " " + std::to_string(pass + 1) + "/" + std::to_string(passes) + " " + name;
}

// An empty line counts as blank too, since the search then finds nothing and gives npos.
bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Why a list line named nothing: which letters it lacks, and where its names
// belong when they are the other kind's.
void WarnOfLineWithoutName(JobReporter& reporter, const std::string& at, const std::string& line,
                           const ArchiveJobKind& kind) {
    const bool sprites = kind.listLetters == kSpriteListLetters;
    const std::string_view other = sprites ? kBitmapListLetters : kSpriteListLetters;
    std::string text = at + "\"" + line + "\" names no " + (sprites ? "sprite" : "image") + " (a name holding \"" +
                       std::string(kind.listLetters) + "\"), so it is skipped";
    // The line is cut a second time with the other kind's letters; a hit means that the name is
    // well formed but stands in the wrong kind of list, so the hint is added.
    if (CutListName(line, other))
        text += sprites ? ": image names belong in a .bll list" : ": sprite names belong in a .sll list";
    reporter.Warn(text);
}

// Why a run wrote no file at all although it had files to write: what stands
// in the way at the output root itself, or else the folders below it.
void ExplainNothingWritten(JobReporter& reporter, const std::string& root, uint64_t outputs) {
    std::string why;
    if (!platform::FolderExists(root)) {
        why = "the output root \"" + PathForMessage(root) + "\" does not exist and could not be made";
    } else if (!platform::FolderWritable(root)) {
        const int code = platform::LastOSError();
        why = "the output root \"" + PathForMessage(root) + "\" cannot be written to (" +
              platform::OSErrorText(code) + ")";
    } else {
        why = "none of its folders could be made (the first one's reason is given above)";
    }
    reporter.ExplainFailure("nothing at all was written: " + why + ", so " +
                            (outputs == 1 ? std::string("its one output was") : "all " + std::to_string(outputs) +
                                                                                   " outputs were") +
                            " left out; choose an output root you can write to (tovrel-cli --root), "
                            "or make it writable");
}

// Opens an archive given by its file's path, not by a key of Tovrel.ini;
// when it cannot, says why and gives false.
bool OpenGiven(TLOD& lod, JobReporter& reporter) {
    try {
        lod.ReadIndex();
        return true;
    } catch (...) {
        const std::string reason = CurrentExceptionMessage();
        const std::string archive = "archive \"" + PathForMessage(lod.FileName) + "\"";
        if (platform::FolderExists(lod.FileName))
            reporter.ExplainFailure(archive + " is a folder: give the path of the archive file");
        else if (!platform::FileExists(lod.FileName))
            reporter.ExplainFailure(archive + " does not exist: give the path of the archive file");
        else
            reporter.ExplainFailure(archive + " cannot be read as a LOD archive (" + reason +
                                    "): give a LOD archive, or get a whole copy of it");
        return false;
    }
}

// The names the archive does not hold.
std::vector<std::string> MissingNames(const TLOD& lod, const std::vector<std::string>& names) {
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (lod.FindFile(name) < 0) missing.push_back(name);
    return missing;
}

// "entry "a"", or "entries "a", "b"".
std::string EntriesNamed(const std::vector<std::string>& names) {
    std::string text = names.size() == 1 ? "entry " : "entries ";
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    return text;
}

// One run. Everything it creates (reader, list file) is released when it
// returns, by success or by an exception.
RunResult Run(const JobSettings& settings, JobReporter& reporter, const Selection& selection,
              const ArchiveJobKind& kind, ArchiveEntryExporter& exporter) {
    TLOD lod;
    const std::vector<std::string>* names = selection.names;
    lod.FileName = names ? *selection.archivePath : settings.H3Path + "data\\" + std::string(kind.archiveName);
    if (!(names ? OpenGiven(lod, reporter) : OpenExplained(lod, settings, reporter, kind.archiveKey)))
        return {RunEnd::LodError, {}};
    OutputRun& outputs = exporter.Outputs();
    const std::string archive = "archive \"" + PathForMessage(lod.FileName) + "\"";
    outputs.BeginEntry({0, archive});
    if (names) {
        // Every name is looked up before anything is written.
        if (const std::vector<std::string> missing = MissingNames(lod, *names); !missing.empty()) {
            reporter.ExplainFailure(archive + " holds no " + EntriesNamed(missing) +
                                    ", so nothing was exported: check the spelling");
            return {RunEnd::NamesMissing, {}};
        }
    }

    const uint16_t ListNumber = selection.ListNumber;
    const bool listMode = !names && ListNumber != kind.wholeArchiveMarker;
    std::optional<TextFile> list;
    std::string baseName(kind.archiveName);
    std::string listShown;
    if (listMode) {
        if (ListNumber >= settings.ListFileNames.size()) throw ERangeError();
        baseName = settings.ListFileNames[ListNumber];
        listShown = "list \"" + PathForMessage(settings.ListsDir + baseName) + "\"";
        outputs.BeginEntry({0, listShown});
        list.emplace(settings.ListsDir + baseName);
    }
    const std::string outputBase = OutputPaths(settings.ExeFolder).RunFolder(baseName);

    // What the run is at, for the explanation of a failure to write a file.
    const auto setWhere = [&outputs](std::string at) { outputs.BeginEntry({0, std::move(at)}); };
    RunResult result;
    ArchiveDamage damage;
    uint64_t selected = 0;
    const int64_t entries = lod.Count();
    std::set<int64_t> named;  // the entries of the names so far: one named twice is exported once
    // Passes 0 to N: in whole-archive mode pass i looks at entry i (pass N at
    // none); in list mode each pass reads one line, so at most N + 1 lines;
    // with names given, pass i takes the i-th name.
    const int64_t passes = names ? static_cast<int64_t>(names->size()) : entries + 1;
    for (int64_t pass = 0; pass < passes; ++pass) {
        std::string name;
        int64_t index = 0;
        if (names) {
            index = lod.FindFile((*names)[static_cast<size_t>(pass)]);
            if (!named.insert(index).second) continue;
            name = LodEntryName(lod.Entry(index));
        } else if (listMode) {
            const std::string at = listShown + " line " + std::to_string(pass + 1);
            setWhere(at);
            if (list->Eof()) break;
            if (pass == 0 && list->SkippedByteOrderMark())
                reporter.Note(listShown + " starts with a UTF-8 byte order mark (saved as \"UTF-8 with BOM\"), "
                              "which was skipped");
            const std::string line = list->ReadLine();
            std::optional<std::string> cut = CutListName(line, kind.listLetters);
            if (!cut) {
                if (!IsBlank(line)) WarnOfLineWithoutName(reporter, at + ": ", line, kind);
                continue;
            }
            const int32_t found = lod.FindFile(*cut);
            if (found < 0) {
                const size_t start = cut->find_first_not_of(" \t");
                if (start != 0 && start != std::string::npos && lod.FindFile(cut->substr(start)) >= 0)
                    reporter.Warn(at + ": \"" + *cut + "\" begins with blanks, which are part of the name, so it "
                                  "is not in " + archive + " and is skipped: remove the blanks before the name");
                else
                    reporter.Warn(at + ": \"" + *cut + "\" is not in " + archive +
                                  ", so it is skipped: check the name's spelling");
                continue;
            }
            name = std::move(*cut);
            index = found;
        } else {
            if (pass == entries) continue;
            name = LodEntryName(lod.Entry(static_cast<int32_t>(pass)));
            if (!kind.selectsEntryName(name)) continue;
            index = pass;
        }
        ++selected;
        setWhere(archive + " entry \"" + name + "\"" +
                 (listMode ? " (" + listShown + " line " + std::to_string(pass + 1) + ")" : ""));
        reporter.ShowProgress(ProgressLine(baseName, pass, names ? passes : entries + (listMode ? 1 : 0), name));
        result.outputs += exporter.Export(lod, index, name, outputBase, damage, reporter);
    }
    if (selected == 0 && !names) {
        if (listMode)
            reporter.Warn(listShown + " names no entry of " + archive + ", so nothing was exported");
        else
            reporter.Warn(archive + " holds no " + (kind.listLetters == kSpriteListLetters ? "sprite" : "image") +
                          " (an entry whose name ends in " +
                          (kind.listLetters == kSpriteListLetters ? "def or DEF" : "pcx") +
                          "), so nothing was exported: check that the key names the right archive");
    }
    damage.SumUp(lod, reporter);
    if (result.outputs.Written > 0) NoteWritten(reporter, result.outputs.Written, outputBase);
    if (result.outputs.Written == 0 && result.outputs.NotWritten > 0)
        ExplainNothingWritten(reporter, settings.ExeFolder, result.outputs.NotWritten);
    setWhere("the gallery page");
    outputs.Finish();
    return result;
}

// Whether the archive at path holds an image (an entry ending in pcx, any
// case) or a sprite (one ending in def or DEF); false when it cannot be read.
bool HoldsEntriesOfKind(const std::string& path, bool images) {
    try {
        TLOD candidate;
        candidate.FileName = path;
        candidate.ReadIndex();
        for (int32_t i = 0; i < candidate.Count(); ++i) {
            const std::string name = LodEntryName(candidate.Entry(i));
            if (images ? EndsWithIgnoringCase(name, "pcx") : name.ends_with("def") || name.ends_with("DEF"))
                return true;
        }
    } catch (...) {
        // Not an archive that can be proposed.
    }
    return false;
}

}  // namespace

std::string DoneCaption(uint64_t notWritten) {
    if (notWritten == 0) return std::string(kCaptionDone);
    return std::string(kCaptionDone) + " (" + std::to_string(notWritten) + " not written)";
}

bool OpenExplained(TLOD& lod, const JobSettings& settings, JobReporter& reporter, std::string_view archiveKey) {
    try {
        lod.ReadIndex();  // what Open does, with the reason kept
        return true;
    } catch (...) {
        const std::string reason = CurrentExceptionMessage();
        const std::string archive = PathForMessage(lod.FileName);
        if (!platform::FolderExists(settings.H3Path)) {
            reporter.ExplainFailure("the game folder \"" + PathForMessage(settings.H3Path) +
                                    "\" (key \"h3path\" in Tovrel.ini) does not exist: set h3path to the folder "
                                    "that holds the game's data folder");
        } else if (!platform::FolderExists(settings.H3Path + "data\\")) {
            reporter.ExplainFailure("the game folder \"" + PathForMessage(settings.H3Path) +
                                    "\" (key \"h3path\" in Tovrel.ini) has no data folder: set h3path to the "
                                    "folder that holds the game's data folder");
        } else if (!platform::FileExists(lod.FileName)) {
            // Only archives of the kind the key names are proposed.
            const bool images = archiveKey == "bitmaplod";
            std::string archives;
            for (const std::string& name : platform::ListFolder(settings.H3Path + "data\\", "*.lod"))
                if (HoldsEntriesOfKind(settings.H3Path + "data\\" + name, images))
                    archives += (archives.empty() ? "" : ", ") + name;
            const std::string none = std::string("the data folder holds none with ") + (images ? "images" : "sprites");
            reporter.ExplainFailure("archive \"" + archive + "\" does not exist: set key \"" +
                                    std::string(archiveKey) + "\" in Tovrel.ini to one of the archives there (" +
                                    (archives.empty() ? none : archives) + ")");
        } else {
            reporter.ExplainFailure("archive \"" + archive + "\" cannot be read as a LOD archive (" + reason +
                                    "): check key \"" + std::string(archiveKey) +
                                    "\" in Tovrel.ini, or get a whole copy of the archive");
        }
        return false;
    }
}

// The buffer has the entry's full size with zeros for what was missing: 1000 bytes with 200
// missing give 800. The size is made signed before the subtraction.
int64_t HeldBytes(const TLOD& lod) {
    return static_cast<int64_t>(lod.Buffer.Size()) - lod.LastShortfall().Missing;
}

void NoteWritten(JobReporter& reporter, uint64_t files, const std::string& folder) {
    reporter.Note("wrote " + std::to_string(files) + (files == 1 ? " file" : " files") + " into \"" +
                  PathForMessage(folder) + "\"");
}

JobOutcome ReportFailure(JobReporter& reporter) noexcept {
    try {
        // The string is built inside the try as well, since its allocation can throw and this
        // function is noexcept.
        reporter.SetCaption(std::string(kCaptionError));
    } catch (...) {
        // A reporter that cannot show the caption has nothing else to show it with.
    }
    return JobOutcome::Failed;
}

namespace {

// Runs the selection and shows its caption; never raises.
JobOutcome RunToCaption(const JobSettings& settings, JobReporter& reporter, const Selection& selection,
                        const ArchiveJobKind& kind, ArchiveEntryExporter& exporter) noexcept {
    std::string caption;
    JobOutcome outcome = JobOutcome::Failed;
    OutputRun& outputs = exporter.Outputs();
    try {
        const RunResult result = Run(settings, outputs.Reporter(), selection, kind, exporter);
        if (result.end == RunEnd::LodError) {
            caption = std::string(kind.lodErrorCaption);
        } else if (result.end == RunEnd::NamesMissing) {
            caption = std::string(kCaptionError);
        } else {
            caption = DoneCaption(result.outputs.NotWritten);
            outcome = result.outputs.NotWritten == 0 ? JobOutcome::Done : JobOutcome::DoneNotWritten;
        }
    } catch (...) {
        // Errors of ours and foreign ones (std::bad_alloc) alike end the run.
        caption = std::string(kCaptionError);
        // A file written a step behind that fails came first: its error is the one.
        const std::exception_ptr error = outputs.FirstError(std::current_exception());
        try {
            std::rethrow_exception(error);
        } catch (...) {
            try {
                reporter.ExplainFailure(outputs.EntryWritten().Where + ": " + CurrentExceptionMessage());
            } catch (...) {
            }
        }
    }
    try {
        reporter.SetCaption(caption);
    } catch (...) {
        // A reporter that cannot show the caption has nothing else to show it with.
    }
    return outcome;
}

}  // namespace

JobOutcome RunArchiveExport(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber,
                            const ArchiveJobKind& kind, ArchiveEntryExporter& exporter) noexcept {
    return RunToCaption(settings, reporter, Selection{ListNumber, nullptr, nullptr}, kind, exporter);
}

JobOutcome RunArchiveExportOfNames(const JobSettings& settings, JobReporter& reporter, const std::string& archivePath,
                                   const std::vector<std::string>& names, const ArchiveJobKind& kind,
                                   ArchiveEntryExporter& exporter) noexcept {
    return RunToCaption(settings, reporter, Selection{kind.wholeArchiveMarker, &archivePath, &names}, kind, exporter);
}

}  // namespace tovrel
