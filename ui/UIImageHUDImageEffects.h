#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Color.h"

// Blur with tint, saturation change and mask for the progress overlay's background picture.
namespace tovan::UIImageHUDImageEffects {

// The single-precision machine epsilon: radii and factor changes at or below it count as none.
inline constexpr double kEffectEpsilon = 1.1920928955078125e-07;

// Side of the box of each of the three box passes for a radius in points at a screen scale:
// radius × scale × 3 × √(2π) / 4 + 0.5 rounded down, made odd by adding 1.
int boxSizeForRadius(double radius, double screenScale);

// A new image of the same size, or nullptr when the image is under 1 point wide or high,
// has no bitmap, or a mask without a bitmap is given. The blur runs at the device's screen
// scale; the saturation matrix at divisor 256; the tint is laid over the whole picture.
std::shared_ptr<plat::Image> applyBlurWithRadiusTintColorSaturationDeltaFactorMaskImage(
    const plat::Image& image, double blurRadius, std::optional<plat::ui::Color> tintColor,
    double saturationDeltaFactor, const plat::Image* maskImage);

// The colour a tint effect lays over the picture: the given colour at alpha 0.6.
plat::ui::Color tintEffectColor(const plat::ui::Color& tintColor);

}  // namespace tovan::UIImageHUDImageEffects
