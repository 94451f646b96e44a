/*
 * Hands out a text file line by line from a block buffer. Peek refills the block once pos_ reaches
 * end_, Take steps past the byte Peek gives, and Eof and ReadLine build on these two.
 */
#include "common/textfile.h"

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/utf8bom.h"

namespace tovrel {

TextFile::TextFile(const std::string& path) : block_(kBlockSize) {
    file_ = platform::CreateFile(path, platform::kGenericRead, platform::kFileShareRead, platform::Disposition::OpenExisting);
    if (!file_.Valid()) {
        // Saved first, as building the message could change the last OS error.
        const int code = platform::LastOSError();
        throw EFOpenError(PathForMessage(path), platform::OSErrorText(code));
    }
}

int TextFile::Peek() {
    if (pos_ == end_) {
        if (endOfFile_ || !file_.Valid()) return -1;
        const int64_t got = file_.Read(block_.data(), static_cast<int64_t>(block_.size()));
        if (got < 0) RaiseStreamReadError();
        pos_ = 0;
        end_ = static_cast<size_t>(got);
        if (got == 0) {
            endOfFile_ = true;
            return -1;
        }
        if (!started_) {
            started_ = true;
            skippedBom_ = StartsWithUtf8Bom(std::span(block_.data(), end_));
            if (skippedBom_) pos_ = kUtf8BomSize;
            // A block holding just the mark needs another read; started_ is set by now, so this
            // recurses once at most.
            if (pos_ == end_) return Peek();
        }
    }
    return block_[pos_];
}

int TextFile::Take() {
    const int c = Peek();
    if (c >= 0) ++pos_;
    return c;
}

bool TextFile::Eof() {
    const int c = Peek();
    // Ctrl+Z is not taken, so later calls still see the end.
    return c < 0 || c == kCtrlZ;
}

std::string TextFile::ReadLine() {
    std::string line;
    if (Eof()) return line;
    bool textEnded = false;  // Ctrl+Z seen: the rest of the line is skipped
    // Runs on to LF even when nothing more is kept: of 300 characters, 255 are returned and 45
    // skipped.
    for (int c = Take(); c >= 0 && c != '\n'; c = Take()) {
        if (c == '\r') continue;  // before LF part of the line end, elsewhere dropped
        if (c == kCtrlZ) textEnded = true;
        if (!textEnded && line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
    }
    return line;
}

void TextFile::Close() { file_.Close(); }

}  // namespace tovrel
