#include "output/sharedfiles.h"

#include "platform/asciicase.h"

namespace tovrel {
namespace {

constexpr char kSeparator = '\\';

// The file a path names, as the file system finds it: letters in any case,
// either separator, and separators in a row as one (the folder of a sprite
// without a folder of its own ends in two).
std::string Folded(std::string_view path) {
    std::string folded;
    folded.reserve(path.size());
    for (char c : path) {
        const bool separator = c == '\\' || c == '/';
        if (separator && !folded.empty() && folded.back() == kSeparator) continue;
        folded.push_back(separator ? kSeparator : FoldAscii(c));
    }
    return folded;
}

}  // namespace

std::string_view SharedFileText(SharedFile kind) {
    switch (kind) {
        case SharedFile::Sheet: return "a sheet";
        case SharedFile::LooseFrame: return "a frame";
        case SharedFile::Preview: return "a preview";
    }
    return "a file";
}

std::optional<SharedFile> SharedFiles::Claim(std::initializer_list<std::string_view> paths, SharedFile kind,
                                             std::string_view owner) {
    const std::string foldedOwner = Folded(owner);
    for (std::string_view path : paths) {
        const auto found = files_.find(Folded(path));
        if (found != files_.end() && (found->second.Kind != kind || found->second.Owner != foldedOwner))
            return found->second.Kind;
    }
    for (std::string_view path : paths) files_[Folded(path)] = Entry{kind, foldedOwner};
    return std::nullopt;
}

}  // namespace tovrel
