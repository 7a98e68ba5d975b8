#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/BarItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace plat {
class Image;
}

namespace plat::ui {

// The view that shows an item's badge inside the item's view. Code that draws its own badge
// adds subviews to it (a label with a tag of its own, for example).
class BadgeView : public View {
public:
    BadgeView();
    std::shared_ptr<Label> valueLabel;
    std::optional<VisibleElement> visibleElement() const override;
};

class TabBarItem : public BarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::shared_ptr<plat::Image> image, int64_t tag)
        : title(std::move(title)), image(std::move(image)), tag(tag) {}

    std::string title;
    std::shared_ptr<plat::Image> image;
    std::shared_ptr<plat::Image> selectedImage;
    std::string imageName;  // for the driver, when known
    int64_t tag = 0;
    bool enabled = true;
    EdgeInsets imageInsets;
    std::optional<Color> badgeColor;
    std::string accessibilityIdentifier;

    // nullopt: no badge. Setting a value creates the badge view in the item's view; removing
    // it removes the badge view with whatever was drawn in it.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value);

    // The item's view in the tab bar (created on first use) and its badge view, if shown.
    std::shared_ptr<View> view();
    std::shared_ptr<BadgeView> badgeView() const { return badgeView_; }
    // Puts the badge at the top right of the item's picture, sized to its value.
    void placeBadge();

private:
    std::optional<std::string> badgeValue_;
    std::shared_ptr<View> view_;
    std::shared_ptr<BadgeView> badgeView_;
};

}  // namespace plat::ui
