#include <memory>
#include <string>

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBL.h"
#include "shell/BaseViewViewController.h"
#include "ui/AlertView.h"

namespace tovan {

namespace {

// Screen details of the app-wide answer to code 1026 and of the received-limit prompt.
constexpr int32_t kStepUpScreenDetails = 3;
constexpr int32_t kLimitScreenDetails = 2;

// The screen a page can be presented on: the root, or what it already presents, so that a
// step-up asked for inside a presented flow still shows.
std::shared_ptr<plat::ui::ViewController> topOfRoot(const std::shared_ptr<plat::ui::Window>& window) {
    auto screen = window ? window->rootViewController() : nullptr;
    while (screen && screen->presentedViewController()) screen = screen->presentedViewController();
    return screen;
}

}  // namespace

void AppDelegate::initilizeApplicationBO() {
    if (!applicationBL) applicationBL = std::make_shared<ApplicationBL>();
}

void AppDelegate::removeApplicationBO() { applicationBL.reset(); }

void AppDelegate::setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(
    bool bankIdMobile, const std::shared_ptr<plat::ui::ViewController>& screen, int32_t screenDetails,
    bankIDValidationDelegate* delegate, BankIdStep step) {
    AppDelegateExtension::sharedManager().showLoader();
    initilizeApplicationBO();
    std::weak_ptr<plat::ui::ViewController> weakScreen = screen;
    plat::ui::Weak<bankIDValidationDelegate> weakDelegate = delegate;
    auto bl = applicationBL;
    bl->getbankidAndbankIdMobileAutheticationWithBlock(
        bankIdMobile, step, [weakScreen, weakDelegate, screenDetails](const std::any& result, int64_t code, int64_t) {
            auto& app = AppDelegate::sharedDelegate();
            AppDelegateExtension::sharedManager().hideLoader();
            app.removeApplicationBO();
            if (code != 0) {
                Utils::showErrorMessage(code);
                return;
            }
            const auto* url = std::any_cast<std::string>(&result);
            auto presenter = weakScreen.lock();
            if (!presenter) return;
            app.navigateBankIdAutheicationPageWithScreenDetailWithDelegateWithBankIdUrlWithController(
                screenDetails, weakDelegate.get(), url ? *url : std::string(), presenter);
        });
}

void AppDelegate::navigateBankIdAutheicationPageWithScreenDetailWithDelegateWithBankIdUrlWithController(
    int32_t screenDetails, bankIDValidationDelegate* delegate, const std::string& bankIdUrl,
    const std::shared_ptr<plat::ui::ViewController>& screen) {
    auto page = std::dynamic_pointer_cast<BankIDValidationViewController>(
        Utils::getViewControllerObjectFromStoryBoard("BankIDValidationViewController"));
    if (!page || !screen) return;
    page->bankIdUrl = bankIdUrl;
    page->delegate = delegate;
    page->bankIDScreenDetails = screenDetails;
    auto navigation = plat::ui::NavigationController::initWithRootViewController(page);
    BaseViewViewController::removeNavigationBarDefaultLine(navigation.get());
    screen->presentViewControllerAnimatedCompletion(navigation, true);
}

void AppDelegate::showBankIdAutheticationForPendingTransactionOnViewControllerWithAlertMessage(
    const std::shared_ptr<plat::ui::ViewController>& screen, const std::string& message, BankIdStep step) {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ALERT_RECEIVED_LIMIT_EXCEEDED_HEADING"), message, 1, L("CANCEL_BUTTON_TEXT"), std::nullopt,
        {L("BANKID_MOBILE_SCREEN_TITLE"), L("BANKID_SCREEN_TITLE")});
    std::weak_ptr<plat::ui::ViewController> weakScreen = screen;
    alert->showWithDismissHandler([weakScreen, step](int64_t index, const std::string&) {
        if (index != 1 && index != 2) return;
        auto presenter = weakScreen.lock();
        if (!presenter) return;
        AppDelegate::sharedDelegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(
            index == 1, presenter, kLimitScreenDetails, dynamic_cast<bankIDValidationDelegate*>(presenter.get()), step);
    });
}

void AppDelegate::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) {
    Utils::setBankIDStatus(success ? 1 : 0);
    if (!success) {
        // As on every other BankID road, the person hears how the step ended: the login stays
        // where it was.
        customAlertMessageButton("", L(BankIDValidationViewController::endTextKey(cancelled)),
                                 L("OK_BUTTON_TEXT"));
        return;
    }
    plat::NotificationCenter::defaultCenter().post("BankID_Notification");
    isPhoneDeactivated = false;
    offerFingerprintOnPinScreen();
}

void AppDelegate::answerBankIdStepUpAlert(int64_t buttonIndex) {
    if (buttonIndex == 0) {
        Utils::setBankidAuthReqFor1026(false);
        return;
    }
    if (buttonIndex != 1 && buttonIndex != 2) return;
    auto screen = topOfRoot(window);
    if (!screen) return;
    setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(buttonIndex == 1, screen, kStepUpScreenDetails,
                                                                       this, BankIdStep::StepUp);
}

}  // namespace tovan
