// A small game folder built with the writers, the keys of Tovrel.ini, and
// running the built tovrel-cli: shared by the --init, example configuration
// and user's guide tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/jobs_support.h"
#include "support/process.h"
#include "support/test_support.h"
#include "writers/defwriter.h"
#include "writers/lodimagewriter.h"
#include "writers/lodwriter.h"

namespace tovrel::testing {

// Every key of section "options", in the order the configuration reads them.
inline const std::vector<std::string> kConfigurationKeys = {"h3path",     "spritelod",        "bitmaplod",
                                                            "objectslist", "objectstypeslist", "listsdir"};
// The keys of the output, read after those; each may be missing (its default),
// so --init leaves them out.
inline const std::vector<std::string> kOutputKeys = {"format", "sheets", "alpha", "manifest", "previews", "frametime",
                                                     "gallery"};

inline std::vector<std::string> EveryConfigurationKey() {
    std::vector<std::string> keys = kConfigurationKeys;
    keys.insert(keys.end(), kOutputKeys.begin(), kOutputKeys.end());
    return keys;
}

// The text cut at LF; a last line without LF counts too.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// A configuration text holds, in section "options", each of the keys once,
// in their order, each directly below a comment line, and nothing else but
// comments.
inline void ExpectEveryKeyOnceBelowAComment(const std::string& text,
                                            const std::vector<std::string>& expectedKeys = kConfigurationKeys) {
    std::vector<std::string> lines;
    for (std::string line : TextLines(text)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    std::vector<std::string> keys;
    bool inOptions = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            EXPECT_EQ(line, "[options]");
            inOptions = true;
            continue;
        }
        EXPECT_TRUE(inOptions) << line;
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        keys.push_back(line.substr(0, equals));
        EXPECT_TRUE(i > 0 && !lines[i - 1].empty() && lines[i - 1][0] == ';') << "no comment above " << line;
    }
    EXPECT_EQ(keys, expectedKeys);
}

inline std::vector<uint8_t> GameSprite(const std::vector<std::string>& frameNames, int seed) {
    writers::DefSprite sprite;
    sprite.Width = 6;
    sprite.Height = 4;
    sprite.Palette = writers::TestPalette();
    writers::DefGroup group;
    for (const std::string& name : frameNames) {
        writers::DefFrame frame;
        frame.Name = name;
        frame.FullWidth = frame.Width = 6;
        frame.FullHeight = frame.Height = 4;
        frame.Pixels = TestPicture(6, 4, seed++);
        group.Frames.push_back(frame);
    }
    sprite.Groups.push_back(group);
    return writers::WriteDef(sprite);
}

// The game of the user's guide: in GAME/DATA, the sprite archive holds
// circle.def (frames circle0, circle1) and letters.def (letterT, letterO);
// the bitmap archive holds title.pcx (8-bit) and sky.pcx (24-bit).
inline void WriteGame(const std::string& gameFolder, const std::string& dataName = "data",
                      const std::string& spriteLod = "gamesprites.lod", const std::string& bitmapLod = "gamebitmaps.lod") {
    const std::string data = gameFolder + "/" + dataName + "/";
    writers::WriteLod(data + spriteLod, {{"circle.def", GameSprite({"circle0.pcx", "circle1.pcx"}, 1), false},
                                         {"letters.def", GameSprite({"letterT.pcx", "letterO.pcx"}, 5), true}});
    const auto palette = writers::TestPalette();
    std::vector<uint8_t> bgr(8 * 3 * 3, 0x5a);
    writers::WriteLod(data + bitmapLod, {{"title.pcx", writers::LodImage8(4, 3, TestPicture(4, 3, 9), palette), true},
                                         {"sky.pcx", writers::LodImage24(8, 3, bgr), false}});
}

inline std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

using ShellRun = ProgramRun;

// Runs a POSIX shell command line in folder cwd, standard input empty; its output
// is kept in files below scratch (a folder ending in "/").
inline ShellRun RunShell(const std::string& cwd, const std::string& command, const std::string& scratch) {
    const std::string line = "cd " + ShellQuote(cwd) + " && " + command + " >" + ShellQuote(scratch + "out") + " 2>" +
                             ShellQuote(scratch + "err") + " </dev/null; echo $? >" + ShellQuote(scratch + "status");
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    ShellRun run;
    run.status = std::stoi(ReadText(scratch + "status"));
    run.out = ReadText(scratch + "out");
    run.err = ReadText(scratch + "err");
    return run;
}

#ifdef TOVREL_CLI_PATH
inline ShellRun RunCli(const std::string& cwd, const std::vector<std::string>& args, const std::string& scratch) {
    return RunProgram(cwd, TOVREL_CLI_PATH, args, scratch);
}

// The sprite archive job run by tovrel-cli --quiet in dir/run (its archive
// game/data/h3sprite.lod and objects.txt written there before), with a
// Tovrel.ini naming them and holding `keys` (lines ending in CR LF), these
// options, output root dir/root, scratch folder dir/scratch/.
inline ShellRun RunSpriteArchiveJob(const TempDir& dir, const std::string& keys,
                                    const std::vector<std::string>& options) {
    WriteFileText(dir / "run/Tovrel.ini", "[options]\r\nh3path=game\r\nspritelod=h3sprite.lod\r\n"
                                          "objectslist=objects.txt\r\n" + keys);
    std::vector<std::string> args{"--quiet", "--root", dir / "root"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("WholeH3spritelod");
    return RunCli(dir / "run", args, dir / "scratch/");
}
#endif

}  // namespace tovrel::testing
