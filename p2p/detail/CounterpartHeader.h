#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace tovan {
class P2pUser;
}

// What the payment screens show of the person paid or asked.
namespace tovan::detail {

// The name (or "UNKNOWN_CONTACT_TEXT"), "+47 " and the number, and the stored picture when it
// has been fetched; until then the placeholder image, replaced as soon as the person's picture
// arrives. Keep the returned listener for as long as the picture view should follow it.
std::shared_ptr<void> showCounterpart(P2pUser& person, plat::ui::Label& name, plat::ui::Label& number,
                                      const std::shared_ptr<plat::ui::ImageView>& picture,
                                      const std::string& placeholderImage);

}  // namespace tovan::detail
