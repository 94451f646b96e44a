#include "gallery/naturalorder.h"

#include <algorithm>

#include "platform/asciicase.h"

namespace tovrel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits that starts at `at`.
size_t DigitsEnd(std::string_view text, size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

// Two runs of digits as numbers of any length: leading zeros left out, the
// longer number the larger, equal lengths digit by digit.
int CompareNumbers(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int Sign(int n) { return (n > 0) - (n < 0); }

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const size_t endA = DigitsEnd(a, i);
            const size_t endB = DigitsEnd(b, j);
            if (const int n = CompareNumbers(a.substr(i, endA - i), b.substr(j, endB - j)); n != 0) return n;
            i = endA;
            j = endB;
            continue;
        }
        const auto x = FoldAscii(static_cast<uint8_t>(a[i]));
        const auto y = FoldAscii(static_cast<uint8_t>(b[j]));
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;  // the shorter first
    return Sign(a.compare(b));
}

}  // namespace tovrel
