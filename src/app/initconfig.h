// A first configuration for a game folder (tovrel-cli --init): "Tovrel.ini"
// in the current folder, naming the archives the game's data folder holds,
// the lists folder and the two object lists, which are created when missing
// so that the program starts at once.
//
// Archives: the files of the data folder whose names end in ".lod", in any
// letter case. The sprite archive is one whose name holds "sprite", the
// bitmap archive one whose name holds "bitmap" (any letter case; a name
// holding both is a candidate for both). When several names could be one of
// them, the shortest is taken, then the first by name ignoring case, then by
// bytes; Tovrel.ini names every candidate in a comment and a note says so.
// When no name could be one of them, its key is left empty, the comment names
// every archive, and a note says so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrel {

// Names the new Tovrel.ini gives the object lists (in the current folder) and
// the lists folder (below the program's folder).
inline constexpr const char* kInitObjectsList = "objects.txt";
inline constexpr const char* kInitObjectsTypesList = "objtypes.txt";
inline constexpr const char* kInitListsDir = "lists";

// The archives whose names hold a word, best first; Chosen is the first, or
// empty when there is none.
struct ArchiveChoice {
    std::string Chosen;
    std::vector<std::string> Candidates;
};
ArchiveChoice ChooseArchive(const std::vector<std::string>& archiveNames, std::string_view word);

enum class InitOutcome {
    Written,       // Tovrel.ini written
    ConfigExists,  // a Tovrel.ini is already in the current folder: nothing written
    NoGameFolder,  // the game folder does not exist, or its path does not fit in Tovrel.ini: nothing written
    NoDataFolder,  // the game folder has no "data" folder: nothing written
    NoArchives,    // the data folder holds no archive: nothing written
    WriteFailed,   // a folder or file could not be written
};

struct InitResult {
    InitOutcome Outcome = InitOutcome::Written;
    std::string Problem;             // for every outcome but Written: what is wrong, one line
    std::vector<std::string> Done;   // what was written, created or kept, one line each
    std::vector<std::string> Notes;  // choices that the user should check, one line each
};

// Writes Tovrel.ini into the current folder for gameFolder (written into it as
// given: a relative path is taken from the current folder). programFileName:
// as for start-up, its folder part is the program's folder, below which the
// lists folder is created. Never overwrites a Tovrel.ini; never raises.
InitResult InitConfiguration(const std::string& gameFolder, const std::string& programFileName);

}  // namespace tovrel
