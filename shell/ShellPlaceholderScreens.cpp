#include "shell/ShellPlaceholderScreens.h"

#include <memory>
#include <string>

#include "groups/SplitBillViewController.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/PasscodeNewViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "people/TovanContactSearchViewController.h"
#include "profile/MyProfileViewController.h"
#include "purchases/MiniStoreWebViewController.h"
#include "platform/ui/Storyboard.h"

namespace tovan {

namespace {

class PlaceholderScreen : public plat::ui::ViewController {
public:
    explicit PlaceholderScreen(const std::string& identifier) { setTitle(identifier); }
};

template <typename Screen>
void add(const std::string& storyboard, const std::string& identifier) {
    if (plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) return;
    plat::ui::Storyboard::registerFactory(storyboard, identifier, [] { return std::make_shared<Screen>(); });
}

void addPlain(const std::string& storyboard, const std::string& identifier) {
    if (plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) return;
    plat::ui::Storyboard::registerFactory(storyboard, identifier,
                                          [identifier] { return std::make_shared<PlaceholderScreen>(identifier); });
}

}  // namespace

void registerShellPlaceholderScreens() {
    add<PasscodeNewViewController>("MainStoryboard", "PasscodeNewViewController");
    add<P2bProcessPaymentViewController>("MainStoryboard", "P2bProcessPaymentViewController");
    add<P2bPaymentDetailViewController>("MainStoryboard", "P2bPaymentDetailViewController");
    add<InitiatePaymentViewController>("P2PPayment", "InitiatePaymentViewController");
    add<MyProfileViewController>("MainStoryboard", "MyProfileVC");
    add<SplitBillViewController>("MainStoryboard", "SplitBillViewController");
    add<TovanContactSearchViewController>("TovanSearch", "TovanContactSearchViewController");
    add<MiniStoreWebViewController>("Ministore", "miniStoreWebViewController");
    addPlain("TovanSearch", "TovanMerchantSearchViewController");
    addPlain("PaymentFlow", "TovanPaymentCardSelectionViewController");
    addPlain("MainStoryboard", "DemoViewController");
    addPlain("MainStoryboard", "TovanDownViewController");
    addPlain("MainStoryboard", "HomeTabBarController");
}

std::shared_ptr<plat::ui::ViewController> instantiateShellScreen(const std::string& storyboard,
                                                                 const std::string& identifier) {
    if (!plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) registerShellPlaceholderScreens();
    return plat::ui::Storyboard::storyboardWithNameBundle(storyboard)->instantiateViewControllerWithIdentifier(identifier);
}

std::shared_ptr<plat::ui::ViewController> instantiateRegisteredScreen(const std::string& storyboard,
                                                                      const std::string& identifier) {
    if (!plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) return nullptr;
    return plat::ui::Storyboard::storyboardWithNameBundle(storyboard)
        ->instantiateViewControllerWithIdentifier(identifier);
}

}  // namespace tovan
