#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BankIdStep.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "platform/base/Types.h"
#include "platform/devices/WatchSession.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/LocationManager.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"

namespace tovan {

class AlertView;
class P2BTransactionBMO;
class P2PPaymentInfo;
class PasscodeNewViewController;

struct LocationCoordinate {
    double latitude = 0;
    double longitude = 0;
};

// The application delegate: one per process, and the one object every part of the app can
// reach. It holds the process-wide state; all of it is touched on the main thread, except
// the pinning result, which the blocking accessor writes from its caller's thread.
class AppDelegate : public virtual plat::ui::ApplicationDelegate,
                    public bankIDValidationDelegate,
                    public plat::ui::AlertViewClickedButtonAtIndex,
                    public plat::ui::ApplicationOpenURLSourceApplicationAnnotation,
                    public plat::notify::ApplicationDidReceiveRemoteNotificationFetchCompletionHandler,
                    public plat::notify::ApplicationDidRegisterUserNotificationSettings,
                    public plat::notify::ApplicationDidReceiveLocalNotification,
                    public plat::notify::ApplicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler,
                    public plat::notify::ApplicationHandleActionWithIdentifierForLocalNotificationCompletionHandler,
                    public plat::notify::UserNotificationCenterWillPresentNotification,
                    public plat::notify::UserNotificationCenterDidReceiveNotificationResponse,
                    public plat::devices::CentralManagerDelegate,
                    public plat::devices::LocationManagerDelegate,
                    public plat::devices::WatchSessionDelegate {
public:
    static AppDelegate& sharedDelegate();

    // Not assignable either (its atomic members see to that). An assignment operator is not
    // declared, not even as deleted: declaring one makes g++ weigh the defaulted moves of the
    // delegate interfaces, which share virtual bases, and warn (-Wvirtual-move-assign).
    AppDelegate(const AppDelegate&) = delete;
    ~AppDelegate() override;

    // --- session and security
    bool isUserLogin = false;
    bool isActivitTimeOut = false;  // the inactivity logout is armed
    double startTime = 0;           // device uptime at the last touch
    double endTime = 0;             // device uptime at the last inactivity check
    bool isOpenChannelCall = false;
    bool openChannelAlreadycall = false;
    bool isTovanDown = false;
    bool isPhoneDeactivated = false;
    bool isLoginFromWatch = false;
    bool isLoginFromNewDevice = false;
    std::string notificationTokenDuringLogin;
    bool isBankIdRequired = false;
    bool isAppNewDownload = false;
    std::string aliasProfileId;
    int64_t duePaymentTabChangeCheckStatus = 0;  // 0 not done, 2 waiting for the unread counts, 1 done
    bool isMenuCacheAvailable = false;
    // Result of the last public-key pinning check; written during the TLS handshake on any thread.
    std::atomic<bool> isCertificatePinningSuccess{false};

    // --- the pending external payment, one at a time
    std::shared_ptr<P2BTransactionBMO> objExternalPaymentRequest;
    std::shared_ptr<P2PPaymentInfo> objExternalPaymentP2p;

    // --- the one application-wide alert of each kind
    // Code that shows a platform alert or action sheet registers it here first. A registration
    // lasts while its alert is up: once the alert has closed it reads as none and is dropped.
    std::shared_ptr<plat::ui::AlertView> sharedAlertView();
    void setSharedAlertView(std::shared_ptr<plat::ui::AlertView> alert);
    std::shared_ptr<plat::ui::ActionSheet> sharedActionSheet();
    void setSharedActionSheet(std::shared_ptr<plat::ui::ActionSheet> sheet);
    // The alert-wrapper alert now shown (set and cleared by the wrapper).
    std::shared_ptr<AlertView> sharedAlertViewReference;

    // --- device, network and location
    bool IsInterNetAvailbaleOrnot = false;
    bool isBlueToothOn = false;
    LocationCoordinate currentCoordinate;
    std::string strDeviceToken;  // hexadecimal, without "<", ">" and blanks
    bool isFromBackGround = false;

    // --- screen class and keyboard
    std::string iPhoneType;  // "iPhone4s", "iPhone5s", "splus" or unset
    float ratioHeight = 1.0f;
    float ratioWidth = 1.0f;
    float HeightOfkeyBoard = 0;
    plat::ui::Size sizeKeyboard;

    // --- objects and refresh flags
    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> navigationController;
    bool isRefreshRequiredForPurchaseList = false;
    bool isRefreshRequiredForArchivedInvoice = false;
    bool isP2bRequired = false;
    std::string strReceiptValidationTime;
    bool applicationIsActiveIwatch = false;

    // --- alerts and the window (AppDelegateAlerts.cpp)
    // The one-button notice: an alert-style wrapper alert with the button in the cancel
    // position; closed (may be empty) runs once the button took it down. Texts are shown as given.
    void customAlertMessageButton(const std::string& title, const std::string& message, const std::string& button,
                                  std::function<void()> closed = {});
    // Closes the registered platform alert and action sheet (cancel button, not animated) and
    // the wrapper alert, and forgets the wrapper.
    void removeAllAlert();
    // Closes only the first of those that is up and answers true; false when none is.
    void removeAllAlertForInstorePayment(const std::function<void(bool)>& completion);
    // Removes the splash image laid over the screen (tag 1234) from the root navigation view.
    void removeSplashUsedAsCover();

    // --- network (AppDelegateNetwork.cpp)
    // Observes the reachability monitor and evaluates it once.
    void configureReachability();
    void updateInterfaceWithReachability(bool reachable);

    // --- forced ends of a session (AppDelegateLogout.cpp)
    // Arms the inactivity logout and restarts the idle timer from now.
    void armInactivityLogout();
    // otherDevice: true for a login on another device, false for an expired session.
    void logoutAppDueToOtherDevice(bool otherDevice);
    void logoutAppDueToServerDown();

    // --- HMAC and key derivation (AppDelegateCrypto.cpp)
    // HMAC-SHA512: the 64-byte MAC, or its Base64 text. A text key is used as its UTF-8 bytes.
    plat::Bytes doHmacSha512ToDataKeyData(const plat::Bytes& data, const plat::Bytes& key) const;
    plat::Bytes doHmacSha512ToDataKey(const plat::Bytes& data, const std::string& key) const;
    std::string doHmacSha512ToStringKeyData(const plat::Bytes& data, const plat::Bytes& key) const;
    std::string doHmacSha512ToStringKey(const plat::Bytes& data, const std::string& key) const;
    std::string convertHMACToString(const plat::Bytes& data) const;
    // PBKDF2 with HMAC-SHA1, 256 iterations, 32 bytes; Base64 of the derived key.
    std::string generateSecretKeyWithSalt(const std::string& text, const plat::Bytes& salt) const;

    // --- used by the base screens (AppDelegateScreens.cpp)
    std::shared_ptr<class ApplicationBMO> applicationBMO;
    void showAlertForNewDeviceLoginWithCallerViewController(const std::shared_ptr<plat::ui::ViewController>& caller);
    // The received-limit prompt: its BankID buttons open a page for the step.
    void showBankIdAutheticationForPendingTransactionOnViewControllerWithAlertMessage(
        const std::shared_ptr<plat::ui::ViewController>& screen, const std::string& message, BankIdStep step);
    void nagateToPasscodeScreen();
    // --- BankID (AppDelegateBankID.cpp)
    // The business object of the BankID page address, made on demand and dropped with its answer.
    std::shared_ptr<class ApplicationBL> applicationBL;
    void initilizeApplicationBO();
    void removeApplicationBO();
    // Asks the service for the address of a page (BankID on mobile or not) opened for the step
    // and presents the page over screen; a failure shows the code's text. The delegate (may be
    // null) is held weakly.
    void setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(
        bool bankIdMobile, const std::shared_ptr<plat::ui::ViewController>& screen, int32_t screenDetails,
        bankIDValidationDelegate* delegate, BankIdStep step);
    void navigateBankIdAutheicationPageWithScreenDetailWithDelegateWithBankIdUrlWithController(
        int32_t screenDetails, bankIDValidationDelegate* delegate, const std::string& bankIdUrl,
        const std::shared_ptr<plat::ui::ViewController>& screen);
    // The outcome of a step the delegate started for code 1026: the BankID status becomes 1 or 0.
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;
    // The buttons of the 1026 step-up alert: 0 clears the step-up flag, 1 starts BankID on
    // mobile and 2 BankID, for screen details 3 over the screen on top of the window's root.
    void answerBankIdStepUpAlert(int64_t buttonIndex);
    void navigateToDemoScreen();
    void resetApplication();

    // --- the watch link (AppDelegateWatch.cpp)
    // Set once at initialisation when watch sessions are supported; empty otherwise, and
    // every test on an empty session answers no.
    plat::devices::WatchSession* watchKitSession = nullptr;
    // The set-up step of initialisation: takes and activates the default session, with this
    // object as its delegate; isLoginFromWatch becomes false.
    void setupWatchKitSession();
    // Paired, reachable and the watch application installed.
    bool isWatchKitSessionAvailable() const;
    // Sends without reply: at once while the watch is reachable, else queued. Nothing without
    // a paired watch with the application installed.
    void checkConnectivityAndSendSyncOrAsyncDataToWatch(const plat::Json& message);
    void sendSyncronousDatatoWatch(const plat::Json& message);
    // Queues the message, cancelling queued transfers of the same "dataType" first.
    void sendMessagetoWatch(const plat::Json& message);
    // The callback receives {"Status": ...} once, on the main thread: the watch's own status,
    // "7009" (payload too large), or "Error" for any other failure: the watch not available
    // (after its alert), a send error, or no reply within the setting
    // "watchReplyTimeoutSeconds". A reply of the watch that comes after that time-out (the
    // watch may have applied the message) goes to lateHandler, also on the main thread.
    void sendSyncronousDatatoWatchWithCallbackCallBackHandler(const plat::Json& message,
                                                              std::function<void(const plat::Json&)> callBackHandler,
                                                              std::function<void(const plat::Json&)> lateHandler = nullptr);
    void shareDhkKeyiWatch();
    // Receiving: called on the session's own queue; main-thread work is handed to main.
    void sessionDidReceiveMessage(plat::devices::WatchSession& session, const plat::Json& message) override;
    void sessionDidReceiveMessageReplyHandler(plat::devices::WatchSession& session, const plat::Json& message,
                                              std::function<void(const plat::Json& reply)> replyHandler) override;
    void sessionDidReceiveUserInfo(plat::devices::WatchSession& session, const plat::Json& userInfo) override;
    void sessionDidFinishUserInfoTransferError(plat::devices::WatchSession& session,
                                               const plat::devices::UserInfoTransfer& transfer,
                                               int64_t errorCode) override;
    // Ends the phone's session after a login on the watch (main thread).
    void showPasscodeScreenWhenapplicationLoginIwatch();
    // Clears the phone's watch data when the watch application was removed or reinstalled.
    void removeDataFromIwatch();
    void clearAllDataFromPhone();

    // --- launch and life cycle (AppDelegateLaunch.cpp)
    // The delegate as the application holds it (the singleton, not owned).
    static std::shared_ptr<AppDelegate> sharedDelegatePointer();
    std::shared_ptr<PasscodeNewViewController> pinScreen;
    // Asks the PIN screen, when one is registered, to offer fingerprint login; for the layers
    // below the login screens, which know that screen by name only.
    void offerFingerprintOnPinScreen();
    std::shared_ptr<plat::ui::View> windowBGView;
    std::shared_ptr<plat::devices::CentralManager> bluetoothManager;
    std::shared_ptr<plat::devices::LocationManager> locationManager;
    plat::notify::UserNotificationCenter* notificationCenter = nullptr;
    bool isLuanchedApp = false;  // the first routing has run

    bool applicationDidFinishLaunchingWithOptions(plat::ui::Application& application, const plat::Json& options) override;
    void applicationDidBecomeActive(plat::ui::Application& application) override;
    void applicationWillResignActive(plat::ui::Application& application) override;
    void applicationDidEnterBackground(plat::ui::Application& application) override;
    void applicationWillEnterForeground(plat::ui::Application& application) override {}
    void applicationWillTerminate(plat::ui::Application& application) override;
    bool applicationOpenURLSourceApplicationAnnotation(plat::ui::Application& application, const std::string& url,
                                                       const std::string& sourceApplication,
                                                       const plat::Json& annotation) override;
    // Keyboards supplied by other applications are refused.
    bool applicationShouldAllowExtensionPointIdentifier(plat::ui::Application& application,
                                                        const std::string& extensionPointIdentifier);
    void centralManagerDidUpdateState(plat::devices::CentralManager& central) override;
    void locationManagerDidUpdateToLocationFromLocation(plat::devices::LocationManager& manager,
                                                        const plat::devices::Location& newLocation,
                                                        const std::optional<plat::devices::Location>& oldLocation) override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;

    void initiliseApplicationWithApplication(const plat::Json& options, plat::ui::Application& application);
    void initializeApplicationWithLunchOptionWithApplicationActiveAtbackGroundMode(plat::ui::Application& application,
                                                                                   const plat::Json& options,
                                                                                   bool delayed);
    void callWebserviceOpenChannel();
    // The start-up chain ended without a request token or before the first routing.
    void openChannelDidFail();
    void applicationFirstLaunchActivity();
    void clearDataBaseCache();
    void clearStoredData();
    void logoutFromApplication();
    void removeUserDetailsFromDevice();
    void moveToAppStore();
    void setBluetooth(bool unused);
    void instoreActiveScanStarted();
    void updateMyLocation();
    void addKeyboardDidShowNotification();
    void removeKeyboardDidShowNotification();
    void keyboardDidShow(const plat::Json& userInfo);
    void showDefaultimage();
    void removeSpalshImage();
    void activeApplication();

    // --- notifications (AppDelegateNotifications.cpp)
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(plat::ui::Application& application,
                                                                     const plat::Bytes& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(plat::ui::Application& application,
                                                                     int64_t code) override;
    void applicationDidRegisterUserNotificationSettings(plat::ui::Application& application,
                                                        const plat::notify::UserNotificationSettings& settings) override;
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        plat::ui::Application& application, const plat::Json& userInfo,
        std::function<void(plat::notify::BackgroundFetchResult)> completion) override;
    void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        plat::notify::UserNotificationCenter& center, const plat::notify::Notification& notification,
        std::function<void(unsigned)> completion) override;
    void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        plat::notify::UserNotificationCenter& center, const plat::notify::NotificationResponse& response,
        std::function<void()> completion) override;
    void applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
        plat::ui::Application& application, const std::string& identifier, const plat::Json& userInfo,
        std::function<void()> completion) override;
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        plat::ui::Application& application, const std::string& identifier,
        const plat::notify::LocalNotification& notification, std::function<void()> completion) override;
    void applicationDidReceiveLocalNotification(plat::ui::Application& application,
                                                const plat::notify::LocalNotification& notification) override;
    void processRemoteNotificationforTovanApplicatonApplication(const plat::Json& aps,
                                                                plat::ui::Application& application);
    void takeActionLocalNotifcationHandleActionWithIdentifier(const plat::Json& info, const std::string& identifier);
    void takeActionOntapOnlocalNotification(const plat::Json& userInfo);
    void updateNotificationToken();

private:
    AppDelegate();

    std::shared_ptr<plat::ui::AlertView> sharedAlertView_;
    std::shared_ptr<plat::ui::ActionSheet> sharedActionSheet_;
};

}  // namespace tovan
