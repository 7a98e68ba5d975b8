#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Types.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/Picture.h"

namespace plat {

// An immutable picture with a size in points and a scale (pixels per point). Its content is
// a bitmap (decoded or drawn), a recorded drawing (a rendered view tree), or nothing (an
// empty image). Images are shared: hand them around as shared_ptr<const Image>.
class Image {
public:
    Size size;
    double scale = 1.0;
    std::shared_ptr<const PixelBuffer> pixels;
    std::shared_ptr<const Picture> picture;

    // Pixels drawn when something first asks for them (a display's next frame, an encoder, a
    // drawing of this image), once, and kept; copies of the image share them.
    class Deferred {
    public:
        explicit Deferred(std::function<PixelBuffer()> draw) : draw_(std::move(draw)) {}
        const std::shared_ptr<const PixelBuffer>& pixels();

    private:
        std::once_flag once_;
        std::function<PixelBuffer()> draw_;
        std::shared_ptr<const PixelBuffer> pixels_;
    };
    std::shared_ptr<Deferred> deferred;

    // PNG or JPEG bytes; nullptr for anything else, truncated or corrupt.
    static std::shared_ptr<Image> imageWithData(const Bytes& data, double scale = 1.0);
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::filesystem::path& path);
    // From the program's resources/images. A name without extension finds the variant for
    // the screen's scale first ("<name>@2x.png", or "<name>.png" at scale 1), then @2x, @3x,
    // plain PNG and "<name>.jpg"; the "@Nx" suffix sets the scale. nullptr when nothing
    // matches or the file does not decode. The folder is listed once per run, as it ships
    // with the program.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    static std::shared_ptr<Image> withPixels(PixelBuffer pixels, double scale = 1.0);
    static std::shared_ptr<Image> withPicture(Picture picture, Size size, double scale);

    // draw must give a bitmap of size x scale pixels.
    static std::shared_ptr<Image> withDeferredPixels(Size size, double scale, std::function<PixelBuffer()> draw);
    bool hasBitmap() const { return pixels != nullptr || picture != nullptr || deferred != nullptr; }
    // The pixels, drawing deferred ones now; nullptr for a recorded drawing or no content.
    std::shared_ptr<const PixelBuffer> drawnPixels() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // The bitmap at pixelWidth x pixelHeight: the pixels, or the recorded drawing replayed
    // onto a transparent bitmap; an empty buffer for an image with neither.
    PixelBuffer bitmap() const;

    // The part inside rect, given in pixels (the platform's crop of the underlying bitmap),
    // clipped to the image; the scale is kept. nullptr when nothing is left.
    std::shared_ptr<Image> croppedToRect(Rect pixelRect) const;
    // The whole image drawn into size (points) at scale, bilinear.
    std::shared_ptr<Image> scaledToSize(Size points, double scale) const;
};

// nullopt for an image without content.
std::optional<Bytes> imagePNGRepresentation(const Image& image);
std::optional<Bytes> imageJPEGRepresentation(const Image& image, double quality);

}  // namespace plat
