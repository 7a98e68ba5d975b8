#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat {
class Image;
namespace ui {
class View;
struct Font;
}

inline constexpr const char* kBlurMark = "blur";

// Draws a view tree into a picture as a screen would show it: background colours, borders
// and corner radii, layers' fills and gradients, pictures, texts of labels, fields, text views
// and buttons (in the DejaVu faces), buttons' images, and switches, segment bars and progress
// bars at their state. Hidden and fully transparent views are left out; a view's alpha carries
// into its subviews; a clipping view cuts its subviews to its rounded bounds. The view's
// top-left corner is the picture's origin (its frame origin is not used), and its bounds
// origin scrolls its content.
//
// Text layout in the picture follows the real glyph widths, so a long text may wrap or shrink
// differently from the deterministic metrics that lay out the screens; only the picture is
// affected. The image carries the bitmap and a record of what was drawn (fills, pictures,
// texts and one mark per view, in surface points), so callers can read the texts back. A blur
// view (ui::VisualEffectView) smooths what was drawn under it past reading and records that as
// a mark kBlurMark over the part it smoothed, its colour the tint laid over it.
// nullptr when the size is empty or the bitmap would exceed PixelBuffer::kMaxPixels.
std::shared_ptr<Image> renderView(const ui::View& view, Size size, double scale);

// The lines a text takes when renderView draws it wrapped at width (a label of as many lines as
// it needs) in a picture at scale: wrapped on the real glyphs, as they are drawn, where
// ui::TextMetrics counts the fixed metric. Each line is font.lineHeight() high in the picture.
// Cheap enough for a box sized around its text; at least 1 for a text, 0 for none.
int drawnLineCount(const std::string& text, const ui::Font& font, double width, double scale);

}  // namespace plat
