#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"

namespace plat {

std::shared_ptr<Image> Image::withPixels(PixelBuffer buffer, double scale) {
    if (buffer.empty() || !(scale > 0)) return nullptr;
    auto image = std::make_shared<Image>();
    image->scale = scale;
    image->size = Size{buffer.width() / scale, buffer.height() / scale};
    image->pixels = std::make_shared<const PixelBuffer>(std::move(buffer));
    return image;
}

const std::shared_ptr<const PixelBuffer>& Image::Deferred::pixels() {
    std::call_once(once_, [this] {
        pixels_ = std::make_shared<const PixelBuffer>(draw_());
        draw_ = nullptr;  // lets go of what the drawing held on to
    });
    return pixels_;
}

std::shared_ptr<Image> Image::withDeferredPixels(Size size, double scale, std::function<PixelBuffer()> draw) {
    if (!(scale > 0) || !draw) return nullptr;
    auto image = std::make_shared<Image>();
    image->size = size;
    image->scale = scale;
    image->deferred = std::make_shared<Deferred>(std::move(draw));
    return image;
}

std::shared_ptr<const PixelBuffer> Image::drawnPixels() const {
    if (pixels) return pixels;
    if (deferred) return deferred->pixels();
    return nullptr;
}

std::shared_ptr<Image> Image::withPicture(Picture picture, Size size, double scale) {
    auto image = std::make_shared<Image>();
    image->size = size;
    image->scale = scale > 0 ? scale : 1.0;
    image->picture = std::make_shared<const Picture>(std::move(picture));
    return image;
}

std::shared_ptr<Image> Image::imageWithData(const Bytes& data, double scale) {
    auto pixels = codec::decode(data);
    if (!pixels) return nullptr;
    return withPixels(std::move(*pixels), scale);
}

namespace {

// "name@2x.png" -> 2; 1 without a suffix.
double scaleFromFileName(const std::filesystem::path& path) {
    std::string stem = path.stem().string();
    auto at = stem.rfind('@');
    if (at == std::string::npos || stem.size() < at + 3 || stem.back() != 'x') return 1.0;
    std::string digits = stem.substr(at + 1, stem.size() - at - 2);
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return 1.0;
    return digits[0] - '0';
}

}  // namespace

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    auto data = files::readFile(path);
    if (!data) return nullptr;
    return imageWithData(*data, scaleFromFileName(path));
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
    std::vector<std::string> candidates;
    if (std::filesystem::path(name).has_extension()) {
        candidates.push_back(name);
    } else {
        int screen = int(std::lround(Device::screenScale()));
        auto variant = [&](int s) { return s <= 1 ? name + ".png" : name + "@" + std::to_string(s) + "x.png"; };
        for (int s : {screen, 2, 3, 1}) {
            std::string file = variant(s);
            if (std::find(candidates.begin(), candidates.end(), file) == candidates.end()) candidates.push_back(file);
        }
        candidates.push_back(name + ".jpg");
    }
    for (const auto& file : candidates) {
        auto path = files::resourcePath("images/" + file);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        return imageWithContentsOfFile(path);
    }
    return nullptr;
}

int Image::pixelWidth() const {
    if (pixels) return pixels->width();
    return int(std::lround(size.width * scale));
}

int Image::pixelHeight() const {
    if (pixels) return pixels->height();
    return int(std::lround(size.height * scale));
}

PixelBuffer Image::bitmap() const {
    if (auto drawn = drawnPixels()) return *drawn;
    if (!picture) return PixelBuffer{};
    ImageContext context(size, false, scale);
    for (const auto& command : picture->commands) {
        switch (command.kind) {
        case DrawCommand::Kind::FillRect: context.fillRect(command.rect, command.color); break;
        case DrawCommand::Kind::DrawImage:
            if (command.image) context.drawImage(*command.image, command.rect);
            break;
        case DrawCommand::Kind::DrawText:
        case DrawCommand::Kind::Mark: break;
        }
    }
    return std::move(context.pixels());
}

std::shared_ptr<Image> Image::croppedToRect(Rect pixelRect) const {
    if (!hasBitmap()) return nullptr;
    Rect r = rectIntersection(pixelRect, Rect{0, 0, double(pixelWidth()), double(pixelHeight())});
    if (r.isEmpty()) return nullptr;
    int x0 = int(std::floor(r.minX())), y0 = int(std::floor(r.minY()));
    int x1 = int(std::ceil(r.maxX())), y1 = int(std::ceil(r.maxY()));
    const auto drawn = drawnPixels();
    PixelBuffer source = drawn ? PixelBuffer{} : bitmap();
    const PixelBuffer& from = drawn ? *drawn : source;
    return withPixels(from.cropped(x0, y0, x1 - x0, y1 - y0), scale);
}

std::shared_ptr<Image> Image::scaledToSize(Size points, double newScale) const {
    if (!hasBitmap() || points.width <= 0 || points.height <= 0) return nullptr;
    ImageContext context(points, false, newScale);
    context.drawImage(*this, Rect{0, 0, points.width, points.height});
    return context.image();
}

std::optional<Bytes> imagePNGRepresentation(const Image& image) {
    if (!image.hasBitmap()) return std::nullopt;
    if (auto drawn = image.drawnPixels()) return codec::encodePng(*drawn);
    return codec::encodePng(image.bitmap());
}

std::optional<Bytes> imageJPEGRepresentation(const Image& image, double quality) {
    if (!image.hasBitmap()) return std::nullopt;
    if (auto drawn = image.drawnPixels()) return codec::encodeJpeg(*drawn, quality);
    return codec::encodeJpeg(image.bitmap(), quality);
}

}  // namespace plat
