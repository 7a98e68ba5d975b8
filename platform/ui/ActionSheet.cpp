#include "platform/ui/ActionSheet.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

std::shared_ptr<ActionSheet> ActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
    std::string title, ActionSheetDelegate* delegate, std::optional<std::string> cancelButtonTitle,
    std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->title = std::move(title);
    sheet->delegate = delegate;
    if (destructiveButtonTitle) sheet->destructiveButtonIndex = sheet->addButtonWithTitle(*destructiveButtonTitle);
    for (auto& other : otherButtonTitles) sheet->addButtonWithTitle(other);
    if (cancelButtonTitle) sheet->cancelButtonIndex = sheet->addButtonWithTitle(*cancelButtonTitle);
    return sheet;
}

int64_t ActionSheet::addButtonWithTitle(const std::string& buttonTitle) {
    buttons_.push_back(buttonTitle);
    return static_cast<int64_t>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<size_t>(index)];
}

void ActionSheet::showInView(View*) {
    markShown(shared_from_this());
}

void ActionSheet::close(int64_t buttonIndex, bool animated) {
    auto self = shared_from_this();
    markHidden();
    RunLoop::main().postAfter(animated ? kTransitionDuration : 0, [self, buttonIndex] {
        if (auto* d = self->delegate.as<ActionSheetDidDismissWithButtonIndex>())
            d->actionSheetDidDismissWithButtonIndex(*self, buttonIndex);
    });
}

void ActionSheet::dismissWithClickedButtonIndexAnimated(int64_t buttonIndex, bool animated) {
    if (shown_) close(buttonIndex, animated);
}

bool ActionSheet::tapButtonAtIndex(int64_t buttonIndex) {
    if (!shown_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
    auto self = shared_from_this();
    if (auto* d = delegate.as<ActionSheetClickedButtonAtIndex>()) d->actionSheetClickedButtonAtIndex(*this, buttonIndex);
    if (shown_) close(buttonIndex, true);
    return true;
}

}  // namespace plat::ui
