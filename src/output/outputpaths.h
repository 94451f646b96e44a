// Where a run's outputs lie: every path below the output root is built here
// from uncut components, a name "less its last four characters" (its
// extension with the dot) made safe as one path component, the 255 cut
// applied where the jobs cut, and each path checked to lie inside the root.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tovrel {

// The name without its last four characters; empty for four or fewer.
std::string LessLastFour(std::string_view name);

// SafeName(LessLastFour(name)): the shortening comes first, so that what is
// left (for instance ".." of "...def") is what gets checked.
std::string OutputComponent(std::string_view name);

// The output folder of the archive jobs, cut to its first 255 characters as
// the archive jobs do. The cut never reaches into the root, and a component
// that the cut leaves half (such as ".." of "..x") is made safe again, so the
// result stays below root.
std::string CutOutputFolder(const std::string& root, const std::string& folder);

// Where one sprite's files go.
struct SpriteTarget {
    std::string Folder;     // its frames' folder: ends in a separator unless the 255 cut took it
    std::string SheetBase;  // its sheet's path without ".png"/".json"/".anim.json"; empty when it gets none
    std::string NoSheet;    // why it gets none, for a warning; empty when it gets one
    std::string Parent;     // the folder that holds its folder (its frames' folder when it has none)
};

// The paths of a run below one output root (ending in a separator).
class OutputPaths {
public:
    explicit OutputPaths(std::string root) : root_(std::move(root)) {}
    const std::string& Root() const { return root_; }

    // The folder of a run named after an archive or list: root + its name less
    // its last four characters, made safe, + separator; cut to 255 characters
    // as the archive jobs cut it.
    std::string RunFolder(std::string_view archiveOrList) const;
    // A sprite of the sprite archive job: RunFolder + the sprite's name less
    // its last four characters, made safe, + separator, cut to 255 characters.
    SpriteTarget ArchiveSprite(const std::string& runFolder, std::string_view spriteName) const;
    // An object of the map objects job: root + "mapobjects" + its type's name
    // + its name less its last four characters, made safe; never cut.
    SpriteTarget MapObject(std::string_view typeName, std::string_view objectName) const;
    // The folder where the map objects job writes.
    std::string MapObjectsFolder() const;
    // A file in a folder made here: its name less its last four characters,
    // made safe, + extension. Raises when the result would not lie inside the root.
    std::string File(const std::string& folder, std::string_view name, std::string_view extension) const;

    // Raises when path does not lie inside the root: it must start with the
    // root and hold no "." or ".." step after it.
    void RequireInside(const std::string& path) const;

private:
    SpriteTarget Sprite(std::string folder, const std::string& uncut, const std::string& parent,
                        const std::string& component) const;

    std::string root_;
};

}  // namespace tovrel
