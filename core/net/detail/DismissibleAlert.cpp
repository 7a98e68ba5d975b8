#include "core/net/detail/DismissibleAlert.h"

#include <algorithm>

#include "core/Localized.h"
#include "platform/base/ProcessState.h"
#include "shell/AppDelegate.h"

namespace tovan::detail {

namespace {

class DismissDelegate;

// The alert holds its delegate weakly: delegates live here while their alert is up, and a
// process reset forgets them with the alerts.
plat::ProcessLocal<std::vector<std::shared_ptr<DismissDelegate>>> gLiveDelegates;

std::vector<std::shared_ptr<DismissDelegate>>& liveDelegates() { return gLiveDelegates.instance(); }

class DismissDelegate : public plat::ui::AlertViewDidDismissWithButtonIndex {
public:
    std::function<void(int64_t)> onDismiss;

    void alertViewDidDismissWithButtonIndex(plat::ui::AlertView&, int64_t buttonIndex) override {
        auto handler = std::move(onDismiss);
        auto& live = liveDelegates();
        std::shared_ptr<DismissDelegate> keep;
        auto it = std::find_if(live.begin(), live.end(), [this](const auto& d) { return d.get() == this; });
        if (it != live.end()) {
            keep = *it;
            live.erase(it);
        }
        if (handler) handler(buttonIndex);
    }
};

}  // namespace

std::shared_ptr<plat::ui::AlertView> showAlert(const std::string& title, const std::string& message,
                                               const std::optional<std::string>& cancelButton,
                                               const std::vector<std::string>& otherButtons, int64_t tag,
                                               std::function<void(int64_t buttonIndex)> onDismiss) {
    auto delegate = std::make_shared<DismissDelegate>();
    delegate->onDismiss = std::move(onDismiss);
    liveDelegates().push_back(delegate);
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        alertTitleOrDefault(title), message, delegate.get(), cancelButton, otherButtons);
    alert->tag = tag;
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
    return alert;
}

}  // namespace tovan::detail
