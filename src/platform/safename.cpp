/*
 * Rewrites one path component character by character, then, under the Windows rules, mends its end
 * and its device names. The check runs the same rewrite and compares, so the two cannot disagree.
 */
#include "platform/safename.h"

#include <array>

#include "platform/asciicase.h"

namespace tovrel {
namespace {

bool IsUnsafeChar(unsigned char c, NameRules rules) {
    if (c < 32 || c == 127 || c == '\\' || c == '/') return true;
    if (rules == NameRules::Windows) {
        switch (c) {
            case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
            default: break;
        }
    }
    return false;
}

// Whether the part before the first "." (trailing blanks ignored) is one of
// the names Windows keeps for devices.
bool IsWindowsDeviceName(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper;
    for (char c : stem) upper.push_back(UpperAscii(c));
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : kPlain)
        if (upper == device) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

}  // namespace

std::string SafeName(std::string_view name, NameRules rules) {
    // Needed under the Posix rules, where no later step touches dots.
    if (name == ".") return "_";
    if (name == "..") return "__";
    std::string safe(name);
    for (char& c : safe)
        if (IsUnsafeChar(static_cast<unsigned char>(c), rules)) c = '_';
    if (rules == NameRules::Windows) {
        // Runs backwards to the first other character: "a. ." becomes "a___".
        for (size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i) safe[i - 1] = '_';
        // Tested after the replacements: "CON." is "CON_" by now and needs no prefix, while
        // "nul.txt" becomes "_nul.txt".
        if (IsWindowsDeviceName(safe)) safe.insert(safe.begin(), '_');
    }
    return safe;
}

bool IsSafeName(std::string_view name, NameRules rules) { return SafeName(name, rules) == name; }

}  // namespace tovrel
