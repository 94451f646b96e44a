// What a run says of an output folder that could not be made.
#pragma once

#include <cstdint>
#include <string>

#include "common/reporter.h"

namespace tovrel {

// What happens to a sprite's files when its folder cannot be made.
enum class UnmadeFolder {
    SkipAndCount,  // the files are skipped and counted; the run goes on
    FailOnSave,    // the save is tried all the same and raises its error
};

// Explains to reporter that folder could not be made (the last OS error says
// why) and so `outputs` outputs were not written. The folder named is the
// first one on the way that could not be made, so that every output below it
// is one cause.
void ExplainUnmadeFolder(JobReporter& reporter, const std::string& folder, uint64_t outputs);

}  // namespace tovrel
