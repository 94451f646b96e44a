// The file formats of the pictures a run writes, and their names as
// Tovrel.ini and the command line give them. This header holds no writer:
// the configuration and the front ends include it alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrel {

// The files the jobs write: BMP as always, or PNG with the sprites'
// transparency.
enum class OutputFormat { Bmp, Png };

// The format a name stands for: in any letter case, as the key "format"
// takes it, or exactly, as the option --format does; none for another name.
enum class LetterCase { Any, Exact };
std::optional<OutputFormat> ParseOutputFormat(std::string_view name, LetterCase letterCase);
// "bmp or png", for messages.
std::string OutputFormatChoices();

}  // namespace tovrel
