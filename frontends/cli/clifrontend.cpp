/*
 * Writes diagnostics, error boxes and job progress to the one stream errors_, where a progress
 * line stays only until lasting text is due. Reported diagnostics wait in log_ until
 * PrintDiagnostics takes them. ShowErrorBox calls that first, and PrintDiagnostics calls
 * EndProgress, so a lasting line never starts behind leftover progress text.
 */
#include "clifrontend.h"

namespace tovrel::cli {
namespace {

// A longer line could wrap, and kEraseLine clears a single terminal row.
constexpr size_t kProgressWidth = 79;
constexpr const char* kEraseLine = "\r\x1b[K";

// The progress line, at most width characters of its visible form.
std::string ProgressText(const std::string& text, size_t width) {
    std::string out = Visible(text);
    // Cut after Visible, not before, because one control byte grows to four characters.
    if (out.size() > width) out.resize(width);
    return out;
}

}  // namespace

CliFrontEnd::CliFrontEnd(std::ostream& errors, bool showProgress, bool quiet)
    : errors_(errors), showProgress_(showProgress && !quiet), quiet_(quiet) {}

void CliFrontEnd::ShowErrorBox(const std::string& text) {
    PrintDiagnostics();  // what led to it comes first
    errorBoxShown_ = true;
    errors_ << Visible(text) << '\n' << std::flush;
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
        // The entry has already left the log, so a later call doesn't print it either.
        if (quiet_ && d.Level != DiagnosticLevel::Error) continue;
        errors_ << "tovrel-cli: " << label << Visible(DiagnosticLine(d)) << '\n';
    }
    errors_ << std::flush;
}

void CliFrontEnd::ShowProgress(const std::string& line) {
    if (!showProgress_) return;
    errors_ << kEraseLine << ProgressText(line, kProgressWidth) << std::flush;
    progressShown_ = true;
}

void CliFrontEnd::EndProgress() {
    if (!progressShown_) return;
    errors_ << kEraseLine << std::flush;
    progressShown_ = false;
}

std::string Visible(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    bool inBreak = false;
    for (char c : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as below 32
        // and be escaped.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            if (!inBreak) out.push_back(' ');
            inBreak = true;
            continue;
        }
        inBreak = false;
        if (u < 32 || u == 127) {
            out += "\\x";
            // High half first: byte 27 gives 1 and 11, so \x1B.
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace tovrel::cli
