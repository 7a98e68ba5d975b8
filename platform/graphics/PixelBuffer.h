#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Color.h"

namespace plat {

// A bitmap of 8-bit RGBA pixels, rows top to bottom, four bytes per pixel in the order red,
// green, blue, alpha, with straight (not premultiplied) alpha. Rows are packed: the stride is
// width * 4. Pixel operations (blur, colour matrices) work on this type.
class PixelBuffer {
public:
    static constexpr size_t kBytesPerPixel = 4;
    // Refuses (leaves the buffer empty) above this many pixels, so a file that claims a huge
    // size cannot make us allocate gigabytes.
    static constexpr size_t kMaxPixels = size_t{64} * 1024 * 1024;

    PixelBuffer() = default;
    // All pixels transparent black. Empty when a side is 0 or the size exceeds kMaxPixels.
    PixelBuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return size_t(width_) * kBytesPerPixel; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    size_t byteCount() const { return data_.size(); }
    uint8_t* row(int y) { return data_.data() + size_t(y) * stride(); }
    const uint8_t* row(int y) const { return data_.data() + size_t(y) * stride(); }
    uint8_t* pixel(int x, int y) { return row(y) + size_t(x) * kBytesPerPixel; }
    const uint8_t* pixel(int x, int y) const { return row(y) + size_t(x) * kBytesPerPixel; }

    struct Rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Rgba&) const = default;
    };
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba value);
    void fill(Rgba value);

    // A copy of the pixels of the rectangle (in pixels), clipped to the buffer.
    PixelBuffer cropped(int x, int y, int width, int height) const;

    // Source-over blend of one straight-alpha pixel onto the pixel at (x, y).
    void blend(int x, int y, Rgba source);
    // The same blend of one colour onto every pixel of [x0, x1) x [y0, y1), which must lie
    // inside the buffer.
    void blendRect(int x0, int y0, int x1, int y1, Rgba source);
    // The same blend of count source pixels (RGBA bytes, straight alpha) onto row y from x on;
    // the span must lie inside the buffer.
    void blendSpan(int x, int y, const uint8_t* source, int count);

    static Rgba fromColor(const Color& color);

    bool operator==(const PixelBuffer&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
};

}  // namespace plat
