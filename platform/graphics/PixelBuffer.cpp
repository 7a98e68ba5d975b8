#include "platform/graphics/PixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace plat {

PixelBuffer::PixelBuffer(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (size_t(width) * size_t(height) > kMaxPixels) return;
    width_ = width;
    height_ = height;
    data_.assign(size_t(width) * size_t(height) * kBytesPerPixel, 0);
}

PixelBuffer::Rgba PixelBuffer::at(int x, int y) const {
    const uint8_t* p = pixel(x, y);
    return Rgba{p[0], p[1], p[2], p[3]};
}

void PixelBuffer::set(int x, int y, Rgba v) {
    uint8_t* p = pixel(x, y);
    p[0] = v.r;
    p[1] = v.g;
    p[2] = v.b;
    p[3] = v.a;
}

void PixelBuffer::fill(Rgba v) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set(x, y, v);
}

PixelBuffer PixelBuffer::cropped(int x, int y, int width, int height) const {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min<long>(long(x) + width, width_), y1 = std::min<long>(long(y) + height, height_);
    if (x1 <= x0 || y1 <= y0) return PixelBuffer{};
    PixelBuffer out(x1 - x0, y1 - y0);
    for (int row = y0; row < y1; ++row)
        std::copy_n(pixel(x0, row), size_t(x1 - x0) * kBytesPerPixel, out.row(row - y0));
    return out;
}

namespace {

// Source over destination for a source alpha strictly between 0 and 255.
PixelBuffer::Rgba sourceOver(PixelBuffer::Rgba s, PixelBuffer::Rgba d) {
    double sa = s.a / 255.0, da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    auto channel = [&](uint8_t sc, uint8_t dc) {
        double v = (sc * sa + dc * da * (1 - sa)) / oa;
        return uint8_t(std::clamp(std::lround(v), 0L, 255L));
    };
    return PixelBuffer::Rgba{channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b),
                             uint8_t(std::clamp(std::lround(oa * 255), 0L, 255L))};
}

}  // namespace

void PixelBuffer::blend(int x, int y, Rgba s) {
    if (s.a == 255) {
        set(x, y, s);
        return;
    }
    if (s.a == 0) return;
    set(x, y, sourceOver(s, at(x, y)));
}

void PixelBuffer::blendRect(int x0, int y0, int x1, int y1, Rgba s) {
    if (s.a == 0 || x1 <= x0 || y1 <= y0) return;
    if (s.a == 255) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, s);
        return;
    }
    // Over an opaque pixel each channel's result depends on that channel alone, so one table
    // per channel, filled by the very same arithmetic, answers those pixels exactly.
    uint8_t red[256], green[256], blue[256];
    uint8_t alpha = 255;
    for (int v = 0; v < 256; ++v) {
        const Rgba out = sourceOver(s, Rgba{uint8_t(v), uint8_t(v), uint8_t(v), 255});
        red[v] = out.r;
        green[v] = out.g;
        blue[v] = out.b;
        alpha = out.a;
    }
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = pixel(x0, y);
        for (int x = x0; x < x1; ++x, p += kBytesPerPixel) {
            if (p[3] == 255) {
                p[0] = red[p[0]];
                p[1] = green[p[1]];
                p[2] = blue[p[2]];
                p[3] = alpha;
            } else {
                const Rgba out = sourceOver(s, Rgba{p[0], p[1], p[2], p[3]});
                p[0] = out.r;
                p[1] = out.g;
                p[2] = out.b;
                p[3] = out.a;
            }
        }
    }
}

void PixelBuffer::blendSpan(int x, int y, const uint8_t* source, int count) {
    uint8_t* p = pixel(x, y);
    for (int i = 0; i < count; ++i, p += kBytesPerPixel, source += kBytesPerPixel) {
        const uint8_t a = source[3];
        if (a == 255) {
            std::copy_n(source, kBytesPerPixel, p);
        } else if (a != 0) {
            const Rgba out = sourceOver(Rgba{source[0], source[1], source[2], a}, Rgba{p[0], p[1], p[2], p[3]});
            p[0] = out.r;
            p[1] = out.g;
            p[2] = out.b;
            p[3] = out.a;
        }
    }
}

PixelBuffer::Rgba PixelBuffer::fromColor(const Color& c) {
    auto q = [](double v) { return uint8_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return Rgba{q(c.red), q(c.green), q(c.blue), q(c.alpha)};
}

}  // namespace plat
