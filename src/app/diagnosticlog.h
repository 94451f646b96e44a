// Diagnostics gathered while a handler runs, the same cause once: reports of
// equal level and text are merged and their counts added up, in the order
// each cause first came. Front ends show them as lines after the handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/jobport.h"

namespace tovrel {

class DiagnosticLog {
public:
    void Add(const Diagnostic& diagnostic);
    // The causes gathered since the last Take, merged, and forgets them.
    std::vector<Diagnostic> Take();

    // Every warning since the log was made, merged causes counted once.
    uint64_t WarningCount() const { return warnings_; }
    // The last warning or error reported, for displays that show one.
    const std::optional<Diagnostic>& LastProblem() const { return lastProblem_; }

private:
    std::vector<Diagnostic> pending_;
    uint64_t warnings_ = 0;
    std::optional<Diagnostic> lastProblem_;
};

// "TEXT", with " (N units)" when it stands for more than one thing or its
// unit is named.
std::string DiagnosticLine(const Diagnostic& diagnostic);

}  // namespace tovrel
