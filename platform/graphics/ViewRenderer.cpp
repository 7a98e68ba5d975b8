#include "platform/graphics/ViewRenderer.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/PixelOperations.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

namespace plat {
namespace {

using ui::Color;
using ui::Font;
using ui::TextAlignment;
using ui::View;

// --- faces ---

// The DejaVu faces, loaded once through FreeType from the font package's files; when a file
// is missing, the face of that family name that fontconfig finds instead.
struct Faces {
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

cairo_font_face_t* loadFace(FT_Library library, const char* file, cairo_font_weight_t fallbackWeight) {
    static constexpr std::array<const char*, 3> kFolders = {
        "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/dejavu/"};
    FT_Face face = nullptr;
    for (const char* folder : kFolders) {
        const std::string path = std::string(folder) + file;
        std::error_code ec;
        if (library && std::filesystem::is_regular_file(path, ec) && FT_New_Face(library, path.c_str(), 0, &face) == 0)
            break;
        face = nullptr;
    }
    // The FreeType face and the cairo face live as long as the process: faces are shared by
    // every rendering, on any thread (cairo locks a FreeType face while it uses it).
    if (face) return cairo_ft_font_face_create_for_ft_face(face, 0);
    return cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, fallbackWeight);
}

const Faces& faces() {
    static const Faces loaded = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        Faces f;
        f.regular = loadFace(library, "DejaVuSans.ttf", CAIRO_FONT_WEIGHT_NORMAL);
        f.bold = loadFace(library, "DejaVuSans-Bold.ttf", CAIRO_FONT_WEIGHT_BOLD);
        return f;
    }();
    return loaded;
}

// Heavier faces (bold, medium, semibold...) are the ones the metrics count wider.
void selectFont(cairo_t* cr, const Font& font) {
    const bool heavy = ui::TextMetrics::emFactor(font) > 0.5;
    cairo_set_font_face(cr, heavy ? faces().bold : faces().regular);
    cairo_set_font_size(cr, std::max(font.pointSize, 1.0));
}

double advance(cairo_t* cr, const std::string& text) {
    if (text.empty()) return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

void setColor(cairo_t* cr, const Color& color, double alpha) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

// --- text layout on real glyphs ---

// Code points as separate UTF-8 pieces, so texts are cut only between characters.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (char32_t c : ui::utf16::codePoints(text)) out.push_back(ui::utf16::fromCodePoints({c}));
    return out;
}

std::string withEllipsis(cairo_t* cr, const std::string& text, double width) {
    if (advance(cr, text) <= width) return text;
    auto pieces = characters(text);
    while (!pieces.empty()) {
        pieces.pop_back();
        std::string shorter;
        for (const auto& p : pieces) shorter += p;
        shorter += "\u2026";
        if (advance(cr, shorter) <= width) return shorter;
    }
    return {};
}

// Greedy wrapping at blanks; a word wider than the line breaks between characters.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            const size_t blank = paragraph.find(' ', at);
            const std::string word = paragraph.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (advance(cr, candidate) <= width || (line.empty() && word.empty())) {
                line = candidate;
            } else if (!line.empty() && advance(cr, word) <= width) {
                lines.push_back(line);
                line = word;
            } else {
                // The word alone is too wide: fill lines character by character.
                if (!line.empty()) line += " ";
                for (const auto& c : characters(word)) {
                    if (!line.empty() && advance(cr, line + c) > width) {
                        lines.push_back(line);
                        line.clear();
                    }
                    line += c;
                }
            }
            if (blank == std::string::npos) break;
            at = blank + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

enum class Vertical { Top, Centre };

struct TextStyle {
    Font font;
    Color color;
    TextAlignment alignment = TextAlignment::Natural;
    int maxLines = 1;  // 0: as many as fit
    bool shrink = false;
    double minimumScale = 0;
    Vertical vertical = Vertical::Centre;
};

double alignedX(TextAlignment alignment, const Rect& rect, double width) {
    switch (alignment) {
    case TextAlignment::Center: return rect.minX() + (rect.size.width - width) / 2;
    case TextAlignment::Right: return rect.maxX() - width;
    default: return rect.minX();
    }
}

// Cairo refuses a text that is not UTF-8 and then draws nothing more: bad bytes become U+FFFD.
std::string validUtf8(const std::string& text) { return ui::utf16::fromCodePoints(ui::utf16::codePoints(text)); }

// True when the text did not fit: it ends in an ellipsis or lines were left out.
bool drawPlainText(cairo_t* cr, const std::string& raw, Rect rect, TextStyle style, double alpha) {
    if (raw.empty()) return false;
    if (rect.size.width <= 0) return true;
    const std::string text = validUtf8(raw);
    selectFont(cr, style.font);
    std::vector<std::string> lines;
    bool cut = false;
    if (style.maxLines == 1) {
        const double width = advance(cr, text);
        if (width > rect.size.width && style.shrink) {
            // Hinted glyphs do not scale exactly with the size: a little smaller until it fits.
            const double least = style.font.pointSize * (style.minimumScale > 0 ? style.minimumScale : 0.1);
            const double size = style.font.pointSize;
            for (double factor = rect.size.width / width; ; factor *= 0.97) {
                style.font.pointSize = std::max(size * factor, least);
                selectFont(cr, style.font);
                if (advance(cr, text) <= rect.size.width || style.font.pointSize <= least) break;
            }
        }
        lines.push_back(withEllipsis(cr, text, rect.size.width));
        cut = lines.back() != text;
    } else {
        lines = wrap(cr, text, rect.size.width);
        const double lineHeight = style.font.lineHeight();
        size_t fit = std::max<size_t>(1, size_t(std::floor(rect.size.height / lineHeight + 1e-6)));
        if (style.maxLines > 0) fit = std::min(fit, size_t(style.maxLines));
        if (lines.size() > fit) {
            cut = true;
            lines.resize(fit);
            lines.back() = withEllipsis(cr, lines.back() + "\u2026", rect.size.width);
        }
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double lineHeight = style.font.lineHeight();
    const double block = lineHeight * double(lines.size());
    double top = style.vertical == Vertical::Centre ? rect.minY() + (rect.size.height - block) / 2 : rect.minY();
    setColor(cr, style.color, alpha);
    for (const auto& line : lines) {
        const double baseline = top + (lineHeight - (font.ascent + font.descent)) / 2 + font.ascent;
        cairo_move_to(cr, alignedX(style.alignment, rect, advance(cr, line)), baseline);
        cairo_show_text(cr, line.c_str());
        top += lineHeight;
    }
    return cut;
}

// One line of runs with their own fonts and colours on one baseline (amounts whose parts
// differ in size); the whole line shrinks when it is wider than the rectangle.
void drawAttributedText(cairo_t* cr, const ui::AttributedString& text, Rect rect, const TextStyle& style, double alpha) {
    struct Piece {
        std::string text;
        Font font;
        Color color;
        bool underline = false;
    };
    std::vector<Piece> pieces;
    size_t position = 0;
    for (char32_t c : ui::utf16::codePoints(text.string)) {
        const auto* run = text.runAt(position);
        Piece piece{ui::utf16::fromCodePoints({c}), run && run->font ? *run->font : style.font,
                    run && run->foregroundColor ? *run->foregroundColor : style.color, run && run->underline};
        position += c > 0xFFFF ? 2 : 1;
        if (!pieces.empty() && pieces.back().font == piece.font && pieces.back().color == piece.color &&
            pieces.back().underline == piece.underline)
            pieces.back().text += piece.text;
        else
            pieces.push_back(std::move(piece));
    }
    if (pieces.empty() || rect.size.width <= 0) return;
    auto measure = [&](double factor, double& ascent, double& descent) {
        double width = 0;
        ascent = descent = 0;
        for (const auto& p : pieces) {
            selectFont(cr, p.font.fontWithSize(p.font.pointSize * factor));
            cairo_font_extents_t extents;
            cairo_font_extents(cr, &extents);
            ascent = std::max(ascent, extents.ascent);
            descent = std::max(descent, extents.descent);
            width += advance(cr, p.text);
        }
        return width;
    };
    double ascent = 0, descent = 0;
    double factor = 1;
    double width = measure(factor, ascent, descent);
    if (width > rect.size.width) {
        factor = rect.size.width / width;
        width = measure(factor, ascent, descent);
    }
    double x = alignedX(style.alignment, rect, width);
    const double baseline = rect.minY() + (rect.size.height - (ascent + descent)) / 2 + ascent;
    for (const auto& p : pieces) {
        selectFont(cr, p.font.fontWithSize(p.font.pointSize * factor));
        setColor(cr, p.color, alpha);
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, p.text.c_str());
        const double w = advance(cr, p.text);
        if (p.underline) {
            cairo_rectangle(cr, x, baseline + 1.5, w, 0.5);
            cairo_fill(cr);
        }
        x += w;
    }
}

// --- pictures ---

cairo_surface_t* surfaceOf(const Image& image) {
    const PixelBuffer bitmap = image.bitmap();
    if (bitmap.empty()) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < bitmap.width(); ++x) {
            const auto p = bitmap.at(x, y);
            auto pre = [&](uint8_t c) { return uint32_t((c * p.a + 127) / 255); };
            out[x] = uint32_t(p.a) << 24 | pre(p.r) << 16 | pre(p.g) << 8 | pre(p.b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Where the picture lies in the view for its content mode.
Rect imageRect(const Image& image, Rect bounds, ui::ContentMode mode) {
    const Size own = image.size;
    if (own.width <= 0 || own.height <= 0) return bounds;
    switch (mode) {
    case ui::ContentMode::ScaleAspectFit:
    case ui::ContentMode::ScaleAspectFill: {
        const double sx = bounds.size.width / own.width, sy = bounds.size.height / own.height;
        const double s = mode == ui::ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const Size size{own.width * s, own.height * s};
        return {{bounds.midX() - size.width / 2, bounds.midY() - size.height / 2}, size};
    }
    case ui::ContentMode::Center:
        return {{bounds.midX() - own.width / 2, bounds.midY() - own.height / 2}, own};
    default:
        return bounds;
    }
}

// --- the tree ---

class Renderer {
public:
    Renderer(cairo_t* cr, Picture& record) : cr_(cr), record_(record) {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr_, &matrix);
        scale_ = matrix.xx > 0 ? matrix.xx : 1;
    }

    // Subviews are drawn relative to their parent: the offsets accumulate through cairo's
    // transformation; the record needs surface points, so the walk keeps the sum as well.
    void drawRoot(const View& view) {
        if (view.hidden || view.alpha <= 0) return;
        walk(view, {0, 0}, 1.0);
    }

private:
    void walk(const View& view, Point surfaceOrigin, double alpha) {
        // Translate back to the surface origin of this view so that draw() can work in its
        // own coordinates while recording surface rectangles.
        const Point saved = offset_;
        offset_ = surfaceOrigin;
        drawWithChildren(view, alpha);
        offset_ = saved;
    }

    void drawWithChildren(const View& view, double alpha) {
        if (view.hidden || view.alpha <= 0) return;
        alpha *= view.alpha;
        if (alpha <= 0) return;
        const Rect local{{0, 0}, view.frame.size};
        const Rect area{offset_, view.frame.size};
        const double radius = std::max(0.0, std::min({view.layer.cornerRadius, local.size.width / 2, local.size.height / 2}));

        cairo_save(cr_);
        if (const auto* effect = dynamic_cast<const ui::VisualEffectView*>(&view)) drawBlur(*effect, local, radius, alpha);
        if (view.backgroundColor && view.backgroundColor->alpha > 0) {
            roundedPath(local, radius);
            setColor(cr_, *view.backgroundColor, alpha);
            cairo_fill(cr_);
            Color fill = *view.backgroundColor;
            fill.alpha *= alpha;
            record(DrawCommand::Kind::FillRect, area, fill);
        }
        cairo_save(cr_);
        if (view.clipsToBounds()) {
            roundedPath(local, radius);
            cairo_clip(cr_);
        }
        drawSublayers(view, alpha);
        drawContent(view, area, alpha);
        if (const auto* tabs = dynamic_cast<const ui::TabBar*>(&view)) drawTabBarItems(*tabs, local, area, alpha);
        const auto element = view.visibleElement();
        record(DrawCommand::Kind::Mark, area, {}, element ? element->kind : "view");
        for (const auto& sub : view.subviews()) {
            const Point shift{sub->frame.origin.x - view.boundsOrigin.x, sub->frame.origin.y - view.boundsOrigin.y};
            cairo_save(cr_);
            cairo_translate(cr_, shift.x, shift.y);
            walk(*sub, {offset_.x + shift.x, offset_.y + shift.y}, alpha);
            cairo_restore(cr_);
        }
        // The bar's items go over whatever the bar's own views draw.
        if (const auto* bar = dynamic_cast<const ui::NavigationBar*>(&view)) drawNavigationItems(*bar, local, area, alpha);
        cairo_restore(cr_);
        if (view.layer.borderWidth > 0) {
            const double w = view.layer.borderWidth;
            roundedPath({{w / 2, w / 2}, {local.size.width - w, local.size.height - w}}, std::max(radius - w / 2, 0.0));
            cairo_set_line_width(cr_, w);
            setColor(cr_, view.layer.borderColor, alpha);
            cairo_stroke(cr_);
        }
        cairo_restore(cr_);
    }

    // A blur view: what is drawn under it so far, smoothed by three passes of a box about
    // kBlurWidth points wide (close to a Gaussian blur) inside its rounded bounds, then washed
    // with its style's tint. The view's alpha fades the tint and what the view draws, not the
    // blur: a faded blur would let the sharp drawing under it read through.
    void drawBlur(const ui::VisualEffectView& view, Rect local, double radius, double alpha) {
        static constexpr double kBlurWidth = 20;
        cairo_surface_t* target = cairo_get_group_target(cr_);
        if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
            return;
        // The view's pixels on the surface, as far as the clip shows them.
        double x1 = local.minX(), y1 = local.minY(), x2 = local.maxX(), y2 = local.maxY();
        cairo_user_to_device(cr_, &x1, &y1);
        cairo_user_to_device(cr_, &x2, &y2);
        double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
        cairo_restore(cr_);
        const int surfaceWidth = cairo_image_surface_get_width(target);
        const int surfaceHeight = cairo_image_surface_get_height(target);
        const int px0 = std::max(0, int(std::floor(std::max(std::min(x1, x2), cx1))));
        const int py0 = std::max(0, int(std::floor(std::max(std::min(y1, y2), cy1))));
        const int px1 = std::min(surfaceWidth, int(std::ceil(std::min(std::max(x1, x2), cx2))));
        const int py1 = std::min(surfaceHeight, int(std::ceil(std::min(std::max(y1, y2), cy2))));
        if (px1 <= px0 || py1 <= py0) return;

        // Cairo's premultiplied words are blurred as they are: the box treats channels alike.
        cairo_surface_flush(target);
        const unsigned char* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        PixelBuffer under(px1 - px0, py1 - py0);
        if (under.empty()) return;
        for (int y = py0; y < py1; ++y)
            std::copy_n(data + size_t(y) * size_t(stride) + size_t(px0) * 4, under.stride(), under.row(y - py0));
        const int box = std::max(1, int(std::lround(kBlurWidth * scale_)));
        PixelBuffer blurred;
        for (int pass = 0; pass < 3; ++pass) {
            if (!pixelops::boxConvolveEdgeExtend(under, blurred, box, box)) return;
            std::swap(under, blurred);
        }
        cairo_surface_t* patch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, under.width(), under.height());
        if (cairo_surface_status(patch) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(patch);
            return;
        }
        cairo_surface_flush(patch);
        unsigned char* out = cairo_image_surface_get_data(patch);
        const int outStride = cairo_image_surface_get_stride(patch);
        for (int y = 0; y < under.height(); ++y) std::copy_n(under.row(y), under.stride(), out + size_t(y) * size_t(outStride));
        cairo_surface_mark_dirty(patch);

        cairo_save(cr_);
        roundedPath(local, radius);
        cairo_clip(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, patch, px0, py0);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(patch);

        const Color tint = view.effectStyle == ui::BlurEffectStyle::Dark    ? Color::white(0.11, 0.73)
                           : view.effectStyle == ui::BlurEffectStyle::Light ? Color::white(0.97, 0.3)
                                                                            : Color::white(1, 0.6);
        roundedPath(local, radius);
        setColor(cr_, tint, alpha);
        cairo_fill(cr_);
        const Rect shown{{px0 / scale_, py0 / scale_}, {(px1 - px0) / scale_, (py1 - py0) / scale_}};
        record_.commands.push_back({DrawCommand::Kind::Mark, shown, tint.withAlpha(tint.alpha * alpha), nullptr, kBlurMark});
    }

    void roundedPath(Rect r, double radius) {
        cairo_new_path(cr_);
        if (radius <= 0 || r.size.width <= 0 || r.size.height <= 0) {
            cairo_rectangle(cr_, r.minX(), r.minY(), std::max(r.size.width, 0.0), std::max(r.size.height, 0.0));
            return;
        }
        const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
        cairo_arc(cr_, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr_, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
        cairo_arc(cr_, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr_, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr_);
    }

    void drawSublayers(const View& view, double alpha) {
        for (const auto& layer : view.layer.sublayers()) {
            if (!layer) continue;
            const Rect f = layer->frame;
            if (layer->colors.size() >= 2) {
                cairo_pattern_t* gradient = cairo_pattern_create_linear(0, f.minY(), 0, f.maxY());
                const double last = double(layer->colors.size() - 1);
                for (size_t i = 0; i < layer->colors.size(); ++i) {
                    const Color& c = layer->colors[i];
                    cairo_pattern_add_color_stop_rgba(gradient, double(i) / last, c.red, c.green, c.blue, c.alpha * alpha);
                }
                cairo_rectangle(cr_, f.minX(), f.minY(), f.size.width, f.size.height);
                cairo_set_source(cr_, gradient);
                cairo_fill(cr_);
                cairo_pattern_destroy(gradient);
                double least = 1;
                for (const auto& c : layer->colors) least = std::min(least, c.alpha);
                record(DrawCommand::Kind::FillRect, surfaceRect(f), layer->colors.back().withAlpha(least * alpha), "gradient");
            } else if (const auto fill = layer->colors.size() == 1 ? std::optional<Color>(layer->colors[0])
                                                                   : layer->backgroundColor) {
                cairo_rectangle(cr_, f.minX(), f.minY(), f.size.width, f.size.height);
                setColor(cr_, *fill, alpha);
                cairo_fill(cr_);
                record(DrawCommand::Kind::FillRect, surfaceRect(f), fill->withAlpha(fill->alpha * alpha));
            }
        }
    }

    void drawImage(const Image& image, Rect rect, Rect surfaceRect, double alpha) {
        if (rect.size.width <= 0 || rect.size.height <= 0) return;
        cairo_surface_t* surface = surfaceOf(image);
        if (!surface) return;
        cairo_save(cr_);
        cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
        cairo_clip(cr_);
        cairo_translate(cr_, rect.minX(), rect.minY());
        cairo_scale(cr_, rect.size.width / cairo_image_surface_get_width(surface),
                    rect.size.height / cairo_image_surface_get_height(surface));
        cairo_set_source_surface(cr_, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr_, alpha);
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
        DrawCommand command{DrawCommand::Kind::DrawImage, surfaceRect, {}, nullptr, {}};
        record_.commands.push_back(command);
    }

    // A bar without a colour of its own is the phone's translucent white; a see-through bar
    // draws nothing.
    void drawBarBackground(const View& view, const std::optional<Color>& tint, const std::shared_ptr<Image>& image,
                           bool seeThrough, Rect local, Rect area, double alpha) {
        if (view.backgroundColor && view.backgroundColor->alpha > 0) return;  // already filled
        if (seeThrough) return;
        const Color fill = tint.value_or(Color::white(0.97));
        cairo_rectangle(cr_, 0, 0, local.size.width, local.size.height);
        setColor(cr_, fill, alpha);
        cairo_fill(cr_);
        record(DrawCommand::Kind::FillRect, area, fill);
        if (image && image->hasBitmap()) drawImage(*image, local, area, alpha);
    }

    // A picture named by the screen that the resources do not hold: a quiet box of its frame,
    // so the layout still shows where it goes.
    void drawPlaceholder(Rect local, Rect area, double alpha) {
        const Color fill = Color::white(0.93), line = Color::white(0.85);
        roundedPath(local, std::min({4.0, local.size.width / 2, local.size.height / 2}));
        setColor(cr_, fill, alpha);
        cairo_fill_preserve(cr_);
        cairo_set_line_width(cr_, 0.5);
        setColor(cr_, line, alpha);
        cairo_stroke(cr_);
        record(DrawCommand::Kind::FillRect, area, fill, "placeholder");
    }

    void drawText(const std::string& text, Rect rect, const TextStyle& style, Rect area, double alpha) {
        if (text.empty()) return;
        const bool cut = drawPlainText(cr_, text, rect, style, alpha);
        record(DrawCommand::Kind::DrawText, rect.offsetBy(area.minX(), area.minY()), style.color, text, cut);
    }

    // One bar button: its custom view, its picture or its title; the width it took.
    double drawBarButton(const ui::BarButtonItem& item, double x, bool fromRight, Rect bar, Rect area, double alpha) {
        if (item.customView) {
            const Size size = item.customView->frame.size;
            const double left = fromRight ? x - size.width : x;
            const Point at{left, (bar.size.height - size.height) / 2};
            cairo_save(cr_);
            cairo_translate(cr_, at.x, at.y);
            walk(*item.customView, {area.minX() + at.x, area.minY() + at.y}, alpha);
            cairo_restore(cr_);
            return size.width;
        }
        if (item.image && item.image->hasBitmap()) {
            const double side = std::min(30.0, bar.size.height - 8);
            const Rect r{{fromRight ? x - side : x, (bar.size.height - side) / 2}, {side, side}};
            drawImage(*item.image, r, r.offsetBy(area.minX(), area.minY()), alpha);
            return side;
        }
        // The attributes of the item's state, else of its normal state; the font the bar
        // gives a plain item (a done item's in bold) where neither names one.
        const auto normalAttributes = item.titleTextAttributesForState(ui::ControlState::Normal);
        const auto disabledAttributes =
            item.enabled ? std::nullopt : item.titleTextAttributesForState(ui::ControlState::Disabled);
        const Font font = disabledAttributes && disabledAttributes->font ? *disabledAttributes->font
                          : normalAttributes && normalAttributes->font   ? *normalAttributes->font
                          : item.style == ui::BarButtonItemStyle::Done   ? Font::boldSystemFontOfSize(17)
                                                                         : Font::systemFontOfSize(17);
        selectFont(cr_, font);
        const double width = std::min(advance(cr_, item.title), bar.size.width / 3);
        // The item's own tint, else the colour its title attributes give, else the system blue.
        const Color normal = item.tintColor ? *item.tintColor
                             : normalAttributes && normalAttributes->color ? *normalAttributes->color
                                                                           : Color::rgba(0, 0.478, 1);
        // Disabled: the colour the item gives that state, else its own colour dimmed (one that
        // is already fainter stays as it is).
        const Color color = item.enabled ? normal
                            : disabledAttributes && disabledAttributes->color
                                ? *disabledAttributes->color
                                : normal.withAlpha(std::min(normal.alpha, ui::BarButtonItem::kDimmedTitleAlpha));
        drawText(item.title, {{fromRight ? x - width : x, 0}, {width, bar.size.height}}, {font, color}, area, alpha);
        return width;
    }

    // The top screen's navigation item on the bar: left items (or the back button), the title
    // in the middle and the right items.
    void drawNavigationItems(const ui::NavigationBar& bar, Rect local, Rect area, double alpha) {
        auto* navigation = dynamic_cast<ui::NavigationController*>(bar.superview() ? bar.superview()->viewController()
                                                                                   : nullptr);
        if (!navigation || !navigation->topViewController()) return;
        const auto& item = navigation->topViewController()->navigationItem;
        constexpr double kMargin = 8, kGap = 8;
        double left = kMargin;
        for (const auto& button : item.leftBarButtonItems)
            if (button) left += drawBarButton(*button, left, false, local, area, alpha) + kGap;
        const auto& stack = navigation->viewControllers();
        if ((item.leftBarButtonItems.empty() || item.leftItemsSupplementBackButton) && stack.size() > 1 &&
            !item.hidesBackButton) {
            const auto& previous = stack[stack.size() - 2]->navigationItem;
            ui::BarButtonItem back;
            back.title = "\u2039 " + (previous.backBarButtonItem ? previous.backBarButtonItem->title
                                      : previous.title.empty() ? std::string("Back") : previous.title);
            left += drawBarButton(back, left, false, local, area, alpha) + kGap;
        }
        double right = local.size.width - kMargin;
        for (const auto& button : item.rightBarButtonItems)
            if (button) right -= drawBarButton(*button, right, true, local, area, alpha) + kGap;
        if (item.titleView) {
            const Size size = item.titleView->frame.size;
            const Point at{(local.size.width - size.width) / 2, (local.size.height - size.height) / 2};
            cairo_save(cr_);
            cairo_translate(cr_, at.x, at.y);
            walk(*item.titleView, {area.minX() + at.x, area.minY() + at.y}, alpha);
            cairo_restore(cr_);
        } else if (!item.title.empty()) {
            // Centred on the bar where it fits between the items on either side, else moved
            // over into the room between them; only a title wider than all that room shrinks.
            selectFont(cr_, bar.titleFont);
            const double room = std::max(0.0, right - left);
            const double width = std::min(advance(cr_, validUtf8(item.title)), room);
            const double x = std::clamp(local.size.width / 2 - width / 2, left, std::max(left, right - width));
            const Rect r{{x, 0}, {width, local.size.height}};
            TextStyle style{bar.titleFont, bar.titleColor, TextAlignment::Center, 1, true, 0.6, Vertical::Centre};
            drawText(item.title, r, style, area, alpha);
        }
    }

    // Each tab's picture and title in its share of the bar, the selected one in the tint;
    // the badges are the items' own views, drawn over them.
    void drawTabBarItems(const ui::TabBar& bar, Rect local, Rect area, double alpha) {
        drawBarBackground(bar, bar.barTintColor, bar.backgroundImage, false, local, area, alpha);
        if (bar.items.empty()) return;
        const double width = local.size.width / double(bar.items.size());
        for (size_t i = 0; i < bar.items.size(); ++i) {
            const auto& item = bar.items[i];
            if (!item) continue;
            const bool selected = item == bar.selectedItem;
            const Rect slot{{double(i) * width, 0}, {width, local.size.height}};
            const auto& picture = selected && item->selectedImage ? item->selectedImage : item->image;
            const double side = 26;
            const Rect r{{slot.minX() + (width - side) / 2, 4}, {side, side}};
            if (picture && picture->hasBitmap())
                drawImage(*picture, r, r.offsetBy(area.minX(), area.minY()), alpha);
            else if (picture)
                drawPlaceholder(r, r.offsetBy(area.minX(), area.minY()), alpha);
            const auto attributes = item->titleTextAttributesForState(selected ? ui::ControlState::Selected
                                                                               : ui::ControlState::Normal);
            const Font font = attributes && attributes->font ? *attributes->font : Font::systemFontOfSize(10);
            const Color fallback = selected ? bar.selectedImageTintColor.value_or(Color::rgba(0, 0.478, 1))
                                            : Color::white(0.45);
            const Color color = attributes && attributes->color ? *attributes->color : fallback;
            drawText(item->title, {{slot.minX() + 2, local.size.height - 17}, {width - 4, 15}},
                     {font, color, TextAlignment::Center, 1, true, 0.6, Vertical::Centre}, area, alpha);
        }
    }

    // What a view that draws itself recorded: filled rectangles and ellipses, texts, pictures.
    void drawOwnDrawing(const Picture& drawing, Rect area, double alpha) {
        for (const auto& c : drawing.commands) {
            const Rect& r = c.rect;
            if (c.kind == DrawCommand::Kind::FillRect || (c.kind == DrawCommand::Kind::Mark && c.text == "ellipse")) {
                cairo_new_path(cr_);
                if (c.kind == DrawCommand::Kind::FillRect) {
                    cairo_rectangle(cr_, r.minX(), r.minY(), r.size.width, r.size.height);
                } else if (r.size.width > 0 && r.size.height > 0) {
                    cairo_save(cr_);
                    cairo_translate(cr_, r.midX(), r.midY());
                    cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
                    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
                    cairo_restore(cr_);
                }
                setColor(cr_, c.color, alpha);
                cairo_fill(cr_);
                record(DrawCommand::Kind::FillRect, r.offsetBy(area.minX(), area.minY()), c.color, c.text);
            } else if (c.kind == DrawCommand::Kind::DrawText) {
                drawText(c.text, r, {Font::systemFontOfSize(15), c.color}, area, alpha);
            } else if (c.kind == DrawCommand::Kind::DrawImage && c.image && c.image->hasBitmap()) {
                drawImage(*c.image, r, r.offsetBy(area.minX(), area.minY()), alpha);
            }
        }
    }

    // A link or a form button of a web page: blue link text, or a filled button.
    void drawPageControl(const ui::VisibleElement& element, Rect local, Rect area, double alpha) {
        const Color blue = Color::rgba(0, 0.478, 1);
        const Font font = Font::systemFontOfSize(16);
        if (element.kind == "link") {
            drawText(element.text, {{8, 0}, {local.size.width - 16, local.size.height}}, {font, blue}, area, alpha);
            return;
        }
        selectFont(cr_, font);
        const double width = std::min(local.size.width - 16, advance(cr_, element.text) + 32);
        const Rect box{{8, 4}, {width, std::max(0.0, local.size.height - 8)}};
        roundedPath(box, 6);
        setColor(cr_, blue, alpha);
        cairo_fill(cr_);
        record(DrawCommand::Kind::FillRect, box.offsetBy(area.minX(), area.minY()), blue);
        drawText(element.text, box, {font, Color::whiteColor(), TextAlignment::Center}, area, alpha);
    }

    void drawContent(const View& view, Rect area, double alpha) {
        const Rect local{{0, 0}, view.frame.size};
        if (const Picture* own = view.ownDrawing()) {
            drawOwnDrawing(*own, area, alpha);
            return;
        }
        if (const auto* bar = dynamic_cast<const ui::NavigationBar*>(&view)) {
            drawBarBackground(view, bar->barTintColor, bar->backgroundImage, bar->seeThrough(), local, area, alpha);
            return;
        }
        if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
            if (imageView->image && imageView->image->hasBitmap()) {
                const Rect r = imageRect(*imageView->image, local, view.contentMode);
                drawImage(*imageView->image, r, r.offsetBy(area.minX(), area.minY()), alpha);
            } else if ((imageView->image || !imageView->imageName.empty()) && local.size.width > 0 &&
                       local.size.height > 0) {
                drawPlaceholder(local, area, alpha);
            }
        } else if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
            TextStyle style{label->font, label->textColor, label->textAlignment, label->numberOfLines,
                            label->adjustsFontSizeToFitWidth, label->minimumScaleFactor, Vertical::Centre};
            bool cut = false;
            if (label->attributedText() && !label->attributedText()->runs.empty())
                drawAttributedText(cr_, *label->attributedText(), local, style, alpha);
            else
                cut = drawPlainText(cr_, label->text(), local, style, alpha);
            if (!label->text().empty()) record(DrawCommand::Kind::DrawText, area, label->textColor, label->text(), cut);
        } else if (const auto* field = dynamic_cast<const ui::TextField*>(&view)) {
            if (field->borderStyle != ui::TextBorderStyle::None) {
                roundedPath({{0.5, 0.5}, {local.size.width - 1, local.size.height - 1}},
                            field->borderStyle == ui::TextBorderStyle::RoundedRect ? 5 : 0);
                cairo_set_line_width(cr_, 1);
                setColor(cr_, Color::white(0.78), alpha);
                cairo_stroke(cr_);
            }
            const bool placeholder = field->text().empty();
            std::string shown = field->text();
            if (field->secureTextEntry) {
                shown.clear();
                for (size_t i = 0; i < ui::utf16::length(field->text()); ++i) shown += "\u2022";
            }
            // A placeholder in the colour its attributed form gives, else the platform's pale grey.
            Color color = field->textColor;
            if (placeholder) {
                const auto& attributed = field->attributedPlaceholder;
                shown = attributed && !attributed->string.empty() ? attributed->string : field->placeholder;
                color = Color::rgb255(199, 199, 205);
                if (attributed)
                    for (const auto& run : attributed->runs)
                        if (run.foregroundColor) {
                            color = *run.foregroundColor;
                            break;
                        }
            }
            drawPlainText(cr_, shown, local, {field->font, color, field->textAlignment, 1, false, 0, Vertical::Centre},
                          alpha);
            if (!shown.empty()) record(DrawCommand::Kind::DrawText, area, color, shown);
        } else if (const auto* textView = dynamic_cast<const ui::TextView*>(&view)) {
            const Rect inset{{5, 8}, {local.size.width - 10, local.size.height - 16}};
            drawPlainText(cr_, textView->text(), inset,
                          {textView->font, textView->textColor, textView->textAlignment, 0, false, 0, Vertical::Top},
                          alpha);
            if (!textView->text().empty())
                record(DrawCommand::Kind::DrawText, area, textView->textColor, textView->text());
        } else if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
            drawButton(*button, local, area, alpha);
        } else if (const auto* toggle = dynamic_cast<const ui::Switch*>(&view)) {
            drawSwitch(*toggle, local, area, alpha);
        } else if (const auto* segments = dynamic_cast<const ui::SegmentedControl*>(&view)) {
            drawSegments(*segments, local, area, alpha);
        } else if (const auto* progress = dynamic_cast<const ui::ProgressView*>(&view)) {
            drawProgress(*progress, local, area, alpha);
        } else if (const auto element = view.visibleElement(); element && (element->kind == "link" || element->kind == "button")) {
            drawPageControl(*element, local, area, alpha);
        }
    }

    // A switch as a rounded track with a round knob: on, the track is filled in the tint and the
    // knob sits at the right; off, the track is a pale grey outline with the knob at the left.
    // A disabled switch is faded.
    void drawSwitch(const ui::Switch& toggle, Rect local, Rect area, double alpha) {
        if (local.size.width <= 0 || local.size.height <= 0) return;
        if (!toggle.enabled) alpha *= 0.5;
        const double height = std::min(local.size.height, 31.0), width = std::min(local.size.width, 51.0);
        const Rect track{{0, (local.size.height - height) / 2}, {width, height}};
        const Color fill = toggle.on ? toggle.onTintColor.value_or(Color::rgb255(52, 199, 89)) : Color::white(0.91);
        roundedPath(track, height / 2);
        setColor(cr_, fill, alpha);
        cairo_fill(cr_);
        record(DrawCommand::Kind::FillRect, track.offsetBy(area.minX(), area.minY()), fill.withAlpha(fill.alpha * alpha),
               toggle.on ? "switch on" : "switch off");
        const double side = height - 4;
        const Rect knob{{toggle.on ? track.maxX() - 2 - side : track.minX() + 2, track.minY() + 2}, {side, side}};
        const Color thumb = toggle.thumbTintColor.value_or(Color::whiteColor());
        roundedPath(knob, side / 2);
        setColor(cr_, thumb, alpha);
        cairo_fill_preserve(cr_);
        cairo_set_line_width(cr_, 0.5);
        setColor(cr_, Color::white(0.7), alpha);
        cairo_stroke(cr_);
        record(DrawCommand::Kind::FillRect, knob.offsetBy(area.minX(), area.minY()), thumb.withAlpha(thumb.alpha * alpha),
               "knob");
    }

    // A progress bar as a rounded track with the done part filled from the left: the track in
    // its tint (the platform's pale grey without one), the done part in the progress tint (the
    // system blue without one).
    void drawProgress(const ui::ProgressView& bar, Rect local, Rect area, double alpha) {
        if (local.size.width <= 0 || local.size.height <= 0) return;
        const double radius = local.size.height / 2;
        const Color track = bar.trackTintColor.value_or(Color::rgb255(182, 182, 182));
        roundedPath(local, radius);
        setColor(cr_, track, alpha);
        cairo_fill(cr_);
        record(DrawCommand::Kind::FillRect, area, track.withAlpha(track.alpha * alpha), "progress track");
        const double done = local.size.width * std::clamp(bar.progress, 0.0, 1.0);
        if (!(done > 0)) return;
        const Color fill = bar.progressTintColor.value_or(Color::rgba(0, 0.478, 1));
        // The done part keeps the track's rounded ends: it is the track's outline cut at its end.
        cairo_save(cr_);
        cairo_rectangle(cr_, 0, 0, done, local.size.height);
        cairo_clip(cr_);
        roundedPath(local, radius);
        setColor(cr_, fill, alpha);
        cairo_fill(cr_);
        cairo_restore(cr_);
        const Rect part{{0, 0}, {done, local.size.height}};
        record(DrawCommand::Kind::FillRect, part.offsetBy(area.minX(), area.minY()), fill.withAlpha(fill.alpha * alpha),
               "progress");
    }

    // Segments side by side in an outline of the tint: the selected one filled in the tint with
    // its title in white, the others with their titles in the tint; a disabled segment grey.
    void drawSegments(const ui::SegmentedControl& control, Rect local, Rect area, double alpha) {
        const size_t count = control.numberOfSegments();
        if (count == 0 || local.size.width <= 0 || local.size.height <= 0) return;
        if (!control.enabled) alpha *= 0.5;
        const Color tint = control.tintColor.value_or(Color::rgba(0, 0.478, 1));
        const Font font = Font::systemFontOfSize(13);
        const Rect box{{0.5, 0.5}, {local.size.width - 1, local.size.height - 1}};
        const double width = box.size.width / double(count);
        for (size_t i = 0; i < count; ++i) {
            const Rect slot{{box.minX() + double(i) * width, box.minY()}, {width, box.size.height}};
            const bool selected = int64_t(i) == control.selectedSegmentIndex;
            if (selected) {
                cairo_save(cr_);
                roundedPath(box, 4);
                cairo_clip(cr_);
                cairo_rectangle(cr_, slot.minX(), slot.minY(), slot.size.width, slot.size.height);
                setColor(cr_, tint, alpha);
                cairo_fill(cr_);
                cairo_restore(cr_);
                record(DrawCommand::Kind::FillRect, slot.offsetBy(area.minX(), area.minY()), tint.withAlpha(tint.alpha * alpha),
                       "selected segment");
            } else if (i > 0 && int64_t(i) - 1 != control.selectedSegmentIndex) {
                cairo_rectangle(cr_, slot.minX() - 0.5, slot.minY(), 1, slot.size.height);
                setColor(cr_, tint, alpha);
                cairo_fill(cr_);
            }
            // On a light tint (a white bar over a coloured header) the selected title is dark.
            const bool lightTint = tint.red + tint.green + tint.blue > 2.4;
            const Color title = !control.isEnabledForSegmentAtIndex(i) ? Color::white(0.6)
                                : selected ? (lightTint ? Color::white(0.2) : Color::whiteColor())
                                           : tint;
            drawText(control.titleForSegmentAtIndex(i), {{slot.minX() + 4, slot.minY()}, {slot.size.width - 8, slot.size.height}},
                     {font, title, TextAlignment::Center, 1, true, 0.7, Vertical::Centre}, area, alpha);
        }
        roundedPath(box, 4);
        cairo_set_line_width(cr_, 1);
        setColor(cr_, tint, alpha);
        cairo_stroke(cr_);
    }

    // A button lays its image and title side by side, centred, over its background picture.
    void drawButton(const ui::Button& button, Rect local, Rect area, double alpha) {
        if (auto background = button.currentBackgroundImage(); background && background->hasBitmap())
            drawImage(*background, local, area, alpha);
        const auto image = button.currentImage();
        const bool hasImage = image && image->hasBitmap();
        const std::string title = button.currentTitle();
        const Font font = button.titleLabel->font;
        selectFont(cr_, font);
        const double titleWidth = std::min(advance(cr_, title), local.size.width);
        const Size imageSize = hasImage ? image->size : Size{0, 0};
        const double total = imageSize.width + titleWidth;
        const auto& insets = button.contentEdgeInsets;
        double x = insets.left + (local.size.width - insets.left - insets.right - total) / 2;
        if (hasImage) {
            const Rect r{{x + button.imageEdgeInsets.left, (local.size.height - imageSize.height) / 2}, imageSize};
            drawImage(*image, r, r.offsetBy(area.minX(), area.minY()), alpha);
            x += imageSize.width;
        }
        if (!title.empty()) {
            const Rect r{{x + button.titleEdgeInsets.left, button.titleEdgeInsets.top},
                         {titleWidth, local.size.height}};
            bool cut = false;
            if (auto attributed = button.currentAttributedTitle(); attributed && !attributed->runs.empty())
                drawAttributedText(cr_, *attributed, r, {font, button.currentTitleColor()}, alpha);
            else
                cut = drawPlainText(cr_, title, r, {font, button.currentTitleColor(), TextAlignment::Center}, alpha);
            record(DrawCommand::Kind::DrawText, r.offsetBy(area.minX(), area.minY()), button.currentTitleColor(), title,
                   cut);
        }
    }

    // A rectangle of the current drawing space in surface points.
    Rect surfaceRect(Rect local) const {
        double x1 = local.minX(), y1 = local.minY(), x2 = local.maxX(), y2 = local.maxY();
        cairo_user_to_device(cr_, &x1, &y1);
        cairo_user_to_device(cr_, &x2, &y2);
        return {{x1 / scale_, y1 / scale_}, {(x2 - x1) / scale_, (y2 - y1) / scale_}};
    }

    void record(DrawCommand::Kind kind, Rect rect, Color color, std::string text = {}, bool cut = false) {
        if (kind == DrawCommand::Kind::DrawText) {
            // A text is kept as far as it shows: a clipping view (a list under a header) may
            // cut it in part or whole.
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
            cairo_restore(cr_);
            const double left = std::max(rect.minX(), x1 / scale_), top = std::max(rect.minY(), y1 / scale_);
            const double right = std::min(rect.maxX(), x2 / scale_), bottom = std::min(rect.maxY(), y2 / scale_);
            if (right <= left || bottom <= top) return;
            rect = {{left, top}, {right - left, bottom - top}};
        }
        DrawCommand command{kind, rect, color, nullptr, std::move(text)};
        command.cut = cut;
        record_.commands.push_back(std::move(command));
    }

    double scale_ = 1;
    cairo_t* cr_;
    Picture& record_;
    Point offset_;
};

// Cairo keeps premultiplied native-endian ARGB words; the platform's buffers straight RGBA.
PixelBuffer toPixelBuffer(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    PixelBuffer out(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            const uint8_t a = uint8_t(p >> 24);
            auto straight = [&](uint32_t c) -> uint8_t { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : 0; };
            out.set(x, y, {straight((p >> 16) & 0xff), straight((p >> 8) & 0xff), straight(p & 0xff), a});
        }
    }
    return out;
}

}  // namespace

int drawnLineCount(const std::string& text, const Font& font, double width, double scale) {
    if (text.empty()) return 0;
    if (!(width > 0) || !(scale > 0)) return 1;
    // Glyph advances are hinted at the scale they are drawn at, so the text is measured on a
    // context of that scale: the same font, the same wrapping, the same lines as drawPlainText.
    struct Scratch {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Scratch() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Scratch scratch;
    cairo_identity_matrix(scratch.cr);
    cairo_scale(scratch.cr, scale, scale);
    selectFont(scratch.cr, font);
    return int(wrap(scratch.cr, validUtf8(text), width).size());
}

std::shared_ptr<Image> renderView(const ui::View& view, Size size, double scale) {
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) return nullptr;
    const double w = std::lround(size.width * scale), h = std::lround(size.height * scale);
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || w * h > double(PixelBuffer::kMaxPixels)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    Picture picture;
    Renderer(cr, picture).drawRoot(view);
    cairo_destroy(cr);
    auto image = Image::withPixels(toPixelBuffer(surface), scale);
    cairo_surface_destroy(surface);
    image->size = size;
    image->picture = std::make_shared<const Picture>(std::move(picture));
    return image;
}

}  // namespace plat
