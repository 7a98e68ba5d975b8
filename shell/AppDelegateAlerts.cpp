#include "shell/AppDelegate.h"
#include "ui/AlertView.h"

namespace tovan {

namespace {

constexpr int64_t kSplashCoverTag = 1234;

bool isUp(const std::shared_ptr<AlertView>& wrapper) { return wrapper && wrapper->activeAlertcontroller; }

}  // namespace

// A registration is dropped as soon as its alert is seen closed: nothing runs between the
// registration and the show on the main thread, so a registered alert that is not up has
// been closed already.
std::shared_ptr<plat::ui::AlertView> AppDelegate::sharedAlertView() {
    if (sharedAlertView_ && !sharedAlertView_->isVisible()) sharedAlertView_.reset();
    return sharedAlertView_;
}

void AppDelegate::setSharedAlertView(std::shared_ptr<plat::ui::AlertView> alert) { sharedAlertView_ = std::move(alert); }

std::shared_ptr<plat::ui::ActionSheet> AppDelegate::sharedActionSheet() {
    if (sharedActionSheet_ && !sharedActionSheet_->isVisible()) sharedActionSheet_.reset();
    return sharedActionSheet_;
}

void AppDelegate::setSharedActionSheet(std::shared_ptr<plat::ui::ActionSheet> sheet) {
    sharedActionSheet_ = std::move(sheet);
}

void AppDelegate::customAlertMessageButton(const std::string& title, const std::string& message,
                                           const std::string& button, std::function<void()> closed) {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        title, message, 1, button, std::nullopt, {});
    if (!closed) return alert->showWithDismissHandler(nullptr);
    alert->showWithDismissHandler([closed = std::move(closed)](int64_t, const std::string&) { closed(); });
}

void AppDelegate::removeAllAlert() {
    if (auto alert = sharedAlertView()) alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex, false);
    if (auto sheet = sharedActionSheet()) sheet->dismissWithClickedButtonIndexAnimated(sheet->cancelButtonIndex, false);
    if (auto wrapper = std::move(sharedAlertViewReference)) {
        sharedAlertViewReference.reset();
        wrapper->dismissAlertController();
    }
}

void AppDelegate::removeAllAlertForInstorePayment(const std::function<void(bool)>& completion) {
    bool closed = true;
    if (auto alert = sharedAlertView()) {
        alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex, false);
    } else if (auto sheet = sharedActionSheet()) {
        sheet->dismissWithClickedButtonIndexAnimated(sheet->cancelButtonIndex, false);
    } else if (isUp(sharedAlertViewReference)) {
        auto wrapper = std::move(sharedAlertViewReference);
        sharedAlertViewReference.reset();
        wrapper->dismissAlertController();
    } else {
        sharedAlertViewReference.reset();
        closed = false;
    }
    if (completion) completion(closed);
}

void AppDelegate::removeSplashUsedAsCover() {
    if (!navigationController) return;
    auto root = navigationController->view();
    const auto subviews = root->subviews();
    for (const auto& view : subviews)
        if (view->tag == kSplashCoverTag) view->removeFromSuperview();
}

}  // namespace tovan
