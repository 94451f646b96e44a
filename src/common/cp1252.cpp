/*
 * Turns bytes into UTF-8 and back through one 32-entry table: encoding indexes it with the byte
 * and decoding searches it for the character, so a changed entry alters both directions together.
 * The terminal form escapes control bytes itself and sends the rest through the same encoder one
 * byte at a time. Nothing here keeps state between calls.
 */
#include "common/cp1252.h"

#include <array>
#include <cstdint>

namespace tovrel {
namespace {

// Windows-1252 0x80 to 0x9F; the undefined five keep their own number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes suffice because c has 16 bits, and the callers pass no surrogates. U+20AC becomes E2
// 82 AC: the payloads are 0x2, 0x02 and 0x2C.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The byte that stands for character c, or -1 for none.
int ByteOf(char32_t c) {
    // U+0080 to U+009F must go to the table search: U+0081 is found there at index 1, while U+0080
    // has no entry and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b >= 0x80 && b < 0xA0)
            AppendUtf8(out, kHigh[b - 0x80]);
        else
            AppendUtf8(out, static_cast<char16_t>(b));
    }
    return out;
}

std::string Cp1252ForTerminal(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        const bool control = b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (control) {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out += Cp1252ToUtf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

bool IsPlainAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

std::string BytesAsHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // The cast keeps the index within 0 to 15; a signed char holding 0xE9 would be negative
        // and index before the digits.
        hex.push_back(kHex[static_cast<uint8_t>(c) >> 4]);
        hex.push_back(kHex[static_cast<uint8_t>(c) & 15]);
    }
    return hex;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // Characters of one to three bytes: every character of the code page
        // lies below U+10000.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        // Length 0 covers a stray continuation byte and leads from 0xF0 up; the second test keeps
        // text[i + k] inside the text when the last character is cut short.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each step adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, which ByteOf turns into
            // 0x80.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms are no valid UTF-8.
        if ((length == 2 && c < 0x80) || (length == 3 && c < 0x800)) return std::nullopt;
        // Surrogates written as three bytes, such as ED A0 80, pass the checks above and fail
        // here.
        const int byte = ByteOf(c);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
        i += length;
    }
    return out;
}

}  // namespace tovrel
