/*
 * Maps the names of output formats to their values and writers through one table, which parsing,
 * the message text and the making of a writer all read. A new format needs a row there.
 */
#include "output/outputformat.h"

#include <iterator>

#include "output/pictureformat.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

// Every format: its value, its name in Tovrel.ini and on the command line,
// and its writer.
struct OutputFormatRow {
    OutputFormat Format;
    std::string_view Name;
    std::unique_ptr<PictureFormat> (*Make)();
};
// The order counts: messages list the names in it, and the first row is the fallback of
// MakePictureFormat.
constexpr OutputFormatRow kOutputFormats[] = {
    {OutputFormat::Bmp, "bmp", MakeBmpFormat},
    {OutputFormat::Png, "png", MakePngFormat},
};

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view name, LetterCase letterCase) {
    for (const OutputFormatRow& row : kOutputFormats)
        if (letterCase == LetterCase::Any ? SameIgnoringCase(name, row.Name) : name == row.Name) return row.Format;
    return std::nullopt;
}

std::string OutputFormatChoices() {
    std::string choices;
    for (size_t i = 0; i < std::size(kOutputFormats); ++i) {
        // The last name is joined with " or ", earlier ones with a comma; three names would give
        // "a, b or c".
        if (i > 0) choices += i + 1 == std::size(kOutputFormats) ? " or " : ", ";
        choices += kOutputFormats[i].Name;
    }
    return choices;
}

std::unique_ptr<PictureFormat> MakePictureFormat(OutputFormat format) {
    for (const OutputFormatRow& row : kOutputFormats)
        if (row.Format == format) return row.Make();
    return kOutputFormats[0].Make();
}

}  // namespace tovrel
