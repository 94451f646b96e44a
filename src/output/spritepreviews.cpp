/*
 * Splits a sprite's frames into one preview per group from their headers alone, sizes each canvas,
 * bounds the total bytes and names the files.
 */
#include "output/spritepreviews.h"

#include <algorithm>
#include <limits>

#include "common/exceptions.h"
#include "common/pngencoder.h"
#include "def/kvdef.h"

namespace tovrel {

PreviewPlan PlanPreviews(TKvDefWrapper& sprite) {
    PreviewPlan plan;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        const int32_t group = sprite.GroupOfFrame(f);
        // Relies on a group's frames being adjacent: groups 0, 0, 2 give group 0 two frames from
        // 0, and group 2 one frame from 2.
        if (plan.Groups.empty() || plan.Groups.back().Group != group) plan.Groups.push_back({group, f, 0, 1, 1});
        PreviewGroup& g = plan.Groups.back();
        // Counted before the header is read, so FirstFrame + Frames - 1 is the group's last frame
        // even when a header raises.
        ++g.Frames;
        try {
            const TDefFrameHeader header = sprite.FrameHeader(f);
            g.Width = std::max(g.Width, header.FullWidth);
            g.Height = std::max(g.Height, header.FullHeight);
        } catch (const Exception&) {
            // Takes no room; drawing the frame raises.
        }
    }
    constexpr int64_t kAbsurd = std::numeric_limits<int64_t>::max() / 4;
    for (const PreviewGroup& g : plan.Groups) {
        // Widened before multiplying, as the product may pass 32 bits. 8192 x 8192 is exactly 2^26
        // and passes; 8193 x 8192 does not.
        const int64_t pixels = int64_t{g.Width} * g.Height;
        if (pixels > kMaxPreviewCanvasPixels) {
            plan.TooLarge = "the frames of group " + std::to_string(g.Group) + " would make a canvas of " +
                            std::to_string(g.Width) + " x " + std::to_string(g.Height) + " pixels, more than " +
                            std::to_string(kMaxPreviewCanvasPixels);
            return plan;
        }
        plan.Bytes = std::min(kAbsurd, plan.Bytes + ApngBytes(g.Width, g.Height, g.Frames));
    }
    return plan;
}

std::string PreviewPath(const std::string& sheetBase, int32_t group) {
    return sheetBase + "-" + std::to_string(group) + ".png";
}

}  // namespace tovrel
