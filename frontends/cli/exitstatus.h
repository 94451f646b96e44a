// tovrel-cli's exit statuses, for the jobs and the subcommands alike.
#pragma once

namespace tovrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // an error caption, an error box, outputs not written, a failed subcommand
inline constexpr int kExitUsage = 2;       // a usage error
inline constexpr int kExitConfig = 3;      // the configuration error

}  // namespace tovrel::cli
