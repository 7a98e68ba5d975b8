/*
 * Fills the name, number and picture views from a person and subscribes to the picture when it is
 * still to come. With a picture already loaded, or none to expect, there is nothing to wait for
 * and the caller gets null.
 */
#include "p2p/detail/CounterpartHeader.h"

#include "people/P2pUser.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"

namespace tovan::detail {

namespace {

// Without a stored path the view keeps what it shows, so the placeholder survives.
void showStored(plat::ui::ImageView& view, const P2pUser& person) {
    if (!person.profileImage) return;
    view.image = plat::Image::imageWithContentsOfFile(*person.profileImage);
    view.imageName = *person.profileImage;
}

}  // namespace

std::shared_ptr<void> showCounterpart(P2pUser& person, plat::ui::Label& name, plat::ui::Label& number,
                                      const std::shared_ptr<plat::ui::ImageView>& picture,
                                      const std::string& placeholderImage) {
    const std::string shownName = person.strUserName.value_or("");
    name.setText(shownName.empty() ? plat::Localization::localizedString("UNKNOWN_CONTACT_TEXT") : shownName);
    number.setText(plat::Localization::localizedString("+47 ") + person.strMobileNumber.value_or(""));
    if (person.isImageAvailable && person.isImageLoaded) {
        showStored(*picture, person);
        return nullptr;
    }
    picture->image = plat::Image::imageNamed(placeholderImage);
    picture->imageName = placeholderImage;
    if (!person.isImageAvailable) return nullptr;
    // The callback holds the view weakly, so waiting for a picture does not keep a closed screen's
    // view alive.
    std::weak_ptr<plat::ui::ImageView> weak = picture;
    return person.addImageUpdateCallback([weak](P2pUser& updated) {
        if (auto view = weak.lock()) showStored(*view, updated);
    });
}

}  // namespace tovan::detail
