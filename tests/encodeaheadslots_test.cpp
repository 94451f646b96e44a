// The second thread's slots: whoever encodes a picture (the thread, or the
// job while it waits for the oldest), each file comes back in the order the
// pictures were started with the bytes one encoder gives; dropping what is
// out leaves the slots ready for the next pictures; sheets handed over are
// counted until they are collected.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "output/encodeahead.h"
#include "support/bitmap_support.h"

namespace tovrel {
namespace {

// A picture that differs from every other n, of a size that grows with n.
TBitmap NthPicture(int n) {
    TBitmap bitmap = testing::MakeBitmap(TPixelFormat::pf24bit, 3 + n % 7, 2 + n);
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < 3 * bitmap.Width(); ++x)
            bitmap.ScanLine(y)[x] = static_cast<uint8_t>(n * 31 + y * 7 + x);
    return bitmap;
}

std::vector<uint8_t> EncodedAlone(const TBitmap& bitmap) {
    TPngEncoder encoder;
    const std::span<const uint8_t> bytes = encoder.Encode(bitmap);
    return {bytes.begin(), bytes.end()};
}

TEST(EncodeAheadSlots, GiveEveryFileInOrderWhoeverEncodesIt) {
    EncodeAhead ahead;
    TPngEncoder here;
    std::vector<uint8_t> bytes;
    int collected = 0;
    // Rounds of every size up to full, each collected whole (the job takes
    // the pictures the thread has not begun) or one by one as they come.
    for (int round = 0; round < 40; ++round) {
        const int count = 1 + round % static_cast<int>(EncodeAhead::kSlots);
        for (int k = 0; k < count; ++k) {
            ahead.Next().CopyFrom(NthPicture(collected + k), nullptr);
            ahead.Start();
        }
        ASSERT_EQ(ahead.Out(), static_cast<size_t>(count));
        for (int k = 0; k < count; ++k, ++collected) {
            ahead.CollectOldest(bytes, here);
            ASSERT_EQ(bytes, EncodedAlone(NthPicture(collected))) << "picture " << collected;
        }
        EXPECT_EQ(ahead.Out(), 0u);
    }
}

TEST(EncodeAheadSlots, DroppedPicturesLeaveTheSlotsReady) {
    EncodeAhead ahead;
    TPngEncoder here;
    std::vector<uint8_t> bytes;
    for (int k = 0; k < static_cast<int>(EncodeAhead::kSlots); ++k) {
        ahead.Next().CopyFrom(NthPicture(k), nullptr);
        ahead.Start(k == 3 ? 1000 : 0);
    }
    EXPECT_EQ(ahead.HandedBytes(), 1000);
    ahead.CollectOldest(bytes, here);
    ahead.DropAll();
    EXPECT_EQ(ahead.Out(), 0u);
    EXPECT_EQ(ahead.HandedBytes(), 0);
    for (int k = 0; k < 3; ++k) {
        ahead.Next().CopyFrom(NthPicture(100 + k), nullptr);
        ahead.Start(10);
    }
    EXPECT_EQ(ahead.HandedBytes(), 30);
    for (int k = 0; k < 3; ++k) {
        ahead.CollectOldest(bytes, here);
        EXPECT_EQ(bytes, EncodedAlone(NthPicture(100 + k)));
    }
    EXPECT_EQ(ahead.HandedBytes(), 0);
}

}  // namespace
}  // namespace tovrel
