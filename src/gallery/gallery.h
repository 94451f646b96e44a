// The gallery of an output root: what the jobs write is recorded as they
// write it (names, sizes, groups; no folder is read), and at the end of a
// run index.html in the root shows it as cards, one per sprite and per
// image, beside gallery.json, which keeps the cards for the next run into
// the same root: a later run replaces the cards of what it writes again
// and keeps the others, so the page covers every run into the root.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/galleryhtml.h"
#include "common/reporter.h"

namespace tovrel {
namespace platform {
class PathCache;
}

// The page and its data, in the output root.
inline constexpr std::string_view kGalleryPageName = "index.html";
inline constexpr std::string_view kGalleryDataName = "gallery.json";

// One group of a sprite as written: its number, how many of its frames were
// written, the file of the first, and its largest full size.
struct GalleryGroup {
    int64_t Number = 0;
    int64_t Frames = 0;
    std::string FirstFrame;  // full path
    int32_t Width = 0;
    int32_t Height = 0;
};

// A sprite as written. Paths are full paths below the root.
struct GallerySprite {
    std::string Name;     // as the archive or list names it (bytes)
    std::string Section;  // the folder that holds its folder (or its frames, without one)
    std::string Folder;   // the folder of its frames
    std::string Sheet;    // its sheet picture and JSON; empty when none was written
    std::string SheetJson;
    std::vector<GalleryGroup> Groups;  // in the sprite's order
};

// Animated previews by group number (full paths); a group without one shows
// its first frame.
using GalleryPreviews = std::map<int64_t, std::string>;

class GalleryRecorder {
public:
    explicit GalleryRecorder(std::string root) : root_(std::move(root)) {}

    // Records a sprite whose frames were written (one with none is left out).
    void AddSprite(const GallerySprite& sprite, const GalleryPreviews& previews, platform::PathCache& paths);
    // Records an image of the bitmap archive written as file (in folder section).
    void AddImage(std::string_view name, const std::string& section, const std::string& file, int32_t width,
                  int32_t height, int32_t depth, platform::PathCache& paths);

    // Writes gallery.json and index.html into the root (made when missing):
    // the cards that gallery.json held, those of this run replacing any of the
    // same files, and this run's new ones after them. A gallery.json that is
    // not the gallery's (too large, damaged, another program's) is warned of
    // and replaced. Raises when a file cannot be written; a file not written
    // whole is removed.
    void Write(platform::PathCache& paths, JobReporter& reporter);

    const std::vector<GalleryCard>& Cards() const { return cards_; }

private:
    // The path's URL relative to the root, as the file system spells it; empty
    // when the path does not lie below the root.
    std::string RelativeUrl(const std::string& path, platform::PathCache& paths);
    // The folder's path below the root as text, for a heading.
    std::string RelativeText(const std::string& folder) const;

    std::string root_;
    std::string nativeRoot_;
    std::vector<GalleryCard> cards_;
};

// The key under which a card replaces an earlier one: its kind, its link and
// its name, in any ASCII letter case.
std::string GalleryCardKey(const GalleryCard& card);

}  // namespace tovrel
