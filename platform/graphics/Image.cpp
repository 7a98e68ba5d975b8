#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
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

// The files a name stands for, in the order they are tried: a name with an extension is the
// file; one without finds the variant for the screen's scale first, then @2x, @3x, plain PNG
// and JPEG.
std::vector<std::string> candidateFiles(const std::string& name, int screen) {
    std::vector<std::string> candidates;
    if (std::filesystem::path(name).has_extension()) {
        candidates.push_back(name);
        return candidates;
    }
    auto variant = [&](int s) { return s <= 1 ? name + ".png" : name + "@" + std::to_string(s) + "x.png"; };
    for (int s : {screen, 2, 3, 1}) {
        std::string file = variant(s);
        if (std::find(candidates.begin(), candidates.end(), file) == candidates.end()) candidates.push_back(file);
    }
    candidates.push_back(name + ".jpg");
    return candidates;
}

// The shipped pictures: the regular files (links followed) directly in the resources' image
// folder, listed once per folder, and the file each name was found under. The folder ships
// with the program and does not change while it runs, and a screen asks for many pictures by
// name, most of them not shipped (the pull-to-refresh strip alone asks for 26 on each list,
// each tried under up to five file names): one listing and one look-up per name answer them
// instead of a file-system look-up per candidate file. A folder that cannot be listed (other
// than a missing one), and a name below the folder, are asked file by file.
struct ShippedImages {
    std::filesystem::path resources;
    std::filesystem::path folder;
    bool listed = false;
    std::unordered_set<std::string> files;
    // "<name>\n<screen scale>" -> the file found, or nullopt for none.
    std::unordered_map<std::string, std::optional<std::filesystem::path>> found;

    void listFolderOf(const std::filesystem::path& resourceFolder) {
        resources = resourceFolder;
        folder = resourceFolder / "images";
        files.clear();
        found.clear();
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError)) files.insert(it->path().filename().string());
        }
        listed = !ec || ec == std::errc::no_such_file_or_directory;
    }

    std::optional<std::filesystem::path> lookUp(const std::string& name, int screen) {
        const bool answeredByListing = listed && name.find('/') == std::string::npos;
        for (const auto& file : candidateFiles(name, screen)) {
            if (answeredByListing ? files.count(file) > 0 : isRegularFile(folder / file)) return folder / file;
        }
        return std::nullopt;
    }

    static bool isRegularFile(const std::filesystem::path& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    }
};
ProcessLocal<ShippedImages> gShippedImages;

std::optional<std::filesystem::path> shippedImage(const std::string& name, int screen) {
    const auto resources = files::resourceDirectory();
    std::lock_guard lock(gShippedImages.mutex());
    auto& shipped = gShippedImages.get();
    if (shipped.resources.native() != resources.native()) shipped.listFolderOf(resources);
    if (!shipped.listed || name.find('/') != std::string::npos) return shipped.lookUp(name, screen);
    std::string key = name;
    key += '\n';
    key += std::to_string(screen);
    auto it = shipped.found.find(key);
    if (it == shipped.found.end()) it = shipped.found.emplace(std::move(key), shipped.lookUp(name, screen)).first;
    return it->second;
}

}  // namespace

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    auto data = files::readFile(path);
    if (!data) return nullptr;
    return imageWithData(*data, scaleFromFileName(path));
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
    const auto path = shippedImage(name, int(std::lround(Device::screenScale())));
    return path ? imageWithContentsOfFile(*path) : nullptr;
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
        context.saveState();
        if (command.clip) context.clipToRect(*command.clip);
        switch (command.kind) {
        case DrawCommand::Kind::FillRect: context.fillRect(command.rect, command.color); break;
        case DrawCommand::Kind::DrawImage:
            if (command.image) context.drawImage(*command.image, command.rect);
            break;
        case DrawCommand::Kind::DrawText:
        case DrawCommand::Kind::Mark: break;
        }
        context.restoreState();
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
