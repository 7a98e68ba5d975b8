#pragma once
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace plat::ui {

// The text attributes a bar item draws its title with. An attribute left empty keeps what
// the bar would otherwise use.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;  // the foreground colour

    bool operator==(const TextAttributes&) const = default;
};

}  // namespace plat::ui
