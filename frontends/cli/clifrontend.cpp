#include "clifrontend.h"

namespace tovrel::cli {
namespace {

constexpr size_t kProgressWidth = 79;
constexpr const char* kEraseLine = "\r\x1b[K";

// Names from data may hold control characters; the terminal must not act on them.
std::string Printable(const std::string& text, size_t width) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 32 || u == 127 ? '?' : c);
        if (out.size() == width) break;
    }
    return out;
}

}  // namespace

CliFrontEnd::CliFrontEnd(std::ostream& errors, bool showProgress, bool quiet)
    : errors_(errors), showProgress_(showProgress && !quiet), quiet_(quiet) {}

void CliFrontEnd::ShowErrorBox(const std::string& text) {
    PrintDiagnostics();  // what led to it comes first
    errorBoxShown_ = true;
    errors_ << OneLine(text) << '\n' << std::flush;
}

void CliFrontEnd::PrintDiagnostics() {
    EndProgress();
    for (const Diagnostic& d : log_.Take()) {
        const char* label = "";
        switch (d.Level) {
            case DiagnosticLevel::Error: break;
            case DiagnosticLevel::Warning: label = "warning: "; break;
            case DiagnosticLevel::Note: label = "note: "; break;
        }
        if (quiet_ && d.Level != DiagnosticLevel::Error) continue;
        errors_ << "tovrel-cli: " << label << Printable(OneLine(DiagnosticLine(d)), std::string::npos) << '\n';
    }
    errors_ << std::flush;
}

void CliFrontEnd::ShowProgress(const std::string& line) {
    if (!showProgress_) return;
    errors_ << kEraseLine << Printable(line, kProgressWidth) << std::flush;
    progressShown_ = true;
}

void CliFrontEnd::EndProgress() {
    if (!progressShown_) return;
    errors_ << kEraseLine << std::flush;
    progressShown_ = false;
}

std::string OneLine(const std::string& text) {
    std::string out;
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak) out.push_back(' ');
            inBreak = true;
        } else {
            out.push_back(c);
            inBreak = false;
        }
    }
    return out;
}

}  // namespace tovrel::cli
