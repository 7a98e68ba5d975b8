#include <memory>

#include "core/net/UtilsErrorText.h"

#include "core/net/DelegateChannel.h"
#include "core/net/UtilsSession.h"
#include "core/store/HXDBDataBaseCache.h"
#include "core/store/HXDBFunctions.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/Localization.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/Analytics.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBMO.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

constexpr int64_t kSnapshotCoverTag = 100103;
constexpr const char* kLaunchedFirstTimeKey = "Application Launched First Time";
constexpr const char* kNoMobileNumber = "123456789";

// The bar look of every navigation controller the delegate makes: no background, no line.
// Applied before the controller shows, so what a screen sets on its bar as it appears wins.
void applyBarAppearance(plat::ui::NavigationController& navigation) {
    auto bar = navigation.navigationBar();
    bar->backgroundImage = std::make_shared<plat::Image>();
    bar->shadowImage = std::make_shared<plat::Image>();
    bar->translucent = false;
}

std::shared_ptr<plat::ui::ViewController> mainScreen(const std::string& identifier) {
    return instantiateShellScreen("MainStoryboard", identifier);
}

plat::ui::Window* lastWindow() {
    const auto windows = plat::ui::Application::sharedApplication().windows();
    return windows.empty() ? nullptr : windows.back().get();
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::sharedDelegatePointer() {
    return std::shared_ptr<AppDelegate>(&sharedDelegate(), [](AppDelegate*) {});
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(plat::ui::Application& application,
                                                           const plat::Json& options) {
    isMenuCacheAvailable = plat::UserDefaults::standard().boolForKey("menu_cache_available");
    if (Utils::isDeviceVersionGreaterEqualiOS10()) {
        notificationCenter = &plat::notify::UserNotificationCenter::currentNotificationCenter();
        notificationCenter->setDelegate(this);
        // The answer comes on the notification centre's own queue; the coordinator lives on
        // the main thread.
        notificationCenter->requestAuthorizationWithOptionsCompletionHandler(7, [](bool, int64_t) {
            plat::dispatchMainAsync([] {
                AppDelegateExtension::sharedManager().registerForNotification();
                plat::notify::ApplicationNotifications::registerForRemoteNotifications();
            });
        });
    } else {
        AppDelegateExtension::sharedManager().registerForNotification();
    }
    isLuanchedApp = false;
    isUserLogin = false;
    isFromBackGround = false;
    InStoreWrapper::instance();
    if (application.applicationState() != plat::ui::ApplicationState::Active)
        aliasProfileId = Utils::getAliasProfileIdKeyChain();
    else
        initiliseApplicationWithApplication(options, application);
    duePaymentTabChangeCheckStatus = 0;
    return true;
}

void AppDelegate::applicationDidBecomeActive(plat::ui::Application& application) {
    application.applicationIconBadgeNumber = 0;
    if (isOpenChannelCall) {
        activeApplication();
        return;
    }
    initializeApplicationWithLunchOptionWithApplicationActiveAtbackGroundMode(application, nullptr, true);
}

void AppDelegate::initiliseApplicationWithApplication(const plat::Json& options, plat::ui::Application& application) {
    initializeApplicationWithLunchOptionWithApplicationActiveAtbackGroundMode(application, options, false);
}

void AppDelegate::initializeApplicationWithLunchOptionWithApplicationActiveAtbackGroundMode(
    plat::ui::Application& application, const plat::Json& options, bool delayed) {
    configureReachability();
    setBluetooth(false);
    plat::notify::ApplicationNotifications::cancelAllLocalNotifications();
    auto& coordinator = AppDelegateExtension::sharedManager();
    if (options.is_object() && options.contains("UIApplicationLaunchOptionsURLKey") &&
        options["UIApplicationLaunchOptionsURLKey"].is_string()) {
        const auto source = options.value("UIApplicationLaunchOptionsSourceApplicationKey", std::string());
        coordinator.openURLProcessingforInappWithSourceApplicationIdentiFier(
            options["UIApplicationLaunchOptionsURLKey"].get<std::string>(), source);
    }
    coordinator.intilizeLruChache();
    coordinator.getFrameOfscreenSize(application);
    applicationBMO = std::make_shared<ApplicationBMO>();
    setSharedActionSheet(nullptr);
    setupWatchKitSession();
    isP2bRequired = false;
    isLuanchedApp = false;
    isLoginFromWatch = false;
    isTovanDown = false;
    isUserLogin = false;
    isFromBackGround = false;
    if (!window) {
        if (auto* key = application.keyWindow()) {
            for (const auto& w : application.windows())
                if (w.get() == key) window = w;
        }
    }
    if (window) {
        navigationController = std::dynamic_pointer_cast<plat::ui::NavigationController>(window->rootViewController());
        window->backgroundColor = plat::ui::Color::rgba(0, 114.0 / 255.0, 114.0 / 255.0, 1);
    }
    addKeyboardDidShowNotification();
    plat::dispatchMainAfter(delayed ? 2.0 : 0.0, [] { AppDelegate::sharedDelegate().callWebserviceOpenChannel(); });
}

void AppDelegate::callWebserviceOpenChannel() {
    if (openChannelAlreadycall) return;
    openChannelAlreadycall = true;
    isOpenChannelCall = false;
    DelegateChannel::openChannelforDHA([] { AppDelegate::sharedDelegate().isOpenChannelCall = true; });
}

// Left set, the guard would keep the launch screen up for the life of the process: no
// activation would try the chain again.
void AppDelegate::openChannelDidFail() {
    plat::NotificationCenter::defaultCenter().post(DelegateChannel::kOpenChannelDidFailNotification);
    if (isLuanchedApp) return;
    openChannelAlreadycall = false;
    isOpenChannelCall = false;
}

void AppDelegate::applicationFirstLaunchActivity() {
    removeSplashUsedAsCover();
    isLuanchedApp = true;
    resetApplication();
    if (plat::UserDefaults::standard().stringForKey(kLaunchedFirstTimeKey).empty()) {
        navigateToDemoScreen();
        return;
    }
    const std::string number = Utils::getMobileNumberFromKeychain();
    const bool none = number.empty() || number == kNoMobileNumber;
    CustomerProfile::customerProfileShareInstance()->strUserMobileNumber = none ? std::string() : number;
    if (none)
        navigateToDemoScreen();
    else
        nagateToPasscodeScreen();
}

void AppDelegate::nagateToPasscodeScreen() {
    auto screen = mainScreen("PasscodeNewViewController");
    pinScreen = std::dynamic_pointer_cast<PasscodeNewViewController>(screen);
    // The state decides how the screen sets itself up, so it is set before the view loads.
    if (pinScreen) pinScreen->setSelectScreen(2);
    auto navigation = plat::ui::NavigationController::initWithRootViewController(screen);
    applyBarAppearance(*navigation);
    if (window) window->setRootViewController(navigation);
}

void AppDelegate::navigateToDemoScreen() {
    clearStoredData();
    HXDBFunctions::sharedDBFunctions().deleteDB();
    Utils::setMobileNumberInKeychain(kNoMobileNumber);
    plat::UserDefaults::standard().setObject(kLaunchedFirstTimeKey, "");
    auto navigation = plat::ui::NavigationController::initWithRootViewController(mainScreen("DemoViewController"));
    applyBarAppearance(*navigation);
    if (window) window->setRootViewController(navigation);
}

void AppDelegate::resetApplication() {
    isUserLogin = false;
    isBankIdRequired = false;
    isActivitTimeOut = false;
    clearDataBaseCache();
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post("removeNotification");
    center.post("removeNotificationPasscode");
}

void AppDelegate::clearDataBaseCache() { HXDBDataBaseCache::sharedDBCache().removeDataBasecache(); }

void AppDelegate::clearStoredData() {
    Utils::resetTouchIdTokenInKeyChain();
    plat::UserDefaults::standard().setBool("switchKey", false);
}

void AppDelegate::logoutFromApplication() {
    removeSpalshImage();
    Utils::setDeviceTokenId("");
    applicationFirstLaunchActivity();
}

void AppDelegate::removeUserDetailsFromDevice() {
    Utils::setMobileNumberInKeychain("");
    Utils::setMobileNumber("");
    auto navigation = plat::ui::NavigationController::initWithRootViewController(mainScreen("DemoViewController"));
    if (window) window->setRootViewController(navigation);
    customAlertMessageButton("", Utils::getErrorMessage(4002), plat::Localization::localizedString("OK_BUTTON_TEXT"));
}

void AppDelegate::moveToAppStore() {
    auto& application = plat::ui::Application::sharedApplication();
    const std::string url = DelegateChannel::values().appDownloadURL;
    if (url.empty() || !application.openURL(url)) {
        customAlertMessageButton(plat::Localization::localizedString("ERROR_TEXT"),
                                 plat::Localization::localizedString("SERVER_ERROR_MESSAGE"),
                                 plat::Localization::localizedString("OK_BUTTON_TEXT"));
    }
}

void AppDelegate::setBluetooth(bool) {
    if (bluetoothManager) bluetoothManager->delegate = nullptr;
    bluetoothManager = std::make_shared<plat::devices::CentralManager>(this, false);
}

void AppDelegate::centralManagerDidUpdateState(plat::devices::CentralManager& central) {
    isBlueToothOn = central.state() == plat::devices::ManagerState::PoweredOn;
}

void AppDelegate::instoreActiveScanStarted() {
    if (!Utils::getAliasProfileIdKeyChain().empty() && Utils::retriveInstorePaystatusFromUserDefault())
        InStoreWrapper::instance().startActiveScan();
}

void AppDelegate::updateMyLocation() {
    if (locationManager) locationManager->delegate = nullptr;
    locationManager = std::make_shared<plat::devices::LocationManager>();
    locationManager->delegate = this;
    locationManager->requestAlwaysAuthorization();
    locationManager->desiredAccuracy = plat::devices::LocationAccuracyBest;
    locationManager->distanceFilter = 20;
    locationManager->startUpdatingLocation();
}

void AppDelegate::locationManagerDidUpdateToLocationFromLocation(plat::devices::LocationManager&,
                                                                 const plat::devices::Location& newLocation,
                                                                 const std::optional<plat::devices::Location>&) {
    currentCoordinate = {newLocation.coordinate.latitude, newLocation.coordinate.longitude};
}

void AppDelegate::addKeyboardDidShowNotification() {
    auto& center = plat::NotificationCenter::defaultCenter();
    center.removeObserver(this, plat::ui::KeyboardDidShowNotification);
    center.addObserver(this, plat::ui::KeyboardDidShowNotification,
                       [this](const plat::Notification& note) { keyboardDidShow(note.userInfo); });
}

void AppDelegate::removeKeyboardDidShowNotification() {
    plat::NotificationCenter::defaultCenter().removeObserver(this, plat::ui::KeyboardDidShowNotification);
}

void AppDelegate::keyboardDidShow(const plat::Json& userInfo) {
    const auto frame = plat::ui::keyboardFrameFromUserInfo(userInfo, plat::ui::KeyboardFrameBeginUserInfoKey);
    sizeKeyboard = frame.size;
    if (HeightOfkeyBoard == 0) HeightOfkeyBoard = static_cast<float>(frame.size.height);
}

void AppDelegate::applicationWillResignActive(plat::ui::Application&) {
    isFromBackGround = true;
    isActivitTimeOut = false;
    if (!window) return;
    if (!windowBGView)
        windowBGView = std::make_shared<plat::ui::View>(
            plat::ui::Rect{0, 0, window->frame.size.width, window->frame.size.height});
    windowBGView->alpha = 0.5;
    windowBGView->backgroundColor = plat::ui::Color::blackColor();
    window->addSubview(windowBGView);
}

void AppDelegate::applicationDidEnterBackground(plat::ui::Application&) {
    if (!isOpenChannelCall) return;
    isFromBackGround = true;
    if (isUserLogin) {
        isActivitTimeOut = true;
        plat::NotificationCenter::defaultCenter().post("Stop Inactivity Timer");
    }
    if (!isTovanDown) showDefaultimage();
}

void AppDelegate::applicationWillTerminate(plat::ui::Application&) { plat::devices::Analytics::trackApplicationExit(); }

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(plat::ui::Application&, const std::string& url,
                                                                const std::string& sourceApplication,
                                                                const plat::Json&) {
    AppDelegateExtension::sharedManager().openURLProcessingforInappWithSourceApplicationIdentiFier(url,
                                                                                                   sourceApplication);
    return true;
}

bool AppDelegate::applicationShouldAllowExtensionPointIdentifier(plat::ui::Application&,
                                                                 const std::string& extensionPointIdentifier) {
    return extensionPointIdentifier != "com.apple.keyboard-service";
}

void AppDelegate::showDefaultimage() {
    removeSpalshImage();
    auto* last = lastWindow();
    if (!last || !window) return;
    const bool small = iPhoneType == "iPhone4s";
    auto cover = std::make_shared<plat::ui::ImageView>(
        plat::Image::imageNamed(small ? "iPhone4_multitask image.jpg" : "multitask image.jpg"));
    cover->frame = window->frame;
    cover->tag = kSnapshotCoverTag;
    last->addSubview(cover);
}

void AppDelegate::removeSpalshImage() {
    auto* last = lastWindow();
    auto cover = last ? last->viewWithTag(kSnapshotCoverTag) : nullptr;
    if (window) window->userInteractionEnabled = true;
    if (cover) cover->removeFromSuperview();
}

void AppDelegate::activeApplication() {
    if (windowBGView) windowBGView->removeFromSuperview();
    auto& coordinator = AppDelegateExtension::sharedManager();
    auto top = coordinator.topViewController();
    if (top && top->storyboardIdentifier == "TovanDownViewController") {
        if (navigationController) navigationController->dismissViewControllerAnimatedCompletion(true);
        else if (auto* presenter = top->presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true);
        DelegateChannel::openChannelforDHA([] {
            auto& delegate = AppDelegate::sharedDelegate();
            delegate.isTovanDown = false;
            delegate.isOpenChannelCall = true;
            delegate.applicationFirstLaunchActivity();
        });
        return;
    }
    plat::dispatchMainAsync([] {
        auto& delegate = AppDelegate::sharedDelegate();
        if (delegate.isLuanchedApp) delegate.removeSpalshImage();
        if (delegate.isOpenChannelCall) AppDelegateExtension::sharedManager().chekInActivityLogout();
    });
    removeDataFromIwatch();
}

void AppDelegate::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    if (alertView.tag != 1026) return;
    answerBankIdStepUpAlert(buttonIndex);
}

void AppDelegate::offerFingerprintOnPinScreen() {
    if (pinScreen) pinScreen->callTouchID();
}

}  // namespace tovan
