// gallery.json: the cards of an output root's gallery, kept for the next run
// into that root. It is read back with bounds: at most kMaxGalleryDataBytes,
// nesting as the file's own shape allows, and every URL checked to stay
// below the root, so that a file of any content can at worst cost its cards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gallery/galleryhtml.h"

namespace tovrel {

inline constexpr int64_t kMaxGalleryDataBytes = int64_t{64} << 20;

struct GalleryData {
    std::vector<GalleryCard> Cards;
    // Why the file's cards were not taken ("is damaged ..."); empty when
    // they were, or when there is no such file.
    std::string Problem;
};

GalleryData ReadGalleryData(const std::string& path);

// The cards as gallery.json holds them.
std::string GalleryDataJson(const std::vector<GalleryCard>& cards);

// The cards of gallery.json's text; raises Exception with the
// reason when the text is not such a file.
std::vector<GalleryCard> ParseGalleryData(std::string_view text);

}  // namespace tovrel
