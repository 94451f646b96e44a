#include "common/nearestname.h"

#include <algorithm>

#include "platform/asciicase.h"

namespace tovrel {
namespace {

// Letters changed, added, dropped or swapped with their neighbour, any case.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = FoldAscii(a[i - 1]) == FoldAscii(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && FoldAscii(a[i - 1]) == FoldAscii(b[j - 2]) && FoldAscii(a[i - 2]) == FoldAscii(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string_view>& known) {
    std::string best;
    size_t bestDistance = 0;
    for (std::string_view candidate : known) {
        const size_t distance = EditDistance(name, candidate);
        // Near enough to be a slip, not a different word.
        const size_t allowed = std::min<size_t>(2, std::max<size_t>(1, candidate.size() / 3));
        if (distance == 0 || distance > allowed) continue;
        if (best.empty() || distance < bestDistance) {
            best = std::string(candidate);
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace tovrel
