#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "people/P2pUser.h"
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

// The person's picture in the view: the cached file when it has loaded; else the default
// picture, replaced when the person's picture arrives while the view still exists (it is held
// weakly). The answer keeps that wait: drop it when the view shows someone else.
[[nodiscard]] inline P2pUser::ImageListener showPersonPictureWhenLoaded(const std::shared_ptr<plat::ui::ImageView>& view,
                                                                        const std::shared_ptr<P2pUser>& person) {
    if (person && person->isImageAvailable && person->isImageLoaded) {
        showPersonPicture(*view, person->profileImage);
        return nullptr;
    }
    ViewHelpers::showImageNamed(*view, kDefaultPersonPicture);
    if (!person || !person->isImageAvailable) return nullptr;
    std::weak_ptr<plat::ui::ImageView> weak = view;
    return person->addImageUpdateCallback([weak](P2pUser& p) {
        if (auto shown = weak.lock(); shown && p.isImageAvailable) showPersonPicture(*shown, p.profileImage);
    });
}

}  // namespace tovan::detail
