#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "ui/ViewHelpers.h"

namespace tovan::detail {

// The picture of a person without one of their own.
inline constexpr const char* kDefaultPersonPicture = "tovan_contact";

// The person's cached picture file when it is there and reads, else the default picture.
inline void showPersonPicture(plat::ui::ImageView& view, const std::optional<std::string>& path) {
    std::error_code ec;
    auto image = path && std::filesystem::is_regular_file(*path, ec) ? plat::Image::imageWithContentsOfFile(*path)
                                                                      : nullptr;
    if (!image) {
        ViewHelpers::showImageNamed(view, kDefaultPersonPicture);
        return;
    }
    view.image = image;
    view.imageName = *path;
}

}  // namespace tovan::detail
