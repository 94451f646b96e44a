/*
 * Checks a game folder, picks its two archives and writes a first configuration with the folder
 * and lists it refers to. Run does the work in a fixed order: all checks of the game folder come
 * before the first write, then the lists folder and the two object lists are made, and Tovrel.ini
 * comes last. The configuration text is built in memory beforehand, and the same pass gathers the
 * notes for the user. Failures travel back as an InitResult, and running out of memory is turned
 * into one as well.
 */
#include "app/initconfig.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "app/configuration.h"
#include "common/kvsysutils.h"
#include "common/shortstring.h"
#include "app/outputroot.h"
#include "common/filebytes.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

// The object lists need both bytes too: their reader ends a line at the CR and skips the byte
// after it.
constexpr const char* kCRLF = "\r\n";

// A copy for comparing only; the names written to Tovrel.ini keep their own letter case.
std::string Folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return FoldAscii(c); });
    return out;
}

// Shortest first, then by name ignoring case, then by bytes: a fixed order
// whatever order the folder listing gives.
bool Preferred(const std::string& a, const std::string& b) {
    // "H3sprite.lod" (12 characters) comes before "H3sprite2.lod" (13), whatever their letters
    // are.
    if (a.size() != b.size()) return a.size() < b.size();
    const std::string fa = Folded(a);
    const std::string fb = Folded(b);
    if (fa != fb) return fa < fb;
    // Names that differ only in letter case still get a fixed order, so two different names never
    // compare as equal.
    return a < b;
}

// Whether the INI reader gives the value back as written: no line end or NUL
// in it, nothing it trims at either end, and no cut to 255 characters.
bool ReadsBackAsWritten(const std::string& value) {
    // Exactly 255 characters still pass; the game folder has a further test in Run, as it may need
    // one more for its final backslash.
    if (value.size() > kShortStringMax) return false;
    // The length 3 is given because the NUL would otherwise end the literal and not be searched
    // for.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    if (value.empty()) return true;
    // Without the casts a byte above 127 could be negative where char is signed, and a name ending
    // in an accented letter would be refused.
    return static_cast<unsigned char>(value.front()) > 32 && static_cast<unsigned char>(value.back()) > 32;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The files of the data folder that Tovrel.ini can name as archives.
std::vector<std::string> ArchivesIn(const std::string& dataFolder) {
    std::vector<std::string> archives;
    // The pattern can match a folder as well, so each name is checked to be a file. A name the INI
    // reader would change is left out, since the key could not lead back to the archive.
    for (const std::string& name : platform::ListFolder(dataFolder, "*.lod"))
        if (platform::FileExists(dataFolder + name) && ReadsBackAsWritten(name)) archives.push_back(name);
    std::sort(archives.begin(), archives.end(), Preferred);
    return archives;
}

// One archive key: its comment lines and the key, and a note when the choice
// is not clear.
void AddArchiveKey(std::string& text, std::vector<std::string>& notes, const char* key, const char* what,
                   const char* word, const ArchiveChoice& choice, const std::vector<std::string>& archives) {
    text += std::string("; The ") + what + ": a file name in the game's data folder." + kCRLF;
    // Stays null when there is exactly one candidate: the key then gets its heading comment alone,
    // with no list of names and no note.
    const std::vector<std::string>* listed = nullptr;
    if (choice.Candidates.size() > 1) {
        text += std::string("; More than one archive's name holds \"") + word + "\"; the first of these" + kCRLF;
        text += std::string("; (the shortest name) is used. To use another one, put its name after \"") + key +
                "=\"." + kCRLF;
        listed = &choice.Candidates;
        notes.push_back(std::string("more than one archive could be the ") + what + " (" + Joined(choice.Candidates) +
                        "): Tovrel.ini uses " + choice.Chosen + " and names each candidate in a comment");
    } else if (choice.Candidates.empty()) {
        text += std::string("; No archive's name holds \"") + word + "\": put the " + what + "'s name after \"" + key +
                "=\"." + kCRLF + "; Archives of the data folder:" + kCRLF;
        // With no candidate to offer, the comment lists every archive found, so that the user can
        // copy a name from it.
        listed = &archives;
        notes.push_back(std::string("no archive's name holds \"") + word + "\": " + key +
                        " is left empty in Tovrel.ini; put the " + what + "'s name there (archives: " +
                        Joined(archives) + ")");
    }
    if (listed)
        for (const std::string& name : *listed) text += ";   " + name + kCRLF;
    // Written in all three cases. Without a candidate Chosen is empty, which leaves a line such as
    // "spritelod=" to be filled in.
    text += std::string(key) + "=" + choice.Chosen + kCRLF;
}

// Each word serves both the search in ChooseArchive and the comments and notes, so the text always
// names the word that was searched for.
constexpr const char* kSpriteWord = "sprite";
constexpr const char* kBitmapWord = "bitmap";

// Only composes text and touches no file; notes is filled along the way by the two archive keys.
// The game folder goes in as given, without quotes or escapes, so it must have passed
// ReadsBackAsWritten before.
std::string ConfigurationText(const std::string& gameFolder, const std::vector<std::string>& archives,
                              const ArchiveChoice& sprites, const ArchiveChoice& bitmaps,
                              std::vector<std::string>& notes) {
    std::string text;
    text += std::string("; Tovrel's configuration, written by tovrel-cli --init. A line that begins") + kCRLF;
    text += std::string("; with \";\" is a comment; a \";\" after a value belongs to the value.") + kCRLF;
    text += std::string("[options]") + kCRLF;
    text += std::string("; The game folder, which holds the \"data\" folder with the two archives.") + kCRLF;
    text += std::string("; A relative path is taken from the current folder (where this file is).") + kCRLF;
    text += "h3path=" + gameFolder + kCRLF;
    AddArchiveKey(text, notes, "spritelod", "sprite archive", kSpriteWord, sprites, archives);
    AddArchiveKey(text, notes, "bitmaplod", "bitmap archive", kBitmapWord, bitmaps, archives);
    text += std::string("; The objects list of the Mapobjects entry; it must exist for Tovrel to start.") + kCRLF;
    text += std::string("; A relative path is taken from the current folder.") + kCRLF;
    text += std::string("objectslist=") + kInitObjectsList + kCRLF;
    text += std::string("; The objects types list, which names the type folders; it may be missing.") + kCRLF;
    text += std::string("; A relative path is taken from the current folder.") + kCRLF;
    text += std::string("objectstypeslist=") + kInitObjectsTypesList + kCRLF;
    text += std::string("; The lists folder (sprite lists *.sll, bitmap lists *.bll), below the") + kCRLF;
    text += std::string("; program's folder, the output root (tovrel-cli --root DIR).") + kCRLF;
    text += std::string("listsdir=") + kInitListsDir + kCRLF;
    return text;
}

// Creates a file that must not exist yet and writes text into it. False with
// the last OS error set when that fails; a file not written whole is removed,
// so that it does not stand in the way of the next try.
bool WriteNewFile(const std::string& path, const std::string& text) {
    // CreateNew makes the test for an existing file and the creation one step: a file that
    // appeared after an earlier check makes this fail and is not overwritten.
    platform::FileHandle file =
        platform::CreateFile(path, platform::kGenericWrite, 0, platform::Disposition::CreateNew);
    const platform::WritePiece piece{text.data(), static_cast<int64_t>(text.size())};
    // The order matters: without a valid handle nothing is written or removed, so a file that was
    // already there survives the failed creation.
    return file.Valid() && WriteWholeOrRemove(file, path, std::span(&piece, 1));
}

// Starts from an empty result, so Done and Notes are empty. Failures after the first write fill
// the existing result in place and keep its lines about what was made.
InitResult Failed(InitOutcome outcome, std::string problem) {
    InitResult result;
    result.Outcome = outcome;
    result.Problem = std::move(problem);
    return result;
}

std::string LastErrorText() { return platform::OSErrorText(platform::LastOSError()); }

// Creates an object list in the current folder unless one exists.
bool EnsureListFile(InitResult& result, const char* name, const std::string& contents, const char* what) {
    // An existing list is kept whatever it contains; it is not read or checked here.
    if (platform::FileExists(name)) {
        result.Done.push_back(std::string("kept ") + name + ", the existing " + what);
        return true;
    }
    if (!WriteNewFile(name, contents)) {
        result.Outcome = InitOutcome::WriteFailed;
        result.Problem = std::string("cannot create ") + name + ": " + LastErrorText();
        return false;
    }
    result.Done.push_back(std::string("created ") + name + ", an empty " + what);
    return true;
}

InitResult Run(const std::string& gameFolder, const std::string& programFileName) {
    // Never overwrite: any Tovrel.ini that start-up would find, a folder of that name included.
    if (platform::FileExists(kConfigFileName) || platform::FolderExists(kConfigFileName))
        return Failed(InitOutcome::ConfigExists, std::string(kConfigFileName) + " is already in " +
                                                     platform::FullPath("") +
                                                     ": nothing was written (remove or rename it to write a new one)");

    // The folder the jobs will use: the value read back, with its final "\".
    const std::string h3Path = WithFinalBackslash(gameFolder);
    // The empty test comes first, so that back() is not reached for an empty path. The last test
    // refuses a path that got no final backslash, because "data\" is appended directly to it.
    if (gameFolder.empty() || !ReadsBackAsWritten(gameFolder) || h3Path.back() != '\\')
        return Failed(InitOutcome::NoGameFolder, "the game folder's path '" + gameFolder +
                                                     "' cannot be written into Tovrel.ini (empty, blanks or control "
                                                     "characters at an end, or over 254 characters)");
    if (!platform::FolderExists(h3Path))
        return Failed(InitOutcome::NoGameFolder, "there is no folder " + platform::FullPath(h3Path));
    const std::string dataFolder = h3Path + "data\\";
    if (!platform::FolderExists(dataFolder))
        return Failed(InitOutcome::NoDataFolder, "the game folder " + platform::FullPath(h3Path) +
                                                     " has no data folder; give the folder that holds it");
    const std::vector<std::string> archives = ArchivesIn(dataFolder);
    if (archives.empty())
        return Failed(InitOutcome::NoArchives,
                      "the data folder " + platform::FullPath(dataFolder) + " holds no archive (no file ending in .lod)");

    InitResult result;
    const ArchiveChoice sprites = ChooseArchive(archives, kSpriteWord);
    const ArchiveChoice bitmaps = ChooseArchive(archives, kBitmapWord);
    // Done before anything is created, so that the lists folder and the object lists are not made
    // until the text is complete.
    const std::string text = ConfigurationText(gameFolder, archives, sprites, bitmaps, result.Notes);

    // What start-up needs besides Tovrel.ini, before it: a failure leaves no
    // Tovrel.ini behind, and a second run keeps what the first created.
    const std::string programFolder = FolderPart(programFileName);
    if (const std::string problem = OutputRootProblem(programFolder); !problem.empty())
        return Failed(InitOutcome::WriteFailed, problem);
    // The lists folder is put together from cut strings, so the length limit applies to the
    // program's folder first and then again to the joined path.
    const std::string exeFolder = CutTo255(programFolder);
    const std::string listsDir = WithFinalBackslash(CutTo255(exeFolder + kInitListsDir));
    // Asked before ForceFolder, since afterwards the folder exists in both cases and "kept" could
    // not be told from "created".
    const bool listsDirExisted = platform::FolderExists(listsDir);
    if (!ForceFolder(listsDir)) {
        result.Outcome = InitOutcome::WriteFailed;
        result.Problem = "cannot create the lists folder " + platform::FullPath(listsDir) + ": " + LastErrorText();
        return result;
    }
    result.Done.push_back((listsDirExisted ? "kept the lists folder " : "created the lists folder ") +
                          platform::FullPath(listsDir));
    // "0" and a line end read as a count of no objects. The types list can have no bytes at all:
    // each type is then named by its own number.
    if (!EnsureListFile(result, kInitObjectsList, std::string("0") + kCRLF, "objects list")) return result;
    if (!EnsureListFile(result, kInitObjectsTypesList, std::string(), "objects types list")) return result;

    // Tovrel.ini is the last file written, so finding it means that the steps before it succeeded.
    // The check at the top of Run finds it next time and stops there.
    if (!WriteNewFile(kConfigFileName, text)) {
        result.Outcome = InitOutcome::WriteFailed;
        result.Problem = std::string("cannot create ") + kConfigFileName + ": " + LastErrorText();
        return result;
    }
    // Put in front although it was done last, so that the report opens with the configuration and
    // the choices made.
    result.Done.insert(result.Done.begin(), std::string("wrote ") + platform::FullPath(kConfigFileName) +
                                                ": game folder " + gameFolder + ", sprite archive " +
                                                (sprites.Chosen.empty() ? "(none)" : sprites.Chosen) +
                                                ", bitmap archive " +
                                                (bitmaps.Chosen.empty() ? "(none)" : bitmaps.Chosen));
    return result;
}

}  // namespace

// Sorts its own candidates, so the names may come in any order. "SPRITE" in a name matches
// "sprite", as both sides are folded; an empty Chosen means that no name matched.
ArchiveChoice ChooseArchive(const std::vector<std::string>& archiveNames, std::string_view word) {
    ArchiveChoice choice;
    const std::string foldedWord = Folded(word);
    for (const std::string& name : archiveNames)
        if (Folded(name).find(foldedWord) != std::string::npos) choice.Candidates.push_back(name);
    std::sort(choice.Candidates.begin(), choice.Candidates.end(), Preferred);
    if (!choice.Candidates.empty()) choice.Chosen = choice.Candidates.front();
    return choice;
}

InitResult InitConfiguration(const std::string& gameFolder, const std::string& programFileName) {
    try {
        return Run(gameFolder, programFileName);
    } catch (const std::bad_alloc&) {
        // The result of Run is lost at this point, so Done does not tell which folder or lists had
        // been created by then.
        return Failed(InitOutcome::WriteFailed, "out of memory");
    }
}

}  // namespace tovrel
