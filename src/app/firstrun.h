// The first start of a window: there is no Tovrel.ini where start-up looks
// for one (the current folder). The front end asks for the game folder with
// the system's folder dialog, and Tovrel.ini is written for it by the code of
// tovrel-cli --init, with its checks and messages, into the current folder
// (the lists folder below the program's folder, as --init does); start-up
// then reads it as usual. Cancel leaves start-up as it is without the file.
#pragma once

#include <string>

#include "app/frontend.h"

namespace tovrel {

// The folder dialog's title.
inline constexpr const char* kGameFolderDialogTitle = "Tovrel - choose the game folder, the one with the data folder";

enum class FirstRunOutcome {
    NotNeeded,   // a Tovrel.ini (or a folder of that name) is where start-up looks
    Written,     // Tovrel.ini written for the folder chosen
    Cancelled,   // the dialog was cancelled, or the front end has nobody to ask
    NotWritten,  // Tovrel.ini cannot be written where start-up looks, whatever the folder
};

struct FirstRunResult {
    FirstRunOutcome Outcome = FirstRunOutcome::NotNeeded;
    std::string Problem;  // NotWritten: why, as --init says it
};

// Asks for the game folder while there is no Tovrel.ini in the current
// folder. A folder that --init refuses (no data folder, no archive in it, a
// path Tovrel.ini cannot hold) is shown in the error box with --init's
// message and the dialog asks again, until a folder is taken or the user
// cancels. A file or folder that cannot be written is shown in the error box
// too, but asking again would not help: the result is NotWritten. What --init
// did and noted is reported as notes. programFileName: as for start-up.
FirstRunResult OfferFirstRun(FrontEnd& frontEnd, const std::string& programFileName);

// The configuration error's explanation after NotWritten: why the file is
// missing and what to do.
std::string NotWrittenExplanation(const std::string& problem);

}  // namespace tovrel
