#include "ui/StandInScreen.h"

#include "core/Localized.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"

namespace tovan {

void StandInScreen::viewWillAppear(bool animated) {
    plat::ui::ViewController::viewWillAppear(animated);
    auto* navigation = navigationController();
    const bool first = navigation && !navigation->viewControllers().empty() &&
                       navigation->viewControllers().front().get() == this;
    if (!first || !navigation->presentingViewController() || !navigationItem.leftBarButtonItems.empty()) return;
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->dismissViewControllerAnimatedCompletion(true, nullptr);
        }));
}

}  // namespace tovan
