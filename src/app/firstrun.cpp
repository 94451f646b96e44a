/*
 * Asks for the game folder and has a configuration written for it, before start-up reads one. Each
 * turn of the loop takes one folder from the front end, hands it to InitConfiguration, passes on
 * what that did as notes and then sorts the outcome: finished, ask again, or give up. The outcome
 * and any problem go back in a FirstRunResult, and NotWrittenExplanation turns such a problem into
 * advice for the user.
 */
#include "app/firstrun.h"

#include <optional>

#include "app/configuration.h"
#include "app/initconfig.h"
#include "app/uformtovrel.h"
#include "common/kvsysutils.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// Whatever start-up would take for Tovrel.ini, or what --init refuses to
// write over (a folder of that name).
bool ConfigurationThere() {
    return platform::FileExists(kConfigFileName) || platform::FolderExists(kConfigFileName);
}

// Refusals of the folder chosen: another folder may do.
bool AnotherFolderMayDo(InitOutcome outcome) {
    return outcome == InitOutcome::NoGameFolder || outcome == InitOutcome::NoDataFolder ||
           outcome == InitOutcome::NoArchives;
}

}  // namespace

FirstRunResult OfferFirstRun(FrontEnd& frontEnd, const std::string& programFileName) {
    FirstRunResult result;
    // The result still has its default outcome, NotNeeded, both here and when the file turns up
    // during the loop.
    if (ConfigurationThere()) return result;
    for (;;) {
        const std::optional<std::string> folder = frontEnd.AskForFolder(kGameFolderDialogTitle);
        if (!folder) {
            result.Outcome = FirstRunOutcome::Cancelled;
            return result;
        }
        const InitResult init = InitConfiguration(*folder, programFileName);
        for (const std::string& line : init.Done) frontEnd.Note(line);
        for (const std::string& line : init.Notes) frontEnd.Note(line);
        if (init.Outcome == InitOutcome::Written) {
            result.Outcome = FirstRunOutcome::Written;
            return result;
        }
        // One that appeared meanwhile is read as any other.
        if (init.Outcome == InitOutcome::ConfigExists) return result;
        // Written and ConfigExists have returned by now, so Problem holds a reason to show. The
        // three refusals of a folder then lead back to the dialog, while WriteFailed ends the
        // loop.
        frontEnd.ShowErrorBox(ErrorBoxText(init.Problem));
        if (!AnotherFolderMayDo(init.Outcome)) {
            result.Outcome = FirstRunOutcome::NotWritten;
            result.Problem = init.Problem;
            return result;
        }
    }
}

std::string NotWrittenExplanation(const std::string& problem) {
    return std::string(kConfigFileName) + " is missing from the current folder \"" + PathForMessage(".") +
           "\" and could not be written there (" + problem +
           "): start Tovrel from a folder you may write to, where it keeps Tovrel.ini and the object lists";
}

}  // namespace tovrel
