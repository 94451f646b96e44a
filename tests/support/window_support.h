// What the tests of both windows (Qt and Win32) start from: a small
// installation in the scratch folder and a one-frame sprite (one_frame_sprite.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/one_frame_sprite.h"
#include "support/test_support.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel::testing {

enum class Setup { Ready, NoIni, NoObjectsList };

// An installation in dir, which is also the current folder and the program's
// folder: "Tovrel.ini", the objects list, and one list file in "lists".
// The archives (game/data/sprites.lod, bitmaps.lod) are written by the tests
// that need them.
inline void WriteInstallation(const TempDir& dir, Setup setup, const std::string& objectsList) {
    if (setup != Setup::NoIni)
        WriteFileText(dir / "Tovrel.ini",
                      "[options]\r\nh3path=game\r\nspritelod=sprites.lod\r\nbitmaplod=bitmaps.lod\r\n"
                      "objectslist=objects.txt\r\nlistsdir=lists\r\n");
    if (setup != Setup::NoObjectsList) WriteFileText(dir / "objects.txt", objectsList);
    std::filesystem::create_directories(dir / "lists");
    WriteFileText(dir / "lists/a.sll", "one.def\r\n");
}

// A game folder as players have it, for the first start: blanks in its
// name, "Data" in mixed case, a sprite archive (one.def) and a bitmap
// archive (sky.pcx, 24-bit).
inline void WriteGameFolder(const std::string& folder) {
    writers::WriteLod(folder + "/Data/GameSprites.LOD", {{"one.def", OneFrameSprite()}});
    const std::vector<uint8_t> bgr(3 * 2 * 3, 0x5a);
    writers::WriteLod(folder + "/Data/GameBitmaps.lod", {{"sky.pcx", writers::LodImage24(3, 2, bgr)}});
}

}  // namespace tovrel::testing
