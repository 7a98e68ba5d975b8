#include "ui/UIImageHUDImageEffects.h"

#include <array>
#include <cmath>

#include "platform/base/Device.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PixelOperations.h"

namespace tovan::UIImageHUDImageEffects {

using plat::Image;
using plat::ImageContext;
using plat::PixelBuffer;
using plat::Rect;
using plat::ui::Color;

int boxSizeForRadius(double radius, double screenScale) {
    const double inputRadius = radius * screenScale;
    int n = int(std::floor(inputRadius * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
    if (n % 2 == 0) n += 1;
    return n;
}

namespace {

// The saturation matrix by channel name (rows input, columns output), as the platform's
// luminance-preserving saturation: 0.7873 in the red entry is deliberate.
std::array<int16_t, 16> saturationMatrix(double s) {
    enum { R = 0, G = 1, B = 2, A = 3 };  // PixelBuffer channel order
    double m[4][4] = {};
    m[B][B] = 0.0722 + 0.9278 * s; m[B][G] = 0.0722 - 0.0722 * s; m[B][R] = 0.0722 - 0.0722 * s;
    m[G][B] = 0.7152 - 0.7152 * s; m[G][G] = 0.7152 + 0.2848 * s; m[G][R] = 0.7152 - 0.7152 * s;
    m[R][B] = 0.2126 - 0.2126 * s; m[R][G] = 0.2126 - 0.2126 * s; m[R][R] = 0.2126 + 0.7873 * s;
    m[A][A] = 1;
    std::array<int16_t, 16> out{};
    for (int i = 0; i < 4; ++i)
        for (int o = 0; o < 4; ++o) out[size_t(i) * 4 + o] = int16_t(std::lround(m[i][o] * 256));
    return out;
}

// Draws effect over the context's pixels, each pixel weighed by the mask's alpha (the mask
// scaled to the surface), as a clip to a mask image does.
void drawMasked(ImageContext& context, const PixelBuffer& effect, const Image& mask) {
    PixelBuffer& out = context.pixels();
    auto scaledMask = mask.scaledToSize(context.size, context.scale);
    if (!scaledMask) return;
    const PixelBuffer maskBits = scaledMask->bitmap();
    for (int y = 0; y < out.height() && y < effect.height() && y < maskBits.height(); ++y)
        for (int x = 0; x < out.width() && x < effect.width() && x < maskBits.width(); ++x) {
            PixelBuffer::Rgba p = effect.at(x, y);
            p.a = uint8_t((unsigned(p.a) * maskBits.at(x, y).a + 127) / 255);
            out.blend(x, y, p);
        }
}

}  // namespace

namespace {

PixelBuffer drawEffect(const Image& image, double scale, double blurRadius, std::optional<Color> tintColor,
                       double saturationDeltaFactor, const Image* maskImage) {
    const Rect imageRect{0, 0, image.size.width, image.size.height};
    const bool hasBlur = blurRadius > kEffectEpsilon;
    const bool hasSaturationChange = std::fabs(saturationDeltaFactor - 1.0) > kEffectEpsilon;
    PixelBuffer effect;
    if (hasBlur || hasSaturationChange) {
        ImageContext a(image.size, false, scale);
        a.drawImage(image, imageRect);
        PixelBuffer bufferA = a.pixels();
        PixelBuffer bufferB(bufferA.width(), bufferA.height());
        if (hasBlur) {
            const int n = boxSizeForRadius(blurRadius, a.scale);
            plat::pixelops::boxConvolveEdgeExtend(bufferA, bufferB, n, n);
            plat::pixelops::boxConvolveEdgeExtend(bufferB, bufferA, n, n);
            plat::pixelops::boxConvolveEdgeExtend(bufferA, bufferB, n, n);
        }
        bool effectInA = false;
        if (hasSaturationChange) {
            const auto matrix = saturationMatrix(saturationDeltaFactor);
            if (hasBlur) {
                plat::pixelops::matrixMultiply(bufferB, bufferA, matrix, 256);
                effectInA = true;
            } else {
                plat::pixelops::matrixMultiply(bufferA, bufferB, matrix, 256);
            }
        }
        effect = effectInA ? std::move(bufferA) : std::move(bufferB);
    }
    ImageContext output(image.size, false, scale);
    output.drawImage(image, imageRect);
    if (hasBlur) {
        output.saveState();
        if (maskImage) {
            drawMasked(output, effect, *maskImage);
        } else if (auto effectImage = Image::withPixels(effect, output.scale)) {
            output.drawImage(*effectImage, imageRect);
        }
        output.restoreState();
    }
    if (tintColor) {
        output.saveState();
        output.fillRect(imageRect, *tintColor);
        output.restoreState();
    }
    return std::move(output.pixels());
}

}  // namespace

// The checks answer at once; the pixels are drawn when first asked for, since the overlay's
// picture is often gone before anything shows it.
std::shared_ptr<Image> applyBlurWithRadiusTintColorSaturationDeltaFactorMaskImage(const Image& image, double blurRadius,
                                                                                 std::optional<Color> tintColor,
                                                                                 double saturationDeltaFactor,
                                                                                 const Image* maskImage) {
    if (image.size.width < 1 || image.size.height < 1) return nullptr;
    if (!image.hasBitmap()) return nullptr;
    if (maskImage && !maskImage->hasBitmap()) return nullptr;
    const double scale = plat::Device::screenScale();
    std::optional<Image> mask;
    if (maskImage) mask = *maskImage;
    return Image::withDeferredPixels(image.size, scale, [source = image, scale, blurRadius, tintColor,
                                                         saturationDeltaFactor, mask = std::move(mask)] {
        return drawEffect(source, scale, blurRadius, tintColor, saturationDeltaFactor, mask ? &*mask : nullptr);
    });
}

Color tintEffectColor(const Color& tintColor) { return tintColor.withAlpha(0.6); }

}  // namespace tovan::UIImageHUDImageEffects
