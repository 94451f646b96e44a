/*
 * Turns gallery cards into JSON text and back, and reads that text from a file under limits.
 * Reading runs from the file's bytes through a nesting check, the JSON parse and the format and
 * version checks to one card at a time, whose fields are fetched by small helpers that check type
 * and range. The first check that fails throws, and the file reader turns that into a reason
 * beside an empty list of cards. Writer and reader must change together, since they share the key
 * names, the format name and the version.
 */
#include "gallery/gallerystore.h"

#include <nlohmann/json.hpp>

#include "common/exceptions.h"
#include "common/wholefile.h"
#include "platform/files.h"

namespace tovrel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "tovrel-gallery";
constexpr int kVersion = 1;
// The file's shape nests four deep (file, cards, card, pictures, picture).
constexpr int kMaxNesting = 5;
constexpr int64_t kMaxNumber = int64_t{1} << 32;
// This is 1048576, which fits an int32_t, so CardOf can narrow the sizes it has checked without
// loss.
constexpr int32_t kMaxSide = 1 << 20;

// How deep arrays and objects nest in text, strings skipped; stops counting
// once past limit.
int Nesting(std::string_view text, int limit) {
    // For {"cards":[{"pictures":[{}]}]} the depth climbs 1, 2, 3, 4, 5, which is just the limit;
    // one more bracket inside gives 6 and ends the count. Brackets are not matched by kind, as the
    // parser settles that later.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string and brackets
            // after it stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

[[noreturn]] void Refuse(const std::string& why) { throw Exception(why); }

const Json& Field(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) Refuse(std::string("a card has no \"") + key + "\"");
    return *it;
}

std::string Text(const Json& object, const char* key) {
    const Json& value = Field(object, key);
    if (!value.is_string()) Refuse(std::string("a card's \"") + key + "\" is not text");
    return value.get<std::string>();
}

// A URL below the root; optional ones may be missing or empty.
std::string Url(const Json& object, const char* key, bool optional = false) {
    // GalleryDataJson leaves out an empty sheet or sheetJson, so a missing key reads back as the
    // empty string it stood for.
    if (optional && !object.contains(key)) return {};
    std::string url = Text(object, key);
    if (optional && url.empty()) return url;
    if (!IsGalleryUrl(url)) Refuse(std::string("a card's \"") + key + "\" is not a path below the output root");
    return url;
}

int64_t Number(const Json& object, const char* key, int64_t low, int64_t high) {
    const Json& value = Field(object, key);
    // Both bounds are allowed themselves. A number written as 3.0 is refused, since the parser
    // keeps it as floating point.
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        Refuse(std::string("a card's \"") + key + "\" is not a whole number from " + std::to_string(low) + " to " +
               std::to_string(high));
    return value.get<int64_t>();
}

GalleryCard CardOf(const Json& j) {
    if (!j.is_object()) Refuse("a card is not an object");
    GalleryCard card;
    const std::string kind = Text(j, "kind");
    if (kind != "sprite" && kind != "image") Refuse("a card's kind is neither sprite nor image");
    card.Kind = kind == "sprite" ? GalleryCardKind::Sprite : GalleryCardKind::Image;
    card.Section = Url(j, "section");
    card.SectionText = Text(j, "sectionText");
    card.Name = Text(j, "name");
    card.Link = Url(j, "link");
    card.Sheet = Url(j, "sheet", true);
    card.SheetJson = Url(j, "sheetJson", true);
    card.Width = static_cast<int32_t>(Number(j, "width", 0, kMaxSide));
    card.Height = static_cast<int32_t>(Number(j, "height", 0, kMaxSide));
    // A sprite must have frames and groups, an image must have depth; the other kind's keys are
    // ignored, not refused.
    if (card.Kind == GalleryCardKind::Sprite) {
        card.Frames = Number(j, "frames", 1, kMaxNumber);
        const Json& groups = Field(j, "groups");
        if (!groups.is_array()) Refuse("a card's groups are not a list");
        for (const Json& g : groups) {
            if (!g.is_number_integer() || g.get<int64_t>() < 0 || g.get<int64_t>() > kMaxNumber)
                Refuse("a card's group is not a group number");
            card.Groups.push_back(g.get<int64_t>());
        }
    } else {
        card.Depth = static_cast<int32_t>(Number(j, "depth", 8, 24));
        // The range check above lets 9 to 23 through, so a depth of 16 is refused only here.
        if (card.Depth != 8 && card.Depth != 24) Refuse("an image's depth is neither 8 nor 24");
    }
    const Json& pictures = Field(j, "pictures");
    if (!pictures.is_array()) Refuse("a card's pictures are not a list");
    for (const Json& p : pictures) {
        if (!p.is_object()) Refuse("a card's picture is not an object");
        card.Pictures.push_back({Url(p, "src"), Number(p, "group", -1, kMaxNumber),
                                 static_cast<int32_t>(Number(p, "width", 0, kMaxSide)),
                                 static_cast<int32_t>(Number(p, "height", 0, kMaxSide))});
    }
    return card;
}

}  // namespace

std::vector<GalleryCard> ParseGalleryData(std::string_view text) {
    // Comes before the parse, so that text nested too deep is never built into a tree.
    if (Nesting(text, kMaxNesting) > kMaxNesting) Refuse("nests deeper than the gallery's data do");
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, which
    // the next line turns into a reason of our own.
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) Refuse("is not JSON");
    // The order of the tests matters: operator[] on a const object needs the key to exist, so
    // contains must come first, here and for the version.
    if (!document.is_object() || !document.contains("format") || document["format"] != kFormatName)
        Refuse("is not Tovrel's gallery data");
    if (!document.contains("version") || document["version"] != kVersion)
        Refuse("is of another version of Tovrel");
    const auto cards = document.find("cards");
    if (cards == document.end() || !cards->is_array()) Refuse("holds no list of cards");
    std::vector<GalleryCard> result;
    result.reserve(cards->size());
    // One bad card throws out of the loop, so the whole text is refused and no partial list is
    // returned.
    for (const Json& card : *cards) result.push_back(CardOf(card));
    return result;
}

GalleryData ReadGalleryData(const std::string& path) {
    GalleryData data;
    if (!platform::FileExists(path)) return data;
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path, kMaxGalleryDataBytes, bytes)) {
        case WholeFileStatus::Ok: break;
        case WholeFileStatus::TooLarge:
            data.Problem = "holds more than " + std::to_string(kMaxGalleryDataBytes) + " bytes";
            return data;
        case WholeFileStatus::CannotOpen:
        case WholeFileStatus::CannotRead:
            data.Problem = "cannot be read (" + platform::OSErrorText(platform::LastOSError()) + ")";
            return data;
    }
    try {
        // The cards hold copies of their strings, so they outlive bytes. Cards is assigned only
        // once the whole text has passed, so it stays empty after a throw; an empty file ends up
        // here as "is not JSON".
        data.Cards = ParseGalleryData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const Exception& e) {
        data.Problem = e.Message();
    } catch (const std::exception&) {
        data.Problem = "is not Tovrel's gallery data";
    }
    return data;
}

std::string GalleryDataJson(const std::vector<GalleryCard>& cards) {
    Json list = Json::array();
    for (const GalleryCard& card : cards) {
        // Pairs that each begin with a string make the braces an object rather than an array, and
        // ordered_json keeps the keys in the order given.
        Json j = {{"kind", card.Kind == GalleryCardKind::Sprite ? "sprite" : "image"},
                  {"section", card.Section},
                  {"sectionText", card.SectionText},
                  {"name", card.Name},
                  {"link", card.Link}};
        if (!card.Sheet.empty()) j["sheet"] = card.Sheet;
        if (!card.SheetJson.empty()) j["sheetJson"] = card.SheetJson;
        j["width"] = card.Width;
        j["height"] = card.Height;
        if (card.Kind == GalleryCardKind::Sprite) {
            j["frames"] = card.Frames;
            j["groups"] = card.Groups;
        } else {
            j["depth"] = card.Depth;
        }
        Json pictures = Json::array();
        for (const GalleryPicture& p : card.Pictures)
            pictures.push_back({{"src", p.Src}, {"group", p.Group}, {"width", p.Width}, {"height", p.Height}});
        j["pictures"] = std::move(pictures);
        list.push_back(std::move(j));
    }
    const Json document = {{"format", kFormatName}, {"version", kVersion}, {"cards", std::move(list)}};
    // dump throws on a string that is not valid UTF-8, so the cards must hold their text as UTF-8.
    return document.dump() + "\n";
}

}  // namespace tovrel
