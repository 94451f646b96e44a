// The files of a run that lie beside sprites' folders, where outputs of
// different kinds and sprites meet: sheets (their picture and JSON), the
// frames of sprites without a folder of their own, and animated previews.
// None of them ever replaces a file of another kind that the run wrote, nor
// a sheet's file another sprite's (the animations "X.anim.json" of a sprite
// X are the atlas of a sprite "X.anim").
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovrel {

enum class SharedFile { Sheet, LooseFrame, Preview };
// "a sheet", "a frame", "a preview", for messages.
std::string_view SharedFileText(SharedFile kind);

class SharedFiles {
public:
    // Claims the paths for one output of `kind` (owner: the sprite's sheet
    // path, for sheets; empty otherwise): gives the kind the run already
    // wrote under one of them (in any letter case) when that is another
    // kind, or the same kind of another owner, and claims none; else
    // records them all and gives none.
    std::optional<SharedFile> Claim(std::initializer_list<std::string_view> paths, SharedFile kind,
                                    std::string_view owner = {});

private:
    struct Entry {
        SharedFile Kind;
        std::string Owner;  // folded
    };
    std::unordered_map<std::string, Entry> files_;  // by folded path
};

}  // namespace tovrel
