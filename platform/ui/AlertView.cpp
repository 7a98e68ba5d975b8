/*
 * Takes an alert from construction to dismissal: buttons and text fields are gathered first,
 * show() presents it and gives focus to the first field, and a button tap or a call from code ends
 * it. Both ways of ending meet in close(), which tells the delegate, ends editing, has the
 * application drop the alert and schedules the last callback. Delegate callbacks are optional,
 * each being looked up by its interface when it is due.
 */
#include "platform/ui/AlertView.h"

#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

std::shared_ptr<AlertView> AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
    std::string title, std::string message, AlertViewDelegate* delegate, std::optional<std::string> cancelButtonTitle,
    std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->title = std::move(title);
    alert->message = std::move(message);
    alert->delegate = delegate;
    // Without a cancel title cancelButtonIndex stays -1 and the other buttons start at 0; with one
    // they start at 1.
    if (cancelButtonTitle) alert->cancelButtonIndex = alert->addButtonWithTitle(*cancelButtonTitle);
    for (auto& other : otherButtonTitles) alert->addButtonWithTitle(other);
    return alert;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    // The fields are rebuilt even when the style is unchanged, so text typed into the old ones is
    // lost to the alert.
    fields_.clear();
    auto makeField = [this](bool secure) {
        auto f = std::make_shared<TextField>();
        f->secureTextEntry = secure;
        fields_.push_back(f);
    };
    switch (style) {
    case AlertViewStyle::Default: break;
    case AlertViewStyle::SecureTextInput: makeField(true); break;
    case AlertViewStyle::PlainTextInput: makeField(false); break;
    case AlertViewStyle::LoginAndPasswordInput: makeField(false); makeField(true); break;
    }
}

int64_t AlertView::addButtonWithTitle(const std::string& buttonTitle) {
    buttons_.push_back(buttonTitle);
    return static_cast<int64_t>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<size_t>(index)];
}

// With three buttons and the cancel button at 0 this gives 1; with no button but the cancel button
// it gives -1.
int64_t AlertView::firstOtherButtonIndex() const {
    for (int64_t i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex) return i;
    return -1;
}

// Unlike buttonTitleAtIndex, a bad index throws, so in the Default style every index does.
std::shared_ptr<TextField> AlertView::textFieldAtIndex(size_t index) const {
    if (index >= fields_.size())
        throw plat::Exception(kRangeException, "textFieldIndex (" + std::to_string(index) +
                                                   ") is outside of the bounds of the array of text fields");
    return fields_[index];
}

void AlertView::show() {
    if (shown_) return;
    // Requires an alert already owned by a shared_ptr; shared_from_this throws otherwise.
    auto self = shared_from_this();
    if (auto* d = delegate.as<AlertViewWillPresent>()) d->willPresentAlertView(*this);
    markShown(self);
    if (!fields_.empty()) fields_.front()->becomeFirstResponder();
    // The weak capture lets the alert die during the transition; one gone or hidden by then gets
    // no did-present call.
    RunLoop::main().postAfter(kTransitionDuration, [weak = weak_from_this()] {
        auto alert = weak.lock();
        if (!alert || !alert->isVisible()) return;
        if (auto* d = alert->delegate.as<AlertViewDidPresent>()) d->didPresentAlertView(*alert);
    });
}

void AlertView::close(int64_t buttonIndex, bool animated) {
    auto self = shared_from_this();
    if (auto* d = delegate.as<AlertViewWillDismissWithButtonIndex>()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
    // The text fields end editing between the alert going and the application forgetting it.
    shown_ = false;
    for (auto& f : fields_) f->forceResignFirstResponder();
    Application::sharedApplication().alertDidHide(this);
    // Capturing self keeps the alert alive for did-dismiss after the application has let go of it.
    RunLoop::main().postAfter(animated ? kTransitionDuration : 0, [self, buttonIndex] {
        if (auto* d = self->delegate.as<AlertViewDidDismissWithButtonIndex>())
            d->alertViewDidDismissWithButtonIndex(*self, buttonIndex);
    });
}

void AlertView::dismissWithClickedButtonIndexAnimated(int64_t buttonIndex, bool animated) {
    if (!shown_) return;
    close(buttonIndex, animated);
}

bool AlertView::tapButtonAtIndex(int64_t buttonIndex) {
    if (!shown_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
    // A delegate that dismisses the alert makes the application drop it, so this reference keeps
    // shown_ readable afterwards.
    auto self = shared_from_this();
    if (auto* d = delegate.as<AlertViewClickedButtonAtIndex>()) d->alertViewClickedButtonAtIndex(*this, buttonIndex);
    // The delegate may have dismissed the alert itself while answering.
    if (shown_) close(buttonIndex, true);
    return true;
}

}  // namespace plat::ui
