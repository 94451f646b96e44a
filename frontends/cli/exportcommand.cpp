// tovrel-cli export ARCHIVE NAME...: the sprite archive's or the bitmap
// archive's job for the entries named, of any archive, without Tovrel.ini
// or a list: the job's own run (src/jobs), so its files and messages are the
// job's. Its options are those of the jobs (the table), parsed by them.
#include <iostream>
#include <optional>

#include "app/outputroot.h"
#include "clifrontend.h"
#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "exitstatus.h"
#include "jobs/exportjobs.h"
#include "platform/asciicase.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "subcommands.h"

namespace tovrel::cli {
namespace {

enum class EntryKind { Sprite, Image };

// The job that exports an entry of this name: a sprite's name ends in def,
// an image's in pcx, in any letter case.
std::optional<EntryKind> KindOfName(const std::string& name) {
    if (EndsWithIgnoringCase(name, "def")) return EntryKind::Sprite;
    if (EndsWithIgnoringCase(name, "pcx")) return EntryKind::Image;
    return std::nullopt;
}

std::string KindWord(EntryKind kind) { return kind == EntryKind::Sprite ? "a sprite" : "an image"; }

// The one job all the names are for; raises UsageMistake when they name
// something else, or both sprites and images.
EntryKind KindOfNames(const std::vector<std::string>& names) {
    std::optional<EntryKind> kind;
    std::string first;
    for (const std::string& name : names) {
        const std::optional<EntryKind> of = KindOfName(name);
        if (!of)
            throw UsageMistake("'" + name +
                               "' names no sprite (a name ending in def) nor image (ending in pcx): "
                               "tovrel-cli extract writes any entry as it is stored");
        if (kind && *kind != *of)
            throw UsageMistake("'" + first + "' names " + KindWord(*kind) + " and '" + name + "' " + KindWord(*of) +
                               ": export the sprites and the images with a command each");
        if (!kind) first = name;
        kind = of;
    }
    return *kind;
}

// The options given, taken by the jobs' own options of the same names.
JobArguments JobWords(const ParsedWords& args) {
    JobArguments job;
    for (const JobOption& option : JobOptions()) {
        if (!args.command->Option(option.name)) continue;
        if (!option.TakesValue()) {
            if (args.Has(option.name)) job.*option.flag = true;
            continue;
        }
        for (const std::string& value : args.All(option.name))
            if (std::string problem = option.take(job, value); !problem.empty()) throw UsageMistake(problem);
    }
    return job;
}

// The output root, absolute and with a final separator: --root's folder, or
// the current folder. Empty when it cannot be had.
std::string OutputRoot(const JobArguments& job) {
    std::string root = platform::FullPath(job.root.value_or("."));
    if (!root.empty() && root.back() != '/' && root.back() != '\\') root += platform::kPathSeparator;
    return root;
}

int ExitStatus(JobOutcome outcome) { return outcome == JobOutcome::Done ? kExitOk : kExitFailed; }

}  // namespace

int ExportCommand(const ParsedWords& args) {
    const std::string& archive = args.operands[0];
    const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
    const EntryKind kind = KindOfNames(names);
    const JobArguments job = JobWords(args);
    const std::string root = OutputRoot(job);
    if (root.empty()) {
        const std::string why = platform::OSErrorText(platform::LastOSError());
        if (job.root)
            throw UsageMistake("the output root '" + *job.root + "' cannot be made a full path (" + why +
                               "): the current folder is gone or its path is too long; give --root a full path");
        std::cerr << "tovrel-cli: the current folder, the output root, cannot be had (" << Visible(why)
                  << "): give --root a full path\n";
        return kExitFailed;
    }
    if (const std::string problem = OutputRootProblem(root); !problem.empty()) {
        std::cerr << "tovrel-cli: " << Visible(problem) << '\n';
        return kExitFailed;
    }

    JobSettings settings;
    settings.ExeFolder = CutTo255(root);
    if (job.format) settings.Format = *job.format;
    settings.Sheets = job.sheets;
    settings.Manifest = job.manifest;
    settings.Previews = job.previews;
    settings.Gallery = job.gallery;

    CliFrontEnd frontEnd(std::cerr, platform::StandardErrorIsTerminal(), job.quiet);
    if (job.root && !platform::FolderExists(root))
        frontEnd.Note("the output root \"" + root +
                      "\" (--root) does not exist yet: it is made when the first file is written");
    const JobOutcome outcome = kind == EntryKind::Sprite ? ExportSpriteEntries(settings, frontEnd, archive, names)
                                                         : ExportBitmapEntries(settings, frontEnd, archive, names);
    frontEnd.PrintDiagnostics();
    return ExitStatus(outcome);
}

}  // namespace tovrel::cli
