// The gallery page: the cards of the sprites and images written below an
// output root, as one static HTML file that loads nothing but the pictures
// it links to (relative URLs, inline style and script), so that it works
// from file:// and offline. Names are bytes of no stated encoding; they
// become text the way the file system shows them, and every URL is built
// from path components by percent-encoding every byte outside the
// unreserved characters, so no name can add markup, script or a step out
// of the root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel {

// A name (bytes) as UTF-8 text: as the file system shows it (Windows: the
// ANSI code page), else its Windows-1252 letters.
std::string NameAsText(std::string_view name);

// UTF-8 text escaped for HTML text and quoted attribute values: & < > " '
// as character references, control characters as U+FFFD.
std::string HtmlText(std::string_view text);

// One path component percent-encoded: every byte but A-Z a-z 0-9 - . _ ~
// as %XX (upper-case hex).
std::string UrlComponent(std::string_view bytes);

// Whether url is a relative URL of the form our pages make: components of
// unreserved characters and %XX escapes, separated by "/" (a folder's ends
// in "/"), none empty, none "." or ".." however escaped, none escaping a
// separator or NUL, at most 16384 characters.
bool IsGalleryUrl(std::string_view url);

// One picture of a card: a sprite group's preview or first frame, or an image.
struct GalleryPicture {
    std::string Src;    // relative URL
    int64_t Group = -1; // the sprite's group; -1 for an image
    int32_t Width = 0;  // its size in pixels, for the page's layout
    int32_t Height = 0;
};

enum class GalleryCardKind { Sprite, Image };

// One card, as the page and the gallery's data file keep it: text in UTF-8,
// paths as relative URLs.
struct GalleryCard {
    GalleryCardKind Kind = GalleryCardKind::Sprite;
    std::string Section;      // URL of the folder the card's files lie in ("sprites/", "mapobjects/type/")
    std::string SectionText;  // that folder as text, for its heading
    std::string Name;         // the sprite's or image's name as text
    std::string Link;         // the sprite's folder, or the image file
    std::string Sheet;        // the sprite's sheet picture and JSON; empty when it has none
    std::string SheetJson;
    std::vector<GalleryPicture> Pictures;
    std::vector<int64_t> Groups;  // sprite: its groups' numbers
    int64_t Frames = 0;           // sprite: its frames
    int32_t Width = 0;            // sprite: its largest full size; image: its size
    int32_t Height = 0;
    int32_t Depth = 0;            // image: 8 or 24
};

// The whole page: the cards in sections by their folder (sections in the
// natural order of their folder's text, cards in the natural order of their
// names: pic2 before pic10), one picture per card with a button per group
// to switch a sprite's between its groups, a filter box and the script that
// filters cards by name and switches the pictures.
std::string GalleryPage(const std::vector<GalleryCard>& cards);

}  // namespace tovrel
