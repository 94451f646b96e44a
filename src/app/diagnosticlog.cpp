/*
 * Merges reports of equal level and text into one pending entry, and keeps the latest problem and
 * a running warning total beside the entries. Take empties the pending entries alone, so a warning
 * reported again afterwards starts a new entry and is counted again. WindowExplanation relies on
 * this: it drains the log at each handler's start, while the tooltip still has the last problem.
 */
#include "app/diagnosticlog.h"

namespace tovrel {
namespace {

std::string Plural(const std::string& unit, uint64_t count) {
    if (count == 1) return unit;
    if (unit.ends_with("y")) return unit.substr(0, unit.size() - 1) + "ies";
    return unit + "s";
}

}  // namespace

void DiagnosticLog::Add(const Diagnostic& diagnostic) {
    if (diagnostic.Level != DiagnosticLevel::Note) lastProblem_ = diagnostic;
    for (Diagnostic& known : pending_) {
        if (known.Level == diagnostic.Level && known.Text == diagnostic.Text) {
            known.Count += diagnostic.Count;
            if (known.Unit.empty()) known.Unit = diagnostic.Unit;
            // Replaces the copy made above, so that the tooltip has the summed count: reports of 2
            // and 3 without a unit end in "(5 times)".
            if (diagnostic.Level != DiagnosticLevel::Note) lastProblem_ = known;
            return;
        }
    }
    pending_.push_back(diagnostic);
    if (diagnostic.Level == DiagnosticLevel::Warning) ++warnings_;
}

std::vector<Diagnostic> DiagnosticLog::Take() {
    std::vector<Diagnostic> taken;
    taken.swap(pending_);
    return taken;
}

std::string DiagnosticLine(const Diagnostic& diagnostic) {
    if (diagnostic.Count == 1 && diagnostic.Unit.empty()) return diagnostic.Text;
    const std::string unit = diagnostic.Unit.empty() ? std::string("time") : diagnostic.Unit;
    return diagnostic.Text + " (" + std::to_string(diagnostic.Count) + " " + Plural(unit, diagnostic.Count) + ")";
}

std::string WindowExplanation::TakeDetails() {
    std::string details;
    // Take has already emptied the log, so the notes skipped here are gone too.
    for (const Diagnostic& d : log_.Take()) {
        if (d.Level == DiagnosticLevel::Note) continue;
        if (!details.empty()) details += '\n';
        if (d.Level == DiagnosticLevel::Warning) details += "warning: ";
        details += DiagnosticLine(d);
    }
    return details;
}

}  // namespace tovrel
