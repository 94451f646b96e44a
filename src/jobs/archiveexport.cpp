#include "jobs/archiveexport.h"

#include <optional>

#include "common/exceptions.h"
#include "jobs/listname.h"
#include "jobs/outputpath.h"
#include "lod/lod.h"
#include "platform/files.h"
#include "common/textfile.h"

namespace tovrel {
namespace {

enum class RunEnd { LodError, Done };

struct RunResult {
    RunEnd end = RunEnd::Done;
    uint64_t notWritten = 0;
};

std::string ProgressLine(std::string_view base, int64_t pass, int64_t passes, const std::string& name) {
    return std::string(base) + " " + std::to_string(pass + 1) + "/" + std::to_string(passes) + " " + name;
}

// One run. Everything it creates (reader, list file) is released when it
// returns, by success or by an exception.
// `where` names what the run is at, for the explanation of a failure.
RunResult Run(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber, const ArchiveJobKind& kind,
              ArchiveEntryExporter& exporter, std::string& where) {
    TLOD lod;
    lod.FileName = settings.H3Path + "data\\" + std::string(kind.archiveName);
    if (!OpenExplained(lod, settings, reporter)) return {RunEnd::LodError, 0};
    where = "archive \"" + lod.FileName + "\"";

    const bool listMode = ListNumber != kind.wholeArchiveMarker;
    std::optional<TextFile> list;
    std::string baseName(kind.archiveName);
    if (listMode) {
        if (ListNumber >= settings.ListFileNames.size()) throw ERangeError();
        baseName = settings.ListFileNames[ListNumber];
        where = "list \"" + settings.ListsDir + baseName + "\"";
        list.emplace(settings.ListsDir + baseName);
    }
    const std::string outputBase = settings.ExeFolder + OutputComponent(baseName) + "\\";

    RunResult result;
    const int64_t entries = lod.Count();
    // Passes 0 to N: in whole-archive mode pass i looks at entry i (pass N at
    // none); in list mode each pass reads one line, so at most N + 1 lines.
    for (int64_t pass = 0; pass <= entries; ++pass) {
        std::string name;
        int64_t index = 0;
        if (listMode) {
            where = "list \"" + settings.ListsDir + baseName + "\" line " + std::to_string(pass + 1);
            if (list->Eof()) break;
            std::optional<std::string> cut = CutListName(list->ReadLine(), kind.listLetters);
            if (!cut) continue;
            const int32_t found = lod.FindFile(*cut);
            if (found < 0) continue;
            name = std::move(*cut);
            index = found;
        } else {
            if (pass == entries) continue;
            name = LodEntryName(lod.Entry(static_cast<int32_t>(pass)));
            if (!kind.selectsEntryName(name)) continue;
            index = pass;
        }
        where = "archive \"" + lod.FileName + "\" entry \"" + name + "\"" +
                (listMode ? " (list \"" + baseName + "\" line " + std::to_string(pass + 1) + ")" : "");
        reporter.ShowProgress(ProgressLine(baseName, pass, entries + (listMode ? 1 : 0), name));
        result.notWritten += exporter.Export(lod, index, name, outputBase, reporter);
    }
    return result;
}

}  // namespace

std::string DoneCaption(uint64_t notWritten) {
    if (notWritten == 0) return std::string(kCaptionDone);
    return std::string(kCaptionDone) + " (" + std::to_string(notWritten) + " not written)";
}

bool OpenExplained(TLOD& lod, const JobSettings& settings, JobReporter& reporter) {
    try {
        lod.ReadIndex();  // what Open does, with the reason kept
        return true;
    } catch (...) {
        if (!platform::FolderExists(settings.H3Path))
            reporter.ExplainFailure("the game folder \"" + settings.H3Path + "\" named by h3path does not exist");
        else
            reporter.ExplainFailure("archive \"" + lod.FileName + "\": " + CurrentExceptionMessage());
        return false;
    }
}

void ExplainUnmadeFolder(JobReporter& reporter, const std::string& folder, uint64_t outputs) {
    const int code = platform::LastOSError();
    reporter.ExplainFailure("folder \"" + folder + "\" cannot be created (" + platform::OSErrorText(code) + "): " +
                            std::to_string(outputs) + (outputs == 1 ? " output" : " outputs") + " not written");
}

JobOutcome ReportFailure(JobReporter& reporter) noexcept {
    try {
        reporter.SetCaption(std::string(kCaptionError));
    } catch (...) {
        // A reporter that cannot show the caption has nothing else to show it with.
    }
    return JobOutcome::Failed;
}

JobOutcome RunArchiveExport(const JobSettings& settings, JobReporter& reporter, uint16_t ListNumber,
                            const ArchiveJobKind& kind, ArchiveEntryExporter& exporter) noexcept {
    std::string caption;
    JobOutcome outcome = JobOutcome::Failed;
    std::string where;
    try {
        const RunResult result = Run(settings, reporter, ListNumber, kind, exporter, where);
        if (result.end == RunEnd::LodError) {
            caption = std::string(kind.lodErrorCaption);
        } else {
            caption = DoneCaption(result.notWritten);
            outcome = result.notWritten == 0 ? JobOutcome::Done : JobOutcome::DoneNotWritten;
        }
    } catch (...) {
        // Errors of ours and foreign ones (std::bad_alloc) alike end the run.
        caption = std::string(kCaptionError);
        try {
            reporter.ExplainFailure(where + ": " + CurrentExceptionMessage());
        } catch (...) {
        }
    }
    try {
        reporter.SetCaption(caption);
    } catch (...) {
        // A reporter that cannot show the caption has nothing else to show it with.
    }
    return outcome;
}

}  // namespace tovrel
