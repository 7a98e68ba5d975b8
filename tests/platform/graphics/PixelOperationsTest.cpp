/*
 * Checks the box blur and the colour matrix on raw pixel buffers. Small hand-worked rows fix the
 * rounding and edge rules, and a slow reference version then confirms the blur on random data of
 * many shapes. Both operations return whether they ran and write to an output buffer.
 */
#include <random>

#include <gtest/gtest.h>

#include "platform/graphics/PixelOperations.h"

namespace {

using plat::PixelBuffer;
namespace pixelops = plat::pixelops;

// Makes a buffer one pixel high with the same value in all four channels, so comparing rows checks
// alpha along with the colours.
PixelBuffer row(std::initializer_list<uint8_t> values) {
    PixelBuffer p(int(values.size()), 1);
    int x = 0;
    for (uint8_t v : values) p.set(x++, 0, {v, v, v, v});
    return p;
}

// The definition, written the slow way: every box summed afresh, edges repeated.
PixelBuffer referenceBox(const PixelBuffer& src, int kh, int kw) {
    PixelBuffer out(src.width(), src.height());
    // Use this reference with odd box sizes only. The loops visit 2 * (kh / 2) + 1 rows, which
    // equals kh for 5 (-2 to 2) but is 3 for 2, and the area would no longer match the pixels
    // summed.
    const int area = kh * kw;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = -kh / 2; dy <= kh / 2; ++dy)
                    for (int dx = -kw / 2; dx <= kw / 2; ++dx) {
                        int sx = std::clamp(x + dx, 0, src.width() - 1), sy = std::clamp(y + dy, 0, src.height() - 1);
                        sum += src.pixel(sx, sy)[c];
                    }
                // Adding half the area before dividing rounds to nearest: with area 3, a sum of 1
                // gives 2 / 3 = 0 and a sum of 2 gives 3 / 3 = 1.
                out.pixel(x, y)[c] = uint8_t((sum + area / 2) / area);
            }
    return out;
}

TEST(PixelOperations, BoxAveragesWithRepeatedEdgesAndRoundsHalfUp) {
    PixelBuffer out;
    ASSERT_TRUE(pixelops::boxConvolveEdgeExtend(row({0, 255, 0}), out, 1, 3));
    EXPECT_EQ(out, row({85, 85, 85}));  // the edge pixel 0 counts twice at either end
    ASSERT_TRUE(pixelops::boxConvolveEdgeExtend(row({0, 0, 1}), out, 1, 3));
    EXPECT_EQ(out, row({0, 0, 1}));  // 1/3 rounds to 0, 2/3 to 1
    ASSERT_TRUE(pixelops::boxConvolveEdgeExtend(row({0, 3, 0, 0}), out, 1, 2));  // 2 counts as 3
    EXPECT_EQ(out, row({1, 1, 1, 0}));
}

TEST(PixelOperations, BoxMatchesTheDefinitionOnRandomBuffersAndBoxes) {
    // The fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Includes boxes larger than the picture, where most samples are repeated edge pixels, and a 1
    // x 1 box, which must return the source unchanged.
    const struct { int w, h, kh, kw; } cases[] = {{1, 1, 3, 3}, {5, 4, 3, 3}, {7, 3, 1, 5}, {4, 9, 9, 1},
                                                  {6, 6, 13, 13}, {16, 11, 5, 7}, {3, 17, 39, 39},
                                                  {4, 3, 1, 1}};
    for (const auto& c : cases) {
        PixelBuffer src(c.w, c.h);
        for (size_t i = 0; i < src.byteCount(); ++i) src.data()[i] = uint8_t(random());
        PixelBuffer out;
        ASSERT_TRUE(pixelops::boxConvolveEdgeExtend(src, out, c.kh, c.kw));
        EXPECT_EQ(out, referenceBox(src, c.kh, c.kw)) << c.w << "x" << c.h << " box " << c.kh << "x" << c.kw;
    }
}

TEST(PixelOperations, RefusesEmptySourcesAndBoxesAndZeroDivisors) {
    // Filled beforehand so the last check can show that refused calls leave the output alone.
    PixelBuffer out = row({9});
    EXPECT_FALSE(pixelops::boxConvolveEdgeExtend(PixelBuffer{}, out, 3, 3));
    EXPECT_FALSE(pixelops::boxConvolveEdgeExtend(row({1, 2}), out, 0, 3));
    EXPECT_FALSE(pixelops::matrixMultiply(row({1}), out, {}, 0));
    EXPECT_EQ(out, row({9}));
}

TEST(PixelOperations, MatrixSumsWeightedInputsTruncatesAndClamps) {
    PixelBuffer src(1, 1);
    src.set(0, 0, {100, 50, 20, 255});
    // out r = (r·256 + g·128) / 256, out g = (r·-256 + g·1) / 256, out b = b·3 / 2, alpha kept.
    std::array<int16_t, 16> m{};
    // The index is input channel * 4 + output channel: this line feeds red and green into the
    // output's red.
    m[0 * 4 + 0] = 256; m[1 * 4 + 0] = 128;
    m[0 * 4 + 1] = -256; m[1 * 4 + 1] = 1;
    m[2 * 4 + 2] = 384;
    m[3 * 4 + 3] = 256;
    PixelBuffer out;
    ASSERT_TRUE(pixelops::matrixMultiply(src, out, m, 256));
    // Red is (25600 + 6400) / 256 = 125, green is (-25600 + 50) / 256, which is negative and
    // clamps to 0, and blue is 20 * 384 / 256 = 30.
    EXPECT_EQ(out.at(0, 0), (PixelBuffer::Rgba{125, 0, 30, 255}));

    // (3·85) / 256 = 0.996 truncates to 0; 255·2 clamps to 255.
    std::array<int16_t, 16> small{};
    small[0] = 85; small[1 * 4 + 1] = 512;
    src.set(0, 0, {3, 255, 0, 0});
    ASSERT_TRUE(pixelops::matrixMultiply(src, out, small, 256));
    EXPECT_EQ(out.at(0, 0), (PixelBuffer::Rgba{0, 255, 0, 0}));
}

}  // namespace
