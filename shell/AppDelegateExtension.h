#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/ui/ViewController.h"

namespace plat {
class Timer;
}

namespace tovan {

class ApplicationBL;

// Screens that can put their keyboard away, and screens that show a payment-source pop-over;
// the coordinator asks them before it closes screens.
class HideKeyBoardAnswering {
public:
    virtual ~HideKeyBoardAnswering() = default;
    virtual void hideKeyBoard() = 0;
};
class RemovePaymentSourcePopoverViewAnswering {
public:
    virtual ~RemovePaymentSourcePopoverViewAnswering() = default;
    virtual void removePaymentSourcePopoverView() = 0;
};

// The coordinator singleton beside the application delegate: the end of a session, the
// screen-stack operations of the payment flows, the pending external payment, the
// notification categories and the push token. The push handlers derive from it; each is a
// singleton of its own. Main thread only.
class AppDelegateExtension {
public:
    static AppDelegateExtension& sharedManager();
    virtual ~AppDelegateExtension();

    AppDelegateExtension(const AppDelegateExtension&) = delete;
    AppDelegateExtension& operator=(const AppDelegateExtension&) = delete;

    // In-store payment time-out in seconds, from the server configuration.
    int64_t instoreTimeOutValue = 0;
    bool instoreNewsessionNeeded = false;
    // Read and written on the coordinator's own instance only, also by the push handlers.
    bool isScreenFromPasscodeScreen = false;
    bool isMyProfileButtonClick = false;
    std::shared_ptr<ApplicationBL> blApplication;

    // Resumes a pending in-application payment once the configuration has arrived. Nothing
    // to resume until the in-application payment flow exists.
    void validateMerchantForInappAfterUnuthKey();

    // --- session end
    void logoutApplication();
    void logoutDueToInactivityLogout();
    void logoutApplicationFromBackGroundDuetoInactivity();
    void sayWhyTheIdleLogoutCame();
    // What the service answers a logout whose session a login or activation elsewhere ended.
    static constexpr int64_t kSessionTakenElsewhere = 1031;
    void sayTheSessionWentToAnotherPhone();
    // Seconds since the last touch, taken in single precision as the inactivity rule wants.
    float timeDifferenceForInacityLogout();
    void chekInActivityLogout();
    void chekInActivityLogoutForInappPayment(float elapsed);
    void checkExternalPaymentObjectWhenApplicationtimeOut();
    void removeUIPopUpOnLogout();

    // --- screen stack and feedback
    std::shared_ptr<plat::ui::ViewController> topViewController();
    void dismissAllViewController(const std::function<void(bool)>& completion);
    void dismissPreviousPayment(const std::function<void(bool)>& completion);
    void dismissThen(plat::ui::ViewController& presenter, const std::function<void(bool)>& completion);
    void hidekeyBoard(plat::ui::ViewController* screen);
    void hideCardSeletedPopOver(plat::ui::ViewController* screen);
    void startProcessPayment();
    void viewReceptInstoreScreen();
    void navigateToHomeScreen();
    void showLoader();
    void hideLoader();
    void showAlertWithAlertMessageWithAlertTag(const std::string& title, const std::string& message, int64_t tag);
    void showErrorInWebserviceWithMessage(int64_t code, const std::string& message);

    // --- pending external payment
    void makeExternalPaymentNil();
    void processPaymentForExternalApplication();
    void processPaymentForExternalApplicationP2p();
    void processExternalPaymentForInstore();
    void openURLProcessingforInappWithSourceApplicationIdentiFier(const std::string& url,
                                                                  const std::string& sourceApplication);
    void initililizeWebservice();
    void removeApplicationlayer();

    // --- launch tables
    void getFrameOfscreenSize(plat::ui::Application& application);
    std::vector<std::string> getAnimationImage();
    void intilizeLruChache();

    // --- notification categories and the push token
    void registerForNotification();
    void registerActionableNotificationLessIos10();
    void registerActionableNotificationFromiOS10();
    plat::notify::UserNotificationAction getUserNotificationActionAndnotificationActionTitleAndIdentifierAndDestructiveAndAutheticationStatus(
        unsigned activationMode, const std::string& title, const std::string& identifier, bool destructive,
        bool authenticationRequired);
    plat::notify::UserNotificationCategory getUserNotificationCategoryAndActionListAndContext(
        const std::string& identifier, const std::vector<plat::notify::UserNotificationAction>& actions,
        unsigned context);
    void updateNotificationToken();

    // --- push payments: the merchant-push entry and the resumption after the PIN login
    void processEcommP2bTransactionWithMerchantType(const plat::Json& aps, const std::string& action);
    void checkForAnyExternalPayment();
    void getUserDetailsBeforePayment();

    // --- in-store: the pending payment's state turned into screens after the login (YES) or
    // on return to the application (NO)
    void processInstoreTransactionAftreLogin(bool afterLogin);
    void instoreFailTransaction(bool afterLogin);
    void cancelInstorePayment(bool afterLogin);
    // Location services on and authorised always or when in use.
    bool checkLocationPermission();
    // Location services on and authorised always (what in-store payment needs).
    bool checkLocationPermissionInstore();
    // (location services on, authorised always or when in use)
    void checkLocationServiceAuthorizationStaus(const std::function<void(bool enabled, bool authorised)>& block);
    // (location services on, authorised always)
    void checkLocationServiceStausforInstore(const std::function<void(bool enabled, bool authorised)>& block);
    // --- the in-app payment's request token and its one timer (held by the coordinator's instance)
    // A request token before the login (the configuration follows and validates the merchant).
    void getUnAuthTokenForInapp();
    // (Re)starts the one-shot in-app timer of the configured in-app time-out.
    void startInAppTransactionTimer();
    // The timer's expiry: the calling application is answered "401".
    void inAppTransactionTimeout();
    void invalidateTimer();
    std::shared_ptr<plat::Timer> inAppTransactionTimer;
    // The configuration's in-app time-out in minutes, for the in-app payment request.
    void setInAppTransactionTimeoutMinutes(int64_t minutes);
    // A start-up step failed while an in-app payment is pending: its caller and the user hear of it.
    void reportInAppError(int64_t code, const std::string& message);

protected:
    AppDelegateExtension() = default;
};

}  // namespace tovan
