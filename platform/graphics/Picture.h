#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace plat {

class Image;

// One drawing operation, in the points of the surface it was drawn on.
struct DrawCommand {
    enum class Kind { FillRect, DrawImage, DrawText, Mark };
    Kind kind = Kind::Mark;
    Rect rect;
    Color color;                         // FillRect, DrawText
    std::shared_ptr<const Image> image;  // DrawImage
    std::string text;                    // DrawText: the text; Mark: what was drawn (a view's class...)
    std::optional<Rect> clip = std::nullopt;  // the clip in force (surface points), when one was kept
    bool cut = false;  // DrawText: the text did not fit its rectangle and shows cut (an ellipsis, lines left out)
};

// A recorded drawing: what a rendered view tree drew, in order. Replaying it rasterises
// fills and images, each cut to the clip it was drawn with; texts and marks are kept for
// reading, not rasterised.
struct Picture {
    std::vector<DrawCommand> commands;
};

}  // namespace plat
