#include "platform/graphics/PixelOperations.h"

#include <algorithm>
#include <vector>

namespace plat::pixelops {

bool boxConvolveEdgeExtend(const PixelBuffer& src, PixelBuffer& dst, int kernelHeight, int kernelWidth) {
    if (src.empty() || kernelHeight < 1 || kernelWidth < 1) return false;
    if (kernelHeight % 2 == 0) ++kernelHeight;
    if (kernelWidth % 2 == 0) ++kernelWidth;
    const int rx = kernelWidth / 2, ry = kernelHeight / 2;
    const int w = src.width(), h = src.height();
    const uint32_t area = uint32_t(kernelWidth) * uint32_t(kernelHeight);
    // Exact division of a 32-bit value by the area as one multiplication: with
    // m = floor((2^64 - 1) / area) + 1, the top 64 bits of n * m are n / area for every n < 2^32.
    // (A 1 x 1 box divides by 1, where m would not fit.)
    const uint64_t reciprocal = area > 1 ? UINT64_MAX / area + 1 : 0;
    auto divideByArea = [reciprocal](uint32_t n) {
        if (reciprocal == 0) return n;
        return uint32_t((static_cast<unsigned __int128>(reciprocal) * n) >> 64);
    };
    PixelBuffer out(w, h);
    // Running sums per column (down the rows) and along the row; the rounding happens once
    // over the whole area. Unsigned wrap-around in the running updates cancels out.
    std::vector<uint32_t> columnSums(size_t(w) * 4);
    auto clampX = [&](int x) { return std::clamp(x, 0, w - 1); };
    auto clampY = [&](int y) { return std::clamp(y, 0, h - 1); };
    for (int k = -ry; k <= ry; ++k) {
        const uint8_t* row = src.row(clampY(k));
        for (size_t i = 0; i < columnSums.size(); ++i) columnSums[i] += row[i];
    }
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            const uint8_t* leaving = src.row(clampY(y - 1 - ry));
            const uint8_t* entering = src.row(clampY(y + ry));
            for (size_t i = 0; i < columnSums.size(); ++i) columnSums[i] += uint32_t(entering[i]) - leaving[i];
        }
        uint32_t sums[4] = {0, 0, 0, 0};
        for (int k = -rx; k <= rx; ++k)
            for (int c = 0; c < 4; ++c) sums[c] += columnSums[size_t(clampX(k)) * 4 + c];
        for (int x = 0; x < w; ++x) {
            uint8_t* p = out.pixel(x, y);
            for (int c = 0; c < 4; ++c) p[c] = uint8_t(divideByArea(sums[c] + area / 2));
            const size_t leaving = size_t(clampX(x - rx)) * 4, entering = size_t(clampX(x + rx + 1)) * 4;
            for (int c = 0; c < 4; ++c) sums[c] += columnSums[entering + c] - columnSums[leaving + c];
        }
    }
    dst = std::move(out);
    return true;
}

bool matrixMultiply(const PixelBuffer& src, PixelBuffer& dst, const std::array<int16_t, 16>& matrix, int32_t divisor) {
    if (src.empty() || divisor == 0) return false;
    PixelBuffer out(src.width(), src.height());
    const size_t count = size_t(src.width()) * size_t(src.height());
    const uint8_t* in = src.data();
    uint8_t* o = out.data();
    for (size_t i = 0; i < count; ++i, in += 4, o += 4) {
        for (int channel = 0; channel < 4; ++channel) {
            int32_t sum = 0;
            for (int input = 0; input < 4; ++input) sum += int32_t(in[input]) * matrix[size_t(input) * 4 + channel];
            o[channel] = uint8_t(std::clamp<int32_t>(sum / divisor, 0, 255));
        }
    }
    dst = std::move(out);
    return true;
}

}  // namespace plat::pixelops
