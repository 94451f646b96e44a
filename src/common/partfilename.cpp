/*
 * Builds part file names and recognises them again. Both sides rest on the same infix, suffix,
 * middle length and letter set, so a change to one of these also decides which files left by
 * earlier runs are still known.
 */
#include "common/partfilename.h"

namespace tovrel {
namespace {

constexpr std::string_view kPartLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kFixedMiddle = "export";
static_assert(kFixedMiddle.size() == kPartRandomLength);

std::string PartName(const std::string& target, std::string_view middle) {
    std::string name = target;
    name += kPartInfix;
    name += middle;
    name += kPartSuffix;
    return name;
}

}  // namespace

std::string FixedPartName(const std::string& target) { return PartName(target, kFixedMiddle); }

std::string RandomPartName(const std::string& target, std::mt19937& random) {
    std::string middle;
    std::uniform_int_distribution<size_t> pick(0, kPartLetters.size() - 1);
    for (size_t i = 0; i < kPartRandomLength; ++i) middle += kPartLetters[pick(random)];
    return PartName(target, middle);
}

bool IsPartFileName(const std::string& name, const std::string& target) {
    const size_t extra = kPartInfix.size() + kPartRandomLength + kPartSuffix.size();
    // With 8 + 6 + 5 = 19 added characters, "a.png.tovrel-export.part" has 24 and its infix at 5;
    // "<=" refuses a name with nothing before the infix.
    if (name.size() <= extra || !name.ends_with(kPartSuffix)) return false;
    const size_t infixAt = name.size() - extra;
    if (name.compare(infixAt, kPartInfix.size(), kPartInfix) != 0) return false;
    for (size_t i = infixAt + kPartInfix.size(); i < name.size() - kPartSuffix.size(); ++i)
        if (kPartLetters.find(name[i]) == std::string_view::npos) return false;
    // Equal lengths are asked for first, so a target that is a mere beginning of the real one does
    // not match.
    return target.empty() || (infixAt == target.size() && name.compare(0, infixAt, target) == 0);
}

}  // namespace tovrel
