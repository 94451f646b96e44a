/*
 * Turns the two list files into the type names and map object records of ProgramState. Each Load
 * function reads the whole file, takes off a byte order mark, brings LF line ends to CR LF and
 * only then parses, because the parsers know no line end but CR and would take the mark's bytes
 * for digits. The parsers themselves touch no shared state. What was found on the way (mark, line
 * ends, count line, number of lines) is kept in ListsFacts beside the results.
 */
#include "app/objectlists.h"

#include "common/bytereader.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "common/utf8bom.h"
#include "platform/files.h"
#include "common/wholefile.h"

namespace tovrel {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kFirstNameByte = 46;  // "."
constexpr uint8_t kLastNameByte = 122;  // "z"

// One more decimal digit, taken without a check; the result wraps to the
// width of T.
template <class T>
T WithDigit(T number, uint8_t byte) {
    // The sum is worked out as int and then cut to T: for uint8_t the text "300" goes 3, 30, 300
    // and ends as 44. A byte that is no digit also changes the number, so callers keep separators
    // away from here.
    return static_cast<T>(number * 10 + byte - 48);
}

void AppendCapped(std::string& text, uint8_t byte) {
    if (text.size() < kShortStringMax) text.push_back(static_cast<char>(byte));
}

std::vector<uint8_t> ReadListFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path, kMaxObjectListFileSize, bytes)) {
        case WholeFileStatus::Ok:
            return bytes;
        case WholeFileStatus::CannotOpen:
        case WholeFileStatus::TooLarge: {
            // The error code is fetched before the message is built, since other system calls
            // could replace it.
            const int code = platform::LastOSError();
            throw EFOpenError(PathForMessage(path), platform::OSErrorText(code));
        }
        case WholeFileStatus::CannotRead:
            break;
    }
    RaiseStreamReadError();
}

// Record k of an objects list line: the byte's effect by the field being read.
void TakeObjectByte(TMapObject& record, uint8_t byte) {
    // Each blank moves on one field, so two in a row leave an empty field between them. In "ab.def
    // 1 2 3 4 98 7" the type number is 98 and the second number 7.
    if (byte == kBlank) {
        record.FieldNo = static_cast<uint8_t>(record.FieldNo + 1);
        return;
    }
    switch (record.FieldNo) {
        case 0:
            // Bytes outside the range are dropped and the name goes on: "a-b.def" is stored as
            // "ab.def", as "-" is 45.
            if (byte >= kFirstNameByte && byte <= kLastNameByte) AppendCapped(record.Name, byte);
            break;
        case 5:
            record.TypeNo = WithDigit(record.TypeNo, byte);
            break;
        case 6:
            record.Field6Value = WithDigit(record.Field6Value, byte);
            break;
        default:
            break;
    }
}

}  // namespace

std::array<std::string, 256> ParseObjectsTypesList(std::span<const uint8_t> bytes) {
    std::array<std::string, 256> names;
    const ByteReader in(bytes, RaiseStreamReadError);
    uint8_t typeNo = 0;
    bool afterTab = false;
    for (int64_t i = 0; i < in.Size(); ++i) {
        const uint8_t byte = in.U8(i);
        if (byte == kTab) {
            // A further TAB within the name lands here too, so it is left out of the name.
            afterTab = true;
        } else if (byte == kCR) {
            // The loop's own step follows this one, which passes over the LF. When the CR is the
            // last byte, the loop simply ends.
            ++i;  // the byte after a CR is skipped unseen
            typeNo = 0;
            afterTab = false;
        } else if (afterTab) {
            AppendCapped(names[typeNo], byte);
        } else {
            typeNo = WithDigit(typeNo, byte);
        }
    }
    // Numbers are filled in after the whole file is read, because a later line for the same type
    // would otherwise be appended to the number.
    for (size_t n = 0; n < names.size(); ++n)
        if (names[n].empty()) names[n] = std::to_string(n);
    return names;
}

ObjectsListContents ParseObjectsList(std::span<const uint8_t> bytes) {
    ObjectsListContents list;
    const ByteReader in(bytes, RaiseStreamReadError);
    uint64_t line = 0;
    bool created = false;  // the records exist once line 0 has ended
    for (int64_t i = 0; i < in.Size(); ++i) {
        const uint8_t byte = in.U8(i);
        if (byte == kCR) {
            if (line == 0) {
                list.MapObjects.assign(list.ObjectsCount, TMapObject{});
                created = true;
            }
            ++line;
            ++i;  // the byte after a CR is skipped unseen
        } else if (line == 0) {
            list.ObjectsCount = WithDigit(list.ObjectsCount, byte);
        } else if (line <= list.MapObjects.size()) {
            TakeObjectByte(list.MapObjects[line - 1], byte);
        }
        // Lines beyond the last record have no record to go to: ignored.
    }
    // A file without a CR is all count line: "3" alone still gives three empty records, and an
    // empty file gives none.
    if (!created) list.MapObjects.assign(list.ObjectsCount, TMapObject{});
    return list;
}

bool HasLfOnlyLineEnds(std::span<const uint8_t> bytes) {
    bool lf = false;
    for (uint8_t b : bytes) {
        // A single CR anywhere settles it, even after LFs were seen: mixed files are left as they
        // are.
        if (b == kCR) return false;
        if (b == 10) lf = true;
    }
    return lf;
}

std::vector<uint8_t> WithCrLfLineEnds(std::span<const uint8_t> bytes) {
    size_t lfs = 0;
    for (uint8_t b : bytes) lfs += b == 10 ? 1 : 0;
    std::vector<uint8_t> crLf;
    crLf.reserve(bytes.size() + lfs);
    for (uint8_t b : bytes) {
        // Meant for bytes without a CR. A CR LF pair would become CR CR LF, where the parser skips
        // the second CR unseen and reads the LF as data.
        if (b == 10) crLf.push_back(kCR);
        crLf.push_back(b);
    }
    return crLf;
}

bool SkipByteOrderMark(std::vector<uint8_t>& bytes) {
    if (!StartsWithUtf8Bom(bytes)) return false;
    bytes.erase(bytes.begin(), bytes.begin() + kUtf8BomSize);
    return true;
}

ObjectsListShape ShapeOfObjectsList(std::span<const uint8_t> bytes) {
    ObjectsListShape shape;
    uint64_t lines = 0;
    bool lineOpen = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kCR) {
            ++lines;
            ++i;  // as the reader does: the byte after a CR is skipped unseen
            lineOpen = false;
        } else {
            if (lines == 0 && shape.CountLine.size() < kShortStringMax) shape.CountLine.push_back(static_cast<char>(bytes[i]));
            lineOpen = true;
        }
    }
    // A last line without a CR counts as well: "2", "a" and "b" with CR LF between them have two
    // CRs, thus three lines and two object lines.
    if (lineOpen) ++lines;
    shape.ObjectLines = lines == 0 ? 0 : lines - 1;
    return shape;
}

void LoadObjectsTypesList(ProgramState& state) {
    // A failed read throws here, before anything in state has changed.
    std::vector<uint8_t> bytes = ReadListFile(state.ObjectsTypesList);
    state.ListsFacts.TypesListPath = state.ObjectsTypesList;
    state.ListsFacts.TypesListBom = SkipByteOrderMark(bytes);
    state.ListsFacts.TypesListLfOnly = HasLfOnlyLineEnds(bytes);
    if (state.ListsFacts.TypesListLfOnly) bytes = WithCrLfLineEnds(bytes);
    state.TypeNames = ParseObjectsTypesList(bytes);
}

void LoadObjectsList(ProgramState& state) {
    std::vector<uint8_t> bytes = ReadListFile(state.ObjectsList);
    state.ListsFacts.ObjectsListBom = SkipByteOrderMark(bytes);
    state.ListsFacts.ObjectsListLfOnly = HasLfOnlyLineEnds(bytes);
    if (state.ListsFacts.ObjectsListLfOnly) bytes = WithCrLfLineEnds(bytes);
    ObjectsListContents list = ParseObjectsList(bytes);
    state.ObjectsCount = list.ObjectsCount;
    state.MapObjects = std::move(list.MapObjects);
    const ObjectsListShape shape = ShapeOfObjectsList(bytes);
    state.ListsFacts.ObjectsListPath = state.ObjectsList;
    state.ListsFacts.CountLine = shape.CountLine;
    state.ListsFacts.ObjectLines = shape.ObjectLines;
}

}  // namespace tovrel
