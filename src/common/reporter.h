// How a part of the program tells what it did beside its result: a caption
// at the end, progress while it runs, and explanations, warnings and notes
// in the user's terms. The jobs, the outputs and the gallery report through it.
#pragma once

#include <cstdint>
#include <string>

namespace tovrel {

// How much a diagnostic weighs. Notes say what was done (where the files
// went); warnings name something odd that the run got past (a cut archive, a
// list line that names nothing); errors explain a failure the caption or the
// error box stands for.
enum class DiagnosticLevel { Note, Warning, Error };

// One line of explanation beside the captions, in the user's terms: which
// file and line, key, archive and entry, or folder, and what to do. Reports
// of the same level and text are one cause: a reporter that tells them
// shows it once, with the counts added up.
struct Diagnostic {
    DiagnosticLevel Level = DiagnosticLevel::Error;
    std::string Text;
    uint64_t Count = 1;  // how many things this stands for
    std::string Unit;    // what Count counts ("output", "line"); empty: occurrences
};

class JobReporter {
public:
    virtual ~JobReporter() = default;
    // The caption a job shows at its end.
    virtual void SetCaption(const std::string& caption) = 0;
    // A job's progress, for reporters that show it; most ignore it.
    virtual void ShowProgress(const std::string& /*line*/) {}
    // An explanation or a warning, for reporters that tell them.
    virtual void Report(const Diagnostic& /*diagnostic*/) {}

    // What went wrong, one line for each failure the caption stands for.
    void ExplainFailure(const std::string& line) { Report({DiagnosticLevel::Error, line, 1, {}}); }
    // Something odd the run got past; count things of unit (singular) stand for it.
    void Warn(const std::string& line, uint64_t count = 1, const std::string& unit = {}) {
        Report({DiagnosticLevel::Warning, line, count, unit});
    }
    // What was done.
    void Note(const std::string& line) { Report({DiagnosticLevel::Note, line, 1, {}}); }
};

}  // namespace tovrel
