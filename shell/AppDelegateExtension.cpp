#include "shell/AppDelegateExtension.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/Localized.h"
#include "core/net/DelegateChannel.h"
#include "core/net/Response.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "instore/InStoreWrapper.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/PasscodeNewViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationBL.h"
#include "shell/RemoteNotificationECOMP2b.h"
#include "shell/RemoteNotificationP2p.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/LazypicCacheIndex.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

std::shared_ptr<plat::ui::ViewController> keyRoot() {
    auto* key = plat::ui::Application::sharedApplication().keyWindow();
    return key ? key->rootViewController() : nullptr;
}

std::shared_ptr<plat::ui::ViewController> shared(plat::ui::ViewController* screen) {
    return screen ? screen->shared_from_this() : nullptr;
}

bool isOneOf(const plat::ui::ViewController* screen, std::initializer_list<const char*> identifiers) {
    if (!screen) return false;
    for (const char* id : identifiers)
        if (screen->storyboardIdentifier == id) return true;
    return false;
}

bool isHomeTabBar(const plat::ui::ViewController* screen) {
    return screen && (screen->storyboardIdentifier == "HomeTabBarController" ||
                      dynamic_cast<const plat::ui::TabBarController*>(screen) != nullptr);
}

// Whether a pending payment is being resumed right after the PIN login. It is the
// coordinator's state: the push handlers, each a singleton of its own, open the payment
// screen and go home on themselves.
bool& resumingAfterPinLogin() { return AppDelegateExtension::sharedManager().isScreenFromPasscodeScreen; }

// The flows present their screens inside a navigation controller of their own; such a
// presentation is judged by the screen on top of that controller.
plat::ui::ViewController* shownScreen(plat::ui::ViewController* screen) {
    if (auto* navigation = dynamic_cast<plat::ui::NavigationController*>(screen)) {
        if (auto top = navigation->topViewController()) return top.get();
    }
    return screen;
}

}  // namespace

AppDelegateExtension& AppDelegateExtension::sharedManager() {
    static std::unique_ptr<AppDelegateExtension> instance;
    if (!instance) {
        instance.reset(new AppDelegateExtension());
        plat::ProcessState::registerReset([] { instance.reset(); });
    }
    return *instance;
}

AppDelegateExtension::~AppDelegateExtension() = default;

void AppDelegateExtension::validateMerchantForInappAfterUnuthKey() {
    const auto& pending = delegate().objExternalPaymentRequest;
    if (!pending || pending->merchantTransactionType != 22) return;
    startInAppTransactionTimer();
    InterAppCommunicationManager::sharedManager().validateInappMerchant();
}

// --- the in-app payment's token and timer

void AppDelegateExtension::getUnAuthTokenForInapp() {
    showLoader();
    DelegateChannel::getRequestTokenIsAactivityRequiredWithBlock(true, true, [this] { hideLoader(); });
}

void AppDelegateExtension::startInAppTransactionTimer() {
    // One timer for the process, whichever instance is asked.
    auto& coordinator = sharedManager();
    coordinator.invalidateTimer();
    const auto seconds = static_cast<double>(InAppPaymentProcessManager::sharedManager().inAppTransactionTimeout);
    coordinator.inAppTransactionTimer =
        plat::Timer::scheduled(seconds, false, [](plat::Timer&) { sharedManager().inAppTransactionTimeout(); });
}

void AppDelegateExtension::invalidateTimer() {
    auto& coordinator = sharedManager();
    if (!coordinator.inAppTransactionTimer) return;
    coordinator.inAppTransactionTimer->invalidate();
    coordinator.inAppTransactionTimer.reset();
}

void AppDelegateExtension::inAppTransactionTimeout() {
    invalidateTimer();
    const auto& pending = delegate().objExternalPaymentRequest;
    if (!pending || pending->merchantTransactionType != 22) return;
    InterAppCommunicationManager::sharedManager().handleInAppTransactionTimeout();
    auto& d = delegate();
    const float elapsed = timeDifferenceForInacityLogout();
    if (d.isUserLogin && elapsed < static_cast<float>(Utils::getInActivityTimeoutPeriod()) && !d.isLoginFromWatch)
        plat::NotificationCenter::defaultCenter().post("timeOut");
}

void AppDelegateExtension::setInAppTransactionTimeoutMinutes(int64_t minutes) {
    InAppPaymentProcessManager::sharedManager().setInAppTransactionTimeout(minutes * 60);
}

void AppDelegateExtension::reportInAppError(int64_t code, const std::string& message) {
    InterAppCommunicationManager::sharedManager().checkErrorForInappWithErrorMessage(code, message);
}

// --- session end

void AppDelegateExtension::logoutApplication() {
    Utils::clearPinNumber();
    CustomerProfile::customerProfileShareInstance()->makeCustomerProfileobjectNilAfterlogout();
    delegate().isActivitTimeOut = false;
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post("removeNotification");
    center.post("removeNotificationPasscode");
    const std::string token = Utils::getTokenID();
    if (token.empty()) {
        delegate().logoutFromApplication();
        return;
    }
    showLoader();
    initililizeWebservice();
    auto business = blApplication;
    business->logOutApplicationWichCompletetionBlock(token, [this](const std::any&, int64_t code, int64_t) {
        hideLoader();
        if (code == kSessionTakenElsewhere) sayTheSessionWentToAnotherPhone();
        const auto& pending = delegate().objExternalPaymentRequest;
        if (pending && pending->merchantTransactionType == 22 && !pending->isValidateMerchant) getUnAuthTokenForInapp();
        removeApplicationlayer();
    });
    delegate().logoutFromApplication();
}

void AppDelegateExtension::logoutDueToInactivityLogout() {
    if (!delegate().isUserLogin) return;
    dismissAllViewController([this](bool) {
        plat::dispatchMainAfter(0.3, [this] {
            logoutApplication();
            sayWhyTheIdleLogoutCame();
            makeExternalPaymentNil();
        });
    });
}

void AppDelegateExtension::logoutApplicationFromBackGroundDuetoInactivity() {
    if (!delegate().isUserLogin) return;
    dismissAllViewController([this](bool) {
        plat::dispatchMainAfter(0.3, [this] {
            logoutApplication();
            sayWhyTheIdleLogoutCame();
        });
    });
}

// Nobody asked for this logout: the PIN screen it brings back says why it came.
void AppDelegateExtension::sayWhyTheIdleLogoutCame() {
    auto pin = delegate().pinScreen;
    if (!pin) return;
    const int64_t minutes = std::max<int64_t>(1, (Utils::getInActivityTimeoutPeriod() + 59) / 60);
    std::string text = L("IDLE_LOGOUT_TEXT");
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, std::to_string(minutes));
    pin->showLogoutReason(text);
}

// The service had already ended this phone's session: her profile has since been activated or
// logged in on another phone. Whatever ended it here (the idle time, her own logout), that is
// the reason the PIN screen gives.
void AppDelegateExtension::sayTheSessionWentToAnotherPhone() {
    if (auto pin = delegate().pinScreen) pin->showLogoutReason(L("LOGGED_OUT_PROFILE_ON_ANOTHER_PHONE_TEXT"));
}

float AppDelegateExtension::timeDifferenceForInacityLogout() {
    auto& d = delegate();
    d.endTime = Utils::systemUpTime();
    return static_cast<float>(d.endTime) - static_cast<float>(d.startTime);
}

void AppDelegateExtension::chekInActivityLogout() {
    auto& d = delegate();
    auto& merchant = d.objExternalPaymentRequest;
    if (!d.isUserLogin) {
        if (!merchant || merchant->merchantTransactionType != 22 || Utils::getTokenID().empty()) return;
        if (merchant->isValidateMerchant) {
            chekInActivityLogoutForInappPayment(timeDifferenceForInacityLogout());
        } else {
            // Merchant not validated yet: a fresh token, then the validation.
            DelegateChannel::getRequestTokenIsAactivityRequiredWithBlock(
                false, false, [] { InterAppCommunicationManager::sharedManager().validateInappMerchant(); });
        }
        return;
    }
    const float elapsed = timeDifferenceForInacityLogout();
    const float period = static_cast<float>(Utils::getInActivityTimeoutPeriod());
    const bool expired = !std::isnan(elapsed) && elapsed >= period;
    if (!expired && !d.isLoginFromWatch) {
        d.armInactivityLogout();
        if (d.objExternalPaymentP2p) {
            if (!d.objExternalPaymentP2p->isPaymentProcess) processPaymentForExternalApplicationP2p();
        } else if (merchant) {
            if (MerchantTransactionCategory::isInstoreTransactiontype(merchant->merchantTransactionType)) {
                processExternalPaymentForInstore();
                return;
            }
            if (!merchant->isPaymentProcess) processPaymentForExternalApplication();
        }
        InStoreWrapper::instance().startActiveScan();
        return;
    }
    d.isActivitTimeOut = true;
    if (!merchant || merchant->merchantTransactionType != 22) {
        checkExternalPaymentObjectWhenApplicationtimeOut();
    } else if (merchant->isPaymentProcess || merchant->isValidateMerchant) {
        chekInActivityLogoutForInappPayment(elapsed);
        makeExternalPaymentNil();
    }
    if (d.isLoginFromWatch) {
        d.showPasscodeScreenWhenapplicationLoginIwatch();
    } else {
        removeUIPopUpOnLogout();
        logoutApplicationFromBackGroundDuetoInactivity();
    }
    InStoreWrapper::instance().startActiveScan();
}

void AppDelegateExtension::chekInActivityLogoutForInappPayment(float elapsed) {
    const auto& pending = delegate().objExternalPaymentRequest;
    if (!pending || pending->merchantTransactionType != 22) return;
    if (!pending->isPaymentProcess && !pending->isValidateMerchant) return;
    const auto limit = static_cast<float>(InAppPaymentProcessManager::sharedManager().inAppTransactionTimeout);
    if (limit <= elapsed) inAppTransactionTimeout();
}

void AppDelegateExtension::checkExternalPaymentObjectWhenApplicationtimeOut() {
    auto& d = delegate();
    const auto& merchant = d.objExternalPaymentRequest;
    if (merchant && MerchantTransactionCategory::isInstoreTransactiontype(merchant->merchantTransactionType)) {
        const int64_t type = merchant->merchantTransactionType;
        if (merchant->isPaymentProcess && type != 26 && type != 28 && type != 35) makeExternalPaymentNil();
        return;
    }
    const bool p2pInProcess = d.objExternalPaymentP2p && d.objExternalPaymentP2p->isPaymentProcess;
    const bool merchantInProcess = merchant && (merchant->isPaymentProcess || merchant->isPaymentProcessStatus);
    if (p2pInProcess || merchantInProcess) makeExternalPaymentNil();
}

void AppDelegateExtension::removeUIPopUpOnLogout() { delegate().removeAllAlert(); }

// --- screen stack

std::shared_ptr<plat::ui::ViewController> AppDelegateExtension::topViewController() {
    auto root = keyRoot();
    if (auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(root))
        return shared(navigation->visibleViewController());
    return root;
}

void AppDelegateExtension::dismissAllViewController(const std::function<void(bool)>& completion) {
    if (delegate().isUserLogin) {
        auto root = keyRoot();
        if (auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(root)) {
            auto* visible = navigation->visibleViewController();
            auto* shown = shownScreen(visible);
            auto* tabs = isHomeTabBar(shown) ? dynamic_cast<plat::ui::TabBarController*>(shown) : nullptr;
            if (tabs) {
                auto selected = tabs->selectedViewController();
                hidekeyBoard(selected.get());
                hideCardSeletedPopOver(selected.get());
            } else {
                hidekeyBoard(shown);
            }
            hideCardSeletedPopOver(shown);
            // The root's one dismissal takes every screen presented over it; a second one while
            // it runs would be refused.
            if (visible && visible->presentingViewController()) navigation->dismissViewControllerAnimatedCompletion(false);
            navigation->popToRootViewControllerAnimated(false);
        } else if (root) {
            if (root->presentedViewController()) root->dismissViewControllerAnimatedCompletion(false);
            hideCardSeletedPopOver(root.get());
        }
    }
    if (completion) completion(true);
}

// A dismissal, even without animation, ends on the next turn of the run loop, and until then
// nothing can be presented in its place: whoever goes on is told once it has ended. A dismissal
// refused because another transition runs is told at once, as before.
void AppDelegateExtension::dismissThen(plat::ui::ViewController& presenter,
                                       const std::function<void(bool)>& completion) {
    auto leaving = presenter.presentedViewController();
    auto told = std::make_shared<bool>(false);
    auto tell = [completion, told] {
        if (std::exchange(*told, true)) return;
        if (completion) completion(true);
    };
    presenter.dismissViewControllerAnimatedCompletion(false, tell);
    if ((leaving && leaving->isBeingDismissed()) || presenter.isBeingDismissed()) return;
    tell();
}

void AppDelegateExtension::dismissPreviousPayment(const std::function<void(bool)>& completion) {
    bool closed = false;
    auto root = keyRoot();
    if (auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(root)) {
        auto* visible = navigation->visibleViewController();
        if (visible && visible->presentingViewController()) {
            auto* shown = shownScreen(visible);
            hideCardSeletedPopOver(shown);
            if (isOneOf(shown, {"TovanContactSearchViewController", "TovanMerchantSearchViewController",
                                "InitiatePaymentViewController", "P2bProcessPaymentViewController",
                                "P2PProcessViewController", "P2bPaymentDetailViewController",
                                "MessageViewController", "P2bPurchaseHistoryViewController"})) {
                // One dismissal from the root closes the flow and whatever it presented itself.
                return dismissThen(*navigation, completion);
            }
        } else {
            auto top = navigation->topViewController();
            if (isOneOf(top.get(), {"P2bProcessPaymentViewController", "P2bPaymentDetailViewController"})) {
                for (const auto& screen : navigation->viewControllers()) {
                    if (isHomeTabBar(screen.get())) {
                        navigation->popToViewControllerAnimated(screen.get(), false);
                        closed = true;
                        break;
                    }
                }
            }
        }
    } else if (root) {
        hideCardSeletedPopOver(root.get());
        if (isOneOf(root.get(), {"P2bProcessPaymentViewController"})) return dismissThen(*root, completion);
    }
    if (completion) completion(closed);
}

void AppDelegateExtension::hidekeyBoard(plat::ui::ViewController* screen) {
    if (auto* answering = dynamic_cast<HideKeyBoardAnswering*>(screen)) answering->hideKeyBoard();
}

void AppDelegateExtension::hideCardSeletedPopOver(plat::ui::ViewController* screen) {
    if (auto* answering = dynamic_cast<RemovePaymentSourcePopoverViewAnswering*>(screen))
        answering->removePaymentSourcePopoverView();
}

void AppDelegateExtension::startProcessPayment() {
    hideLoader();
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
    auto& d = delegate();
    const int64_t navigationValue = resumingAfterPinLogin() ? 5 : 8;
    std::shared_ptr<plat::ui::ViewController> screen;
    if (d.objExternalPaymentP2p) {
        auto made = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
        if (auto initiate = std::dynamic_pointer_cast<InitiatePaymentViewController>(made)) {
            initiate->setInitiateP2PTransaction(d.objExternalPaymentP2p);
            initiate->setInitiateP2bTransaction(nullptr);
        }
        d.objExternalPaymentP2p->enumAplicationNavigation = navigationValue;
        screen = made;
    } else if (d.objExternalPaymentRequest) {
        auto made = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
        if (auto process = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(made))
            process->setTransactionInProcess(d.objExternalPaymentRequest);
        d.objExternalPaymentRequest->enumAplicationNavigation = navigationValue;
        screen = made;
    }
    if (!screen) return;
    auto navigation = plat::ui::NavigationController::initWithRootViewController(screen);
    navigation->setNavigationBarHidden(false);
    if (auto top = topViewController()) top->presentViewControllerAnimatedCompletion(navigation, true, nullptr);
}

void AppDelegateExtension::viewReceptInstoreScreen() {
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
    auto& merchant = delegate().objExternalPaymentRequest;
    auto made = instantiateShellScreen("MainStoryboard", "P2bPaymentDetailViewController");
    if (auto detail = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(made)) detail->setTransactionBMO(merchant);
    if (merchant) merchant->enumAplicationNavigation = resumingAfterPinLogin() ? 5 : 8;
    auto navigation = plat::ui::NavigationController::initWithRootViewController(made);
    navigation->setNavigationBarHidden(false);
    if (auto top = topViewController()) top->presentViewControllerAnimatedCompletion(navigation, true, nullptr);
}

void AppDelegateExtension::navigateToHomeScreen() {
    hideLoader();
    makeExternalPaymentNil();
    if (resumingAfterPinLogin()) {
        plat::NotificationCenter::defaultCenter().post("gotoHome");
        resumingAfterPinLogin() = false;
    }
}

void AppDelegateExtension::showLoader() { Utils::showActivityIndicatorMessage(true, L("Loading...")); }

void AppDelegateExtension::hideLoader() { Utils::showActivityIndicatorMessage(false, L("Loading...")); }

void AppDelegateExtension::showAlertWithAlertMessageWithAlertTag(const std::string&, const std::string& message,
                                                                 int64_t) {
    delegate().customAlertMessageButton(L("ERROR_TEXT"), message, L("OK_BUTTON_TEXT"));
}

void AppDelegateExtension::showErrorInWebserviceWithMessage(int64_t code, const std::string& message) {
    hideLoader();
    if (message.empty()) {
        Utils::showErrorMessage(code);
        navigateToHomeScreen();
        return;
    }
    // The forced endings drop the pending external payment themselves.
    if (Utils::performMandatoryAction(code)) return;
    showAlertWithAlertMessageWithAlertTag("", message, 1);
    navigateToHomeScreen();
}

// --- pending external payment

void AppDelegateExtension::makeExternalPaymentNil() {
    delegate().objExternalPaymentRequest.reset();
    delegate().objExternalPaymentP2p.reset();
}

void AppDelegateExtension::processPaymentForExternalApplication() {
    const auto& merchant = delegate().objExternalPaymentRequest;
    if (!merchant) return;
    const int64_t type = merchant->merchantTransactionType;
    if (type == 22) {
        startInAppTransactionTimer();
        InterAppCommunicationManager::sharedManager().getTransactionDetailForPayment(false);
    } else if (MerchantTransactionCategory::isTrancationTypeP2b(type) ||
               MerchantTransactionCategory::isTrancationTypeEcomm(type) ||
               MerchantTransactionCategory::isTrancationTypeInvoice(type)) {
        RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b().getTransactionDetailForPayment(false);
    } else if (MerchantTransactionCategory::isInstoreTransactiontype(type)) {
        processExternalPaymentForInstore();
    }
}

void AppDelegateExtension::processPaymentForExternalApplicationP2p() {
    if (delegate().objExternalPaymentP2p) RemoteNotificationP2p::sharedNotificationManagerP2P().processTransaction(false);
}

void AppDelegateExtension::processExternalPaymentForInstore() {
    auto top = topViewController();
    auto* process = dynamic_cast<P2bProcessPaymentViewController*>(shownScreen(top.get()));
    if (process && process->transactionInProcess == delegate().objExternalPaymentRequest) {
        process->instoreTransactionUpdate();
        return;
    }
    dismissPreviousPayment([this](bool) { processInstoreTransactionAftreLogin(false); });
}

void AppDelegateExtension::processInstoreTransactionAftreLogin(bool afterLogin) {
    auto& app = delegate();
    auto payment = app.objExternalPaymentRequest;
    if (!payment) return;
    app.isUserLogin = true;
    app.isActivitTimeOut = true;
    auto openOrHome = [this, payment] {
        if (payment->merchant && payment->merchant->merchantId && !payment->merchant->merchantId->empty())
            startProcessPayment();
        else if (isScreenFromPasscodeScreen)
            navigateToHomeScreen();
    };
    switch (payment->merchantTransactionType) {
        case 26: return viewReceptInstoreScreen();
        case 27:
        case 28:
        case 29:
        case 33: {
            if (!payment->transaction || payment->transaction->tovanTransactionId.empty()) return openOrHome();
            payment->fetchPendingTransactionDetailWithCompletionHandler(
                [this, payment, afterLogin, openOrHome](std::shared_ptr<Response> reply) {
                    if (!reply || !reply->isSuccess()) return cancelInstorePayment(afterLogin);
                    if (payment->transaction && payment->transaction->tovanTransactionStatus == 5) return openOrHome();
                    showErrorInWebserviceWithMessage(212121, L("REQUEST_ALREADY_SERVED"));
                    instoreFailTransaction(afterLogin);
                });
            return;
        }
        case 31: return cancelInstorePayment(afterLogin);
        case 35:
            payment->merchantTransactionType = 35;
            InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithReply(
                0, true, [this, afterLogin](std::shared_ptr<Response> reply) {
                    if (reply && reply->isSuccess()) viewReceptInstoreScreen();
                    else instoreFailTransaction(afterLogin);
                });
            return;
        default: return instoreFailTransaction(afterLogin);
    }
}

void AppDelegateExtension::instoreFailTransaction(bool afterLogin) {
    makeExternalPaymentNil();
    if (!afterLogin) return;
    navigateToHomeScreen();
    delegate().setBluetooth(false);
    delegate().instoreActiveScanStarted();
}

void AppDelegateExtension::cancelInstorePayment(bool afterLogin) {
    InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        0, true, [this, afterLogin] { instoreFailTransaction(afterLogin); });
}

void AppDelegateExtension::openURLProcessingforInappWithSourceApplicationIdentiFier(const std::string& url,
                                                                                    const std::string& source) {
    plat::dispatchMainAsync([url, source] {
        // Only a URL of this application's scheme is a payment request: any other leaves the
        // open alerts, the caller and the request under way as they are.
        if (!url.empty() && !InAppPaymentProcessManager::isRegisteredScheme(url)) return;
        AppDelegate::sharedDelegate().removeAllAlert();
        InAppPaymentProcessManager::sharedManager().setAppIdentifierString(source);
        InterAppCommunicationManager::sharedManager().handleOpenUrl(url);
    });
}

void AppDelegateExtension::initililizeWebservice() {
    if (!blApplication) blApplication = std::make_shared<ApplicationBL>();
}

void AppDelegateExtension::removeApplicationlayer() { blApplication.reset(); }

// --- launch tables

// The picture cache's size limit counts the files earlier runs left behind.
void AppDelegateExtension::intilizeLruChache() { LazypicCacheIndex::shared().intilizeLruChache(); }

void AppDelegateExtension::getFrameOfscreenSize(plat::ui::Application& application) {
    application.statusBarHidden = false;
    application.statusBarStyle = 1;
    auto& d = delegate();
    const double h = plat::ui::Screen::mainScreen().applicationFrame().size.height + 20.0;
    d.ratioHeight = 1.0f;
    d.ratioWidth = 1.0f;
    if (h == 568) {
        d.ratioHeight = 1.18f;
        d.HeightOfkeyBoard = 236;
        d.iPhoneType = "iPhone5s";
    } else if (h == 667) {
        d.ratioHeight = 1.38f;
        d.ratioWidth = 1.17f;
        d.HeightOfkeyBoard = 246;
    } else if (h == 736) {
        d.ratioHeight = 1.53f;
        d.ratioWidth = 1.29f;
        d.HeightOfkeyBoard = 256;
        d.iPhoneType = "splus";
    } else if (h == 480) {
        d.HeightOfkeyBoard = 236;
        d.iPhoneType = "iPhone4s";
    }
}

std::vector<std::string> AppDelegateExtension::getAnimationImage() {
    std::vector<std::string> names;
    for (int i = 1; i <= 25; ++i) names.push_back("morph_shape_" + std::to_string(i));
    return names;
}

}  // namespace tovan
