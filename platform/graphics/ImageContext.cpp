#include "platform/graphics/ImageContext.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Device.h"

namespace plat {

ImageContext::ImageContext(Size size, bool opaque, double scale, bool recordOnly)
    : size(size), opaque(opaque), scale(scale > 0 ? scale : Device::screenScale()), recordOnly(recordOnly) {
    state_.clip = Rect{0, 0, size.width, size.height};
    if (recordOnly) return;
    int w = int(std::lround(size.width * this->scale)), h = int(std::lround(size.height * this->scale));
    pixels_ = PixelBuffer(w, h);
    if (opaque) pixels_.fill(PixelBuffer::Rgba{0, 0, 0, 255});
}

void ImageContext::translateBy(double dx, double dy) {
    state_.offset.x += dx;
    state_.offset.y += dy;
}

void ImageContext::clipToRect(Rect rect) {
    state_.clip = rectIntersection(state_.clip, toSurface(rect));
}

void ImageContext::saveState() { saved_.push_back(state_); }

void ImageContext::restoreState() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

Rect ImageContext::toSurface(Rect rect) const { return rect.offsetBy(state_.offset.x, state_.offset.y); }

bool ImageContext::pixelSpan(Rect r, int& x0, int& y0, int& x1, int& y1) const {
    Rect visible = rectIntersection(r, state_.clip);
    if (visible.isEmpty() || pixels_.empty()) return false;
    // Pixel i is covered when its centre (i + 0.5) / scale lies in [min, max).
    auto first = [&](double v) { return int(std::ceil(v * scale - 0.5)); };
    x0 = std::max(first(visible.minX()), 0);
    y0 = std::max(first(visible.minY()), 0);
    x1 = std::min(first(visible.maxX()), pixels_.width());
    y1 = std::min(first(visible.maxY()), pixels_.height());
    return x0 < x1 && y0 < y1;
}

void ImageContext::fillRect(Rect rect, Color color) {
    Rect r = toSurface(rect);
    picture_.commands.push_back(DrawCommand{DrawCommand::Kind::FillRect, r, color, nullptr, {}, state_.clip});
    int x0, y0, x1, y1;
    if (recordOnly || !pixelSpan(r, x0, y0, x1, y1)) return;
    pixels_.blendRect(x0, y0, x1, y1, PixelBuffer::fromColor(color));
}

namespace {

// Bilinear sample at source pixel coordinates (u, v), edges repeated, interpolated with
// premultiplied alpha so transparent neighbours do not bleed their colour.
PixelBuffer::Rgba sample(const PixelBuffer& src, double u, double v) {
    u = std::clamp(u, 0.0, double(src.width() - 1));
    v = std::clamp(v, 0.0, double(src.height() - 1));
    int ux = int(std::floor(u)), vy = int(std::floor(v));
    double fx = u - ux, fy = v - vy;
    const double eps = 1e-9;
    if (fx < eps && fy < eps) return src.at(ux, vy);
    int ux1 = std::min(ux + 1, src.width() - 1), vy1 = std::min(vy + 1, src.height() - 1);
    const PixelBuffer::Rgba p[4] = {src.at(ux, vy), src.at(ux1, vy), src.at(ux, vy1), src.at(ux1, vy1)};
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    double a = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        double pa = p[i].a / 255.0;
        a += w[i] * pa;
        r += w[i] * p[i].r * pa;
        g += w[i] * p[i].g * pa;
        b += w[i] * p[i].b * pa;
    }
    if (a <= 0) return PixelBuffer::Rgba{0, 0, 0, 0};
    auto q = [](double c) { return uint8_t(std::clamp(std::lround(c), 0L, 255L)); };
    return PixelBuffer::Rgba{q(r / a), q(g / a), q(b / a), q(a * 255)};
}

}  // namespace

void ImageContext::drawImage(const Image& image, Rect rect) {
    Rect r = toSurface(rect);
    auto shared = std::make_shared<const Image>(image);
    picture_.commands.push_back(DrawCommand{DrawCommand::Kind::DrawImage, r, Color{}, shared, {}, state_.clip});
    int x0, y0, x1, y1;
    if (recordOnly || r.width() <= 0 || r.height() <= 0 || !pixelSpan(r, x0, y0, x1, y1)) return;
    const auto drawn = image.drawnPixels();
    PixelBuffer replayed;
    if (!drawn) replayed = image.bitmap();
    const PixelBuffer& src = drawn ? *drawn : replayed;
    if (src.empty()) return;
    // Destination pixel rectangle in fractional pixels; each destination centre maps back to
    // a position in the source bitmap.
    double rx = r.minX() * scale, ry = r.minY() * scale;
    double sx = src.width() / (r.width() * scale), sy = src.height() / (r.height() * scale);
    if (sx == 1.0 && sy == 1.0 && rx == std::floor(rx) && ry == std::floor(ry)) {
        // Pixel for pixel (a picture drawn at its own size on whole pixels): every destination
        // centre falls on a source centre, so the sample is the source pixel itself.
        const int dx = int(rx), dy = int(ry);
        const int from = std::max(x0, dx), to = std::min(x1, dx + src.width());
        for (int y = y0; y < y1; ++y) {
            const int v = std::clamp(y - dy, 0, src.height() - 1);
            for (int x = x0; x < from; ++x) pixels_.blend(x, y, src.at(0, v));
            if (from < to) pixels_.blendSpan(from, y, src.pixel(from - dx, v), to - from);
            for (int x = std::max(to, x0); x < x1; ++x) pixels_.blend(x, y, src.at(src.width() - 1, v));
        }
        return;
    }
    for (int y = y0; y < y1; ++y) {
        double v = (y + 0.5 - ry) * sy - 0.5;
        for (int x = x0; x < x1; ++x) {
            double u = (x + 0.5 - rx) * sx - 0.5;
            pixels_.blend(x, y, sample(src, u, v));
        }
    }
}

void ImageContext::drawText(const std::string& text, Rect rect, Color color) {
    picture_.commands.push_back(DrawCommand{DrawCommand::Kind::DrawText, toSurface(rect), color, nullptr, text});
}

void ImageContext::mark(const std::string& what, Rect rect) {
    picture_.commands.push_back(DrawCommand{DrawCommand::Kind::Mark, toSurface(rect), Color{}, nullptr, what});
}

std::shared_ptr<Image> ImageContext::image() const {
    auto out = std::make_shared<Image>();
    out->size = size;
    out->scale = scale;
    if (!recordOnly && !pixels_.empty()) out->pixels = std::make_shared<const PixelBuffer>(pixels_);
    out->picture = std::make_shared<const Picture>(picture_);
    return out;
}

}  // namespace plat
