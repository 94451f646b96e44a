/*
 * Builds the paths of a run as strings, without touching the disk. Names are shortened and made
 * safe first, then joined to the root; archive sprites' folders are also cut to 255 characters.
 * Sprite then decides whether a target gets a sheet, and RequireInside raises for a path that
 * leaves the root.
 */
#include "output/outputpaths.h"

#include <algorithm>

#include "common/shortstring.h"
#include "common/cp1252.h"
#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "platform/files.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

constexpr char kSeparator = '\\';

}  // namespace


std::string LessLastFour(std::string_view name) {
    // "ab.def" gives "ab", and ".def" gives an empty string, which Sprite takes as having no
    // folder of its own.
    return name.size() <= 4 ? std::string() : std::string(name.substr(0, name.size() - 4));
}

std::string OutputComponent(std::string_view name) { return SafeName(LessLastFour(name)); }

std::string CutOutputFolder(const std::string& root, const std::string& folder) {
    if (folder.size() <= kShortStringMax) return folder;
    // A root of 255 characters or more is kept whole and everything after it dropped; otherwise
    // the first 255 characters stay, which can take the closing separator away.
    std::string cut = folder.size() > root.size() && root.size() >= kShortStringMax
                          ? folder.substr(0, root.size())
                          : CutTo255(folder);
    // The last component may now be a piece of a safe name that is not safe itself.
    const size_t lastSeparator = cut.find_last_of("\\/");
    const size_t start = (lastSeparator == std::string::npos) ? 0 : lastSeparator + 1;
    // Only a piece behind the root is made safe again; the root's own last component must stay as
    // given. A cut just after a separator leaves no piece.
    if (start < cut.size() && start >= root.size()) {
        const std::string piece = cut.substr(start);
        cut = cut.substr(0, start) + SafeName(piece);
    }
    return cut;
}

std::string OutputPaths::RunFolder(std::string_view archiveOrList) const {
    return root_ + OutputComponent(archiveOrList) + kSeparator;
}

SpriteTarget OutputPaths::Sprite(std::string folder, const std::string& uncut, const std::string& parent,
                                 const std::string& component) const {
    RequireInside(folder);
    SpriteTarget target;
    target.Folder = std::move(folder);
    target.Parent = component.empty() ? target.Folder : parent;
    if (component.empty()) {
        target.NoSheet = "has no folder of its own (its name has four characters or fewer), so its frames lie in \"" +
                         PathForMessage(parent) + "\" and it gets no sheet";
    } else if (target.Folder != uncut) {
        target.NoSheet = "gets no sheet: the path of its folder passes 255 characters and was cut; choose a "
                         "shorter output root";
    } else {
        // The sheet's files are named as the JSON can name them: where the
        // system keeps names as bytes and the sprite's name is not UTF-8,
        // its Windows-1252 letters are written in UTF-8.
        target.SheetBase = parent + (platform::FileNameAsUtf8(component) ? component : Cp1252ToUtf8(component));
        RequireInside(target.SheetBase);
    }
    return target;
}

SpriteTarget OutputPaths::ArchiveSprite(const std::string& runFolder, std::string_view spriteName) const {
    const std::string component = OutputComponent(spriteName);
    const std::string uncut = runFolder + component + kSeparator;
    return Sprite(CutOutputFolder(root_, uncut), uncut, runFolder, component);
}

std::string OutputPaths::MapObjectsFolder() const { return root_ + "mapobjects" + kSeparator; }

SpriteTarget OutputPaths::MapObject(std::string_view typeName, std::string_view objectName) const {
    const std::string parent = MapObjectsFolder() + SafeName(typeName) + kSeparator;
    const std::string component = OutputComponent(objectName);
    // Passing the same string as folder and uncut form tells Sprite that nothing was cut.
    const std::string folder = parent + component + kSeparator;
    return Sprite(folder, folder, parent, component);
}

std::string OutputPaths::File(const std::string& folder, std::string_view name, std::string_view extension) const {
    std::string path = folder + OutputComponent(name);
    path += extension;
    RequireInside(path);
    return path;
}

void OutputPaths::RequireInside(const std::string& path) const {
    // The comparison relies on the root's closing separator: without it, root "out" would also
    // accept "outside".
    bool inside = path.size() >= root_.size() && path.compare(0, root_.size(), root_) == 0;
    size_t start = root_.size();
    // Each step between separators is tested whole: below "out\", the path "out\a\..\b" fails at
    // its second step, while a name such as "a..b" passes. Empty steps pass too, so a path may end
    // in a separator.
    while (inside && start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string_view step(path.data() + start, end - start);
        if (step == "." || step == "..") inside = false;
        start = end + 1;
    }
    if (!inside)
        throw Exception("the output path \"" + path + "\" would lie outside the output root \"" + root_ +
                        "\": nothing was written there");
}

}  // namespace tovrel
