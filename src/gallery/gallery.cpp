/*
 * Turns what a run wrote into gallery cards and merges them with those of earlier runs. AddSprite
 * and AddImage convert full paths into URLs below the root and collect the cards in cards_; a card
 * whose section or link has no such URL is dropped. Write then reads the stored cards, matches
 * them with the new ones by GalleryCardKey and saves the data and the page. File names are
 * appended to root_ directly, so it must end in a separator.
 */
#include "gallery/gallery.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "gallery/gallerystore.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a path below the root, empty ones (runs of separators)
// left out; whether it ends in a separator (a folder).
struct Relative {
    std::vector<std::string> Components;
    bool Folder = false;
};

Relative Split(std::string_view rest) {
    Relative r;
    size_t start = 0;
    // Both separators are accepted, so "a\b//c/" gives a, b, c and Folder true.
    while (start < rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        // Nothing lies between two neighbouring separators, so no empty component is stored.
        if (end > start) r.Components.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    r.Folder = !rest.empty() && IsSeparator(rest.back());
    return r;
}

// A component's bytes in a URL: as the file system spells the name in
// UTF-8 (the browser turns the escapes back into that), its own bytes where
// it keeps names as bytes that are not UTF-8.
std::string UrlOf(const Relative& r) {
    std::string url;
    // The separators are written here as '/', after each component is escaped on its own: "a b"
    // and "c" as a folder give "a%20b/c/".
    for (size_t i = 0; i < r.Components.size(); ++i) {
        const std::optional<std::string> utf8 = platform::FileNameAsUtf8(r.Components[i]);
        url += UrlComponent(utf8 ? *utf8 : r.Components[i]);
        if (i + 1 < r.Components.size() || r.Folder) url += '/';
    }
    return url;
}

std::string TextOf(const Relative& r) {
    std::string text;
    for (const std::string& c : r.Components) {
        if (!text.empty()) text += '/';
        text += NameAsText(c);
    }
    return text;
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return FoldAscii(c); });
    return folded;
}

}  // namespace

std::string GalleryCardKey(const GalleryCard& card) {
    // A link made by UrlOf holds no raw line break, since UrlComponent escapes it, so link and
    // name cannot run into each other. A sprite HERO.def in Frames/Hero/ gets "s", "frames/hero/"
    // and "hero.def", joined by line breaks.
    std::string key(card.Kind == GalleryCardKind::Sprite ? "s\n" : "i\n");
    key += Folded(card.Link);
    key += '\n';
    key += Folded(card.Name);
    return key;
}

std::string GalleryRecorder::RelativeUrl(const std::string& path, platform::PathCache& paths) {
    // The prefix is compared byte by byte, so the path must spell the root exactly as root_ does.
    if (path.size() < root_.size() || path.compare(0, root_.size(), root_) != 0) return {};
    // Looked up at the first use and kept for later calls. The separator added at the end stops a
    // neighbour such as "out2" from matching the root "out".
    if (nativeRoot_.empty()) {
        nativeRoot_ = paths.NativePath(root_);
        if (!nativeRoot_.empty() && !IsSeparator(nativeRoot_.back())) nativeRoot_ += platform::kPathSeparator;
    }
    // As the file system spells it: an existing folder of another letter case
    // took the files.
    const std::string native = paths.NativePath(path);
    // When the native spelling does not begin with the native root, the path as given is used, cut
    // at root_, which was found to be its prefix above.
    const std::string_view rest = native.size() >= nativeRoot_.size() && native.starts_with(nativeRoot_)
                                      ? std::string_view(native).substr(nativeRoot_.size())
                                      : std::string_view(path).substr(root_.size());
    Relative r = Split(rest);
    // The root itself has no components and so gives an empty URL.
    if (r.Components.empty()) return {};
    // The separator at the end is also taken from the path as given, in case the native spelling
    // lacks it.
    r.Folder = r.Folder || IsSeparator(path.back());
    return UrlOf(r);
}

std::string GalleryRecorder::RelativeText(const std::string& folder) const {
    // Only the length is checked. Both callers also pass the same folder to RelativeUrl and drop
    // the card when that finds it outside the root.
    if (folder.size() < root_.size()) return {};
    return TextOf(Split(std::string_view(folder).substr(root_.size())));
}

void GalleryRecorder::AddSprite(const GallerySprite& sprite, const GalleryPreviews& previews,
                                platform::PathCache& paths) {
    GalleryCard card;
    card.Kind = GalleryCardKind::Sprite;
    card.Name = NameAsText(sprite.Name);
    card.Section = RelativeUrl(sprite.Section, paths);
    card.SectionText = RelativeText(sprite.Section);
    card.Link = RelativeUrl(sprite.Folder, paths);
    if (!sprite.Sheet.empty()) card.Sheet = RelativeUrl(sprite.Sheet, paths);
    if (!sprite.SheetJson.empty()) card.SheetJson = RelativeUrl(sprite.SheetJson, paths);
    for (const GalleryGroup& group : sprite.Groups) {
        // A group without written frames adds neither its number nor its size to the card.
        if (group.Frames == 0) continue;
        card.Groups.push_back(group.Number);
        card.Frames += group.Frames;
        // Each side is the largest on its own: groups of 40 by 90 and 60 by 50 give 60 by 90.
        card.Width = std::max(card.Width, group.Width);
        card.Height = std::max(card.Height, group.Height);
        const auto preview = previews.find(group.Number);
        const std::string& shown = preview != previews.end() ? preview->second : group.FirstFrame;
        card.Pictures.push_back({RelativeUrl(shown, paths), group.Number, group.Width, group.Height});
        // A picture outside the root is taken back, while its group's number and frames still
        // count.
        if (card.Pictures.back().Src.empty()) card.Pictures.pop_back();
    }
    if (card.Frames == 0 || card.Section.empty() || card.Link.empty()) return;
    cards_.push_back(std::move(card));
}

void GalleryRecorder::AddImage(std::string_view name, const std::string& section, const std::string& file,
                               int32_t width, int32_t height, int32_t depth, platform::PathCache& paths) {
    GalleryCard card;
    card.Kind = GalleryCardKind::Image;
    card.Name = NameAsText(name);
    card.Section = RelativeUrl(section, paths);
    card.SectionText = RelativeText(section);
    card.Link = RelativeUrl(file, paths);
    card.Width = width;
    card.Height = height;
    card.Depth = depth;
    // The image is its own picture; group -1 marks it as belonging to no group, which PictureTitle
    // relies on.
    card.Pictures.push_back({card.Link, -1, width, height});
    if (card.Section.empty() || card.Link.empty()) return;
    cards_.push_back(std::move(card));
}

void GalleryRecorder::Write(platform::PathCache& paths, JobReporter& reporter) {
    const std::string dataPath = root_ + std::string(kGalleryDataName);
    const std::string pagePath = root_ + std::string(kGalleryPageName);
    // Read before anything is saved, since the same file is overwritten below.
    GalleryData earlier = ReadGalleryData(dataPath);
    if (!earlier.Problem.empty())
        reporter.Warn("the gallery's data \"" + PathForMessage(dataPath) + "\" " + earlier.Problem +
                      ", so the gallery shows this run's files only; it is replaced");

    // Earlier cards in their order, each replaced by this run's card of the
    // same files; this run's new cards after them, the last of a key winning.
    std::vector<GalleryCard> cards = std::move(earlier.Cards);
    std::unordered_map<std::string, size_t> at;
    // When two earlier cards share a key, emplace keeps the position of the first.
    for (size_t i = 0; i < cards.size(); ++i) at.emplace(GalleryCardKey(cards[i]), i);
    for (const GalleryCard& card : cards_) {
        // The position offered is the one push_back fills next. With earlier cards A, B, C, a run
        // giving B, D, D replaces 1, appends D at 3, then replaces 3.
        const auto [it, added] = at.emplace(GalleryCardKey(card), cards.size());
        if (added)
            cards.push_back(card);
        else
            cards[it->second] = card;
    }

    ForceFolder(root_, paths);  // a run that wrote nothing may have made no root
    const std::string data = GalleryDataJson(cards);
    // The data is saved before the page, so if saving the page fails, the merged cards are already
    // kept for the next run.
    SaveBytesToFile(dataPath, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), paths);
    const std::string page = GalleryPage(cards);
    SaveBytesToFile(pagePath, std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()), paths);
    reporter.Note("wrote the gallery \"" + PathForMessage(pagePath) + "\" (" + std::to_string(cards.size()) +
                  (cards.size() == 1 ? " card" : " cards") + "): open it in a web browser");
}

}  // namespace tovrel
