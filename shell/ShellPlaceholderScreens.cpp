#include "shell/ShellPlaceholderScreens.h"

#include <memory>
#include <string>

#include "groups/SplitBillViewController.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/OnboardingScreens.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PScreens.h"
#include "people/TovanContactSearchViewController.h"
#include "profile/MyProfileViewController.h"
#include "profile/ProfileScreens.h"
#include "purchases/MiniStoreReceiptViewController.h"
#include "purchases/MiniStoreWebViewController.h"
#include "purchases/P2BInfoCardViewController.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "purchases/TovanMerchantSearchViewController.h"
#include "purchases/P2PActionCardViewController.h"
#include "platform/ui/Storyboard.h"
#include "ui/StandInScreen.h"

namespace tovan {

namespace {

class PlaceholderScreen : public StandInScreen {
public:
    explicit PlaceholderScreen(const std::string& identifier) : StandInScreen(identifier) {}
};

}  // namespace

void registerPlaceholderScreen(const std::string& storyboard, const std::string& identifier) {
    if (plat::ui::Storyboard::hasIdentifier(storyboard, identifier)) return;
    plat::ui::Storyboard::registerFactory(storyboard, identifier,
                                          [identifier] { return std::make_shared<PlaceholderScreen>(identifier); });
}

void registerShellPlaceholderScreens() {
    registerOnboardingScreens();
    registerP2PScreens();
    registerProfileScreens();
    registerScreenUnlessTaken<P2bProcessPaymentViewController>("MainStoryboard", "P2bProcessPaymentViewController");
    registerScreenUnlessTaken<P2bPaymentDetailViewController>("MainStoryboard", "P2bPaymentDetailViewController");
    registerScreenUnlessTaken<InitiatePaymentViewController>("P2PPayment", "InitiatePaymentViewController");
    registerScreenUnlessTaken<MyProfileViewController>("MainStoryboard", "MyProfileVC");
    registerScreenUnlessTaken<SplitBillViewController>("MainStoryboard", "SplitBillViewController");
    registerScreenUnlessTaken<TovanContactSearchViewController>("TovanSearch", "TovanContactSearchViewController");
    registerScreenUnlessTaken<MiniStoreWebViewController>("Ministore", "miniStoreWebViewController");
    registerScreenUnlessTaken<MiniStoreReceiptViewController>("Ministore", "miniStoreReceiptViewController");
    registerScreenUnlessTaken<P2BInfoCardViewController>("TabMenu", "InfoCardViewController");
    registerScreenUnlessTaken<P2bPurchaseHistoryViewController>("MainStoryboard", "P2bPurchaseHistoryViewController");
    registerScreenUnlessTaken<P2PActionCardViewController>("TabMenu", "ActionCardViewController");
    registerScreenUnlessTaken<TovanMerchantSearchViewController>("TovanSearch", "TovanMerchantSearchViewController");
    registerPlaceholderScreen("PaymentFlow", "TovanPaymentCardSelectionViewController");
    registerPlaceholderScreen("MainStoryboard", "DemoViewController");
    registerPlaceholderScreen("MainStoryboard", "TovanDownViewController");
    registerPlaceholderScreen("MainStoryboard", "HomeTabBarController");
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
