// The animated previews of a sprite (one APNG per group, beside its folder),
// planned from its frames' headers before anything is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

class TKvDefWrapper;

// One group's preview: its frames (flat numbers FirstFrame on) and the
// canvas, the largest full width by the largest full height of its frames.
struct PreviewGroup {
    int32_t Group = 0;       // its position among the sprite's groups
    int32_t FirstFrame = 0;
    int32_t Frames = 0;
    int32_t Width = 1;
    int32_t Height = 1;
};

struct PreviewPlan {
    std::vector<PreviewGroup> Groups;  // the groups that have frames, in order
    int64_t Bytes = 0;                 // the most bytes their files take
    std::string TooLarge;              // why the previews would be absurd; empty when they are not
};

// Most pixels of one preview's canvas, as of one frame: it keeps the two
// canvases a preview is made with below 64 MiB each.
inline constexpr int64_t kMaxPreviewCanvasPixels = int64_t{1} << 26;

// The previews of the sprite's groups. A frame whose header cannot be read
// counts as 0 x 0 here (drawing it raises in turn). The sprite's frame count
// must already be bounded (RequireBoundedOutput).
PreviewPlan PlanPreviews(TKvDefWrapper& sprite);

// A preview's path: the sprite's sheet base, "-", the group's number, ".png".
std::string PreviewPath(const std::string& sheetBase, int32_t group);

}  // namespace tovrel
