// tovrel-cli's exit statuses, for the jobs and the subcommands alike: the
// library's, which its programs share.
#pragma once

#include "tovrel/job.h"

namespace tovrel::cli {

inline constexpr int kExitOk = tovrel::kExitOk;
inline constexpr int kExitFailed = tovrel::kExitFailed;  // an error caption, an error box, outputs not written, a failed subcommand
inline constexpr int kExitUsage = tovrel::kExitUsage;    // a usage error
inline constexpr int kExitConfig = tovrel::kExitConfig;  // the configuration error

}  // namespace tovrel::cli
