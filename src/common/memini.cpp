#include "common/memini.h"

#include <new>

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/utf8bom.h"
#include "common/wholefile.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

// The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would be negative
// there and trimmed as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The text up to its first NUL, cut into lines at CR LF, LF and CR; a line's
// number is its position from 1.
std::vector<std::string> SplitLines(const ByteReader& text) {
    std::vector<std::string> lines;
    std::string line;
    bool lineOpen = false;  // bytes seen since the last line end
    for (int64_t i = 0; i < text.Size(); ++i) {
        const uint8_t b = text.U8(i);
        if (b == 0) break;
        if (b == 13 || b == 10) {
            lines.push_back(std::move(line));
            // A string that has been moved from has no guaranteed content, so it is emptied before
            // the next line.
            line.clear();
            lineOpen = false;
            // CR LF is one line end; without the skip, "a", CR, LF, "b" would give three lines and
            // shift the later line numbers.
            if (b == 13 && i + 1 < text.Size() && text.U8(i + 1) == 10) ++i;
        } else {
            line.push_back(static_cast<char>(b));
            lineOpen = true;
        }
    }
    // Text ending in a line end gets no extra empty line after it.
    if (lineOpen) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

bool TMemIniFile::LoadFromFile(const std::string& fileName) {
    sections_.clear();
    try {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(fileName, kMaxFileSize, bytes) != WholeFileStatus::Ok) return false;
        SetText(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        // Memory may run out halfway through parsing; the sections made so far must not survive a
        // false result.
        sections_.clear();
        return false;
    }
}

void TMemIniFile::SetText(std::span<const uint8_t> text) {
    sections_.clear();
    skippedBom_ = StartsWithUtf8Bom(text);
    if (skippedBom_) text = text.subspan(kUtf8BomSize);
    Section* current = nullptr;  // lines before the first section belong nowhere
    size_t lineNumber = 0;
    for (const std::string& raw : SplitLines(ByteReader(text, RaiseStreamReadError))) {
        ++lineNumber;
        const std::string line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back(Section{Trim(line.substr(1, line.size() - 2)), lineNumber, {}});
            current = &sections_.back();
            continue;
        }
        if (current == nullptr) continue;
        Line entry;
        entry.lineNumber = lineNumber;
        entry.text = line;
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            entry.hasValue = true;
            entry.key = Trim(line.substr(0, equals));
            entry.value = Trim(line.substr(equals + 1));
        }
        current->lines.push_back(std::move(entry));
    }
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const {
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
        if (SameIgnoringCase(it->name, name)) return &*it;
    return nullptr;
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

size_t TMemIniFile::SectionLineCount(const std::string& section) const {
    const Section* found = FindSection(section);
    return found ? found->lines.size() : 0;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return defaultValue;
    // A key that stands only in an earlier section of the same name is not found here; the default
    // is returned.
    for (auto it = found->lines.rbegin(); it != found->lines.rend(); ++it)
        if (it->hasValue && SameIgnoringCase(it->key, key)) return it->value;
    return defaultValue;
}

}  // namespace tovrel
