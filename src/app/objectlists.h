// The objects types list and the objects list, read byte by byte.
//
// Both files are raw bytes. A CR ends a line and the byte after it is
// skipped unseen (the LF of a CR LF pair); a lone LF is no line end. A file
// whose lines all end in LF alone (no CR at all) is read as the CR LF file
// it stands for, and a UTF-8 byte order mark at its start is skipped.
//
// Types list: "number TAB name" per line. Every byte before the TAB is taken
// as a decimal digit without a check (modulo 256); the name runs to the CR,
// at most 255 characters, and is appended to whatever the type already has.
// Afterwards every type still without a name is named by its own number.
//
// Objects list: line 0 is the record count (every byte a digit, modulo
// 65536); line k describes record k as fields separated by single blanks:
// field 0 the DEF name (only bytes "." to "z", at most 255), field 5 the type
// number and field 6 a second number (both modulo 256), the rest skipped.
// Every line takes the next record number, empty lines included; lines past
// the last record are ignored and records without a line stay empty.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/programstate.h"

namespace tovrel {

// Longest list file read. 65535 object lines of a 255-character name and
// six short numbers stay far below it.
inline constexpr int64_t kMaxObjectListFileSize = 64 * 1024 * 1024;

// Reads the file ObjectsTypesList into TypeNames. A file that exists but
// cannot be opened raises EFOpenError; a failed read EStreamReadError.
void LoadObjectsTypesList(ProgramState& state);
// Reads the file ObjectsList into ObjectsCount and MapObjects; failures as above.
void LoadObjectsList(ProgramState& state);

// The two state machines over bytes already in memory; each starts from the
// start-up values (no names; no records).
std::array<std::string, 256> ParseObjectsTypesList(std::span<const uint8_t> bytes);
struct ObjectsListContents {
    uint16_t ObjectsCount = 0;
    std::vector<TMapObject> MapObjects;  // record k at [k - 1]
};
ObjectsListContents ParseObjectsList(std::span<const uint8_t> bytes);

// Line ends of LF alone: the file holds an LF and no CR.
bool HasLfOnlyLineEnds(std::span<const uint8_t> bytes);
// The same bytes with a CR before every LF: a file of LF line ends read as
// the CR LF file it stands for (one that holds a CR is read as it is).
std::vector<uint8_t> WithCrLfLineEnds(std::span<const uint8_t> bytes);
// Takes a UTF-8 byte order mark off the start; whether there was one.
bool SkipByteOrderMark(std::vector<uint8_t>& bytes);
// Line 0 of an objects list as written, and how many lines follow it.
struct ObjectsListShape {
    std::string CountLine;
    uint64_t ObjectLines = 0;
};
ObjectsListShape ShapeOfObjectsList(std::span<const uint8_t> bytes);

}  // namespace tovrel
