#include "common/spritealpha.h"

#include <charconv>

namespace tovrel {
namespace {

constexpr size_t kMaxQuoted = 32;  // a faulty value is quoted up to this many bytes

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// One value: "-" (nothing: the palette's colour) or 0 to 255; false for anything else.
bool ParseValue(std::string_view value, std::optional<uint8_t>& result) {
    if (value == "-") {
        result.reset();
        return true;
    }
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return false;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number > 255) return false;
    result = static_cast<uint8_t>(number);
    return true;
}

std::string Quoted(std::string_view value) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "..." + std::string at -O3.
    std::string quoted(1, '"');
    quoted.append(value.substr(0, kMaxQuoted));
    if (value.size() > kMaxQuoted) quoted.append("...");
    quoted.push_back('"');
    return quoted;
}

}  // namespace

TSpriteAlpha DefaultSpriteAlpha() {
    return TSpriteAlpha{uint8_t{0}, uint8_t{64}, uint8_t{0}, uint8_t{0},
                        uint8_t{128}, uint8_t{0}, uint8_t{64}, uint8_t{128}};
}

TSpriteAlphaParse ParseSpriteAlpha(std::string_view text) {
    if (TrimBlanks(text).empty()) return {DefaultSpriteAlpha(), {}};

    TSpriteAlpha table;
    size_t count = 0;
    std::string error;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view value =
            TrimBlanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        ++count;
        if (count <= kSpriteSpecialColours && error.empty() && !ParseValue(value, table[count - 1]))
            error.append("value ").append(std::to_string(count)).append(" is ").append(Quoted(value))
                .append(", expected 0 to 255 or -");
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // A wrong count says more than the value that happens to stand at its place.
    if (count != kSpriteSpecialColours)
        return {std::nullopt, std::to_string(count).append(count == 1 ? " value" : " values").append(", expected ")
                                  .append(std::to_string(kSpriteSpecialColours))};
    if (!error.empty()) return {std::nullopt, error};
    return {table, {}};
}

TPngPalette SpritePngPalette(const PaletteObject* palette, const TSpriteAlpha& alpha) {
    TPngPalette result = OpaquePngPalette(palette);
    for (size_t i = 0; i < alpha.size(); ++i) {
        if (!alpha[i]) continue;  // the palette's own colour stays, opaque
        result.Colours[i] = TPngColour{0, 0, 0};
        result.Alpha[i] = *alpha[i];
    }
    return result;
}

}  // namespace tovrel
