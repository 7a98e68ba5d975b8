#pragma once
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace tovan::detail {

// Shows a picture of the app's resources by name.
inline void showImageNamed(plat::ui::ImageView& view, const std::string& name) {
    view.image = plat::Image::imageNamed(name);
    view.imageName = name;
}

}  // namespace tovan::detail
