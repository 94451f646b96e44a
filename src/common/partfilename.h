// The names of part files: a new file is written beside its target under a
// name of its own and moved over the target when whole. The name adds to the
// target's ".tovrel-", six letters or digits and ".part", so that every part
// file of the program is known by its name (never packed, removed when left).
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace tovrel {

inline constexpr std::string_view kPartInfix = ".tovrel-";
inline constexpr std::string_view kPartSuffix = ".part";
inline constexpr size_t kPartRandomLength = 6;

// The part file an export writes first for a target: always the same name,
// so that the next run that writes the target removes what a killed run left
// there without looking through the folder.
std::string FixedPartName(const std::string& target);

// A part file's name with a random middle, for when the fixed one is taken.
std::string RandomPartName(const std::string& target, std::mt19937& random);

// Whether a file name (without folder) is that of a part file of this
// program; of target's when target is given (a file name, exactly spelt).
bool IsPartFileName(const std::string& name, const std::string& target = {});

}  // namespace tovrel
