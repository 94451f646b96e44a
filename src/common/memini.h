// TMemIniFile: an INI file read whole into memory, with the rules of the
// program's configuration file:
// - a UTF-8 byte order mark at the very start is skipped;
// - the text ends at the end of the data or at the first NUL byte;
// - lines end at CR LF, LF or CR;
// - each line is trimmed at both ends of every byte with a code up to 32;
//   empty lines and lines beginning with ";" are skipped;
// - a line that begins with "[" and ends with "]" starts a section named by
//   the text between the brackets, trimmed;
// - any other line belongs to the current section (lines before the first
//   section are ignored): with "=", the trimmed text before the first "=" is
//   its key and the trimmed text after it its value; without "=", it stays in
//   the section as a line with no key;
// - section names and keys are compared without regard to ASCII letter case;
//   the last section of a name counts, and within it the last line of a key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovrel {

class TMemIniFile {
public:
    // Longest file LoadFromFile accepts; a configuration file is a few lines.
    static constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

    TMemIniFile() = default;

    // Reads and parses a whole file. False, with nothing loaded, when the
    // file cannot be opened or read or is longer than kMaxFileSize.
    bool LoadFromFile(const std::string& fileName);
    // Parses text held in memory, replacing whatever was loaded.
    void SetText(std::span<const uint8_t> text);

    bool SectionExists(const std::string& section) const;
    // Number of lines (keyed or not) of the section that counts; 0 when missing.
    size_t SectionLineCount(const std::string& section) const;
    // The value of the last line of key in the section that counts, or
    // defaultValue when the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // The file as read, for checking what it holds: every section in file
    // order (also those a later one of the same name hides) and its lines.
    // Line numbers count from 1, every line end of the text counted.
    struct Line {
        size_t lineNumber = 0;
        bool hasValue = false;  // the line held "="
        std::string key;
        std::string value;
        std::string text;  // the whole line, trimmed
    };
    struct Section {
        std::string name;
        size_t lineNumber = 0;
        std::vector<Line> lines;
    };
    const std::vector<Section>& Sections() const { return sections_; }

    // Whether the text began with a UTF-8 byte order mark, which was skipped.
    bool SkippedByteOrderMark() const { return skippedBom_; }

private:
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> sections_;
    bool skippedBom_ = false;
};

}  // namespace tovrel
