/*
 * Registers the action buttons that notifications can carry, sends the device's push token to the
 * service, and resumes a pending external payment after login. Registration takes one of two
 * paths, depending on the iOS version, and both build the same seven category identifiers from
 * localized titles. Resumption starts at checkForAnyExternalPayment, fetches the user's details,
 * and then hands the payment to the person-to-person, in-store, e-commerce or in-app handler. The
 * pending payment objects, login flag and connectivity flag live on the shared AppDelegate, so the
 * asynchronous callback reads the payment objects afresh instead of capturing them.
 */
#include <memory>

#include "core/Localized.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/notify/UserNotificationCenter.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ApplicationBL.h"
#include "shell/RemoteNotificationECOMP2b.h"
#include "shell/RemoteNotificationP2p.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using plat::notify::NotificationAction;
using plat::notify::UserNotificationAction;

// Only 0 is compared when the mode is turned into the platform's enumeration, so kForeground has
// to stay 0.
constexpr unsigned kForeground = 0;
constexpr unsigned kBackground = 1;

// The title is a key looked up through L(), while the identifier goes through unchanged because it
// is matched as an identifier and not shown.
NotificationAction action10(const char* identifier, const char* title, unsigned options) {
    return NotificationAction::actionWithIdentifierTitleOptions(identifier, L(title), options);
}

plat::notify::NotificationCategory category10(const char* identifier, std::vector<NotificationAction> actions) {
    std::vector<std::string> intents;
    // The identifiers are copied out here because the actions vector is moved from in the call
    // below.
    for (const auto& a : actions) intents.push_back(a.identifier);
    return plat::notify::NotificationCategory::categoryWithIdentifierActionsIntentIdentifiersOptions(
        identifier, std::move(actions), std::move(intents), plat::notify::CategoryOptionNone);
}

}  // namespace

// Exactly one of the two registrations runs. A category added to one has to be added to the other
// as well, or its buttons will be absent on the other range of system versions.
void AppDelegateExtension::registerForNotification() {
    if (Utils::isDeviceVersionGreaterEqualiOS10())
        registerActionableNotificationFromiOS10();
    else
        registerActionableNotificationLessIos10();
}

// The title is expected to be localized already; the make lambda in
// registerActionableNotificationLessIos10 does that before calling.
UserNotificationAction
AppDelegateExtension::getUserNotificationActionAndnotificationActionTitleAndIdentifierAndDestructiveAndAutheticationStatus(
    unsigned activationMode, const std::string& title, const std::string& identifier, bool destructive,
    bool authenticationRequired) {
    UserNotificationAction action;
    action.identifier = identifier;
    action.title = title;
    // Anything but 0 counts as background: 0 gives Foreground, 1 gives Background, and so would 5.
    action.activationMode = activationMode == 0 ? plat::notify::UserNotificationActivationMode::Foreground
                                                : plat::notify::UserNotificationActivationMode::Background;
    action.destructive = destructive;
    action.authenticationRequired = authenticationRequired;
    return action;
}

plat::notify::UserNotificationCategory AppDelegateExtension::getUserNotificationCategoryAndActionListAndContext(
    const std::string& identifier, const std::vector<UserNotificationAction>& actions, unsigned context) {
    plat::notify::UserNotificationCategory category;
    category.identifier = identifier;
    // The cast is unchecked, so the caller must pass a number that is a valid action context; the
    // one call here passes 0.
    category.setActionsForContext(actions, static_cast<plat::notify::UserNotificationActionContext>(context));
    return category;
}

void AppDelegateExtension::registerActionableNotificationLessIos10() {
    auto make = [this](unsigned mode, const char* title, const char* identifier, bool destructive, bool auth) {
        return getUserNotificationActionAndnotificationActionTitleAndIdentifierAndDestructiveAndAutheticationStatus(
            mode, L(title), identifier, destructive, auth);
    };
    // The two booleans are destructive, then authenticationRequired. Reject is thus marked
    // destructive, and neither reject nor accept asks for authentication.
    const auto reject = make(kForeground, "REJECT_TEXT", "REJECT_ACTION", true, false);
    const auto accept = make(kForeground, "ACCEPT_TEXT", "ACCEPT_ACTION", false, false);
    const auto cancelWaiting = make(kBackground, "CANCEL_BUTTON_TEXT", "CANCEL_WAITING_AMOUNT", true, true);
    const auto payBackground = make(kBackground, "PAY_BUTTON_TEXT", "PAY_ACTION_LOCK_SCREEN_BACKGROUND", false, true);
    const auto cancelBackground =
        make(kBackground, "CANCEL_BUTTON_TEXT", "CANCEL_ACTION_LOCK_SCREEN_BACKGROUND", true, true);
    // Pay and cancel exist in a background and a foreground form with the same titles. Only the
    // identifier tells them apart when a button press is handled, so the suffixes must stay
    // distinct.
    const auto payForeground = make(kForeground, "PAY_BUTTON_TEXT", "PAY_ACTION_LOCK_SCREEN_FOREGROUND", false, true);
    const auto cancelForeground =
        make(kForeground, "CANCEL_BUTTON_TEXT", "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND", true, true);
    const auto receipt = make(kForeground, "VIEW_RECEIPT_TEXT", "VIEW_RECEIPT_TOVAN", false, true);
    auto category = [this](const char* identifier, std::vector<UserNotificationAction> actions) {
        return getUserNotificationCategoryAndActionListAndContext(identifier, actions, 0);
    };
    std::vector<plat::notify::UserNotificationCategory> categories{
        category("REQUEST_PAYMENT_FLOW", {reject, accept}),
        category("INVOICE_REQUEST_PAYMENT", {accept}),
        category("INVOICE_REMINDER", {accept}),
        category("CANCEL_AMOUNT_AMOUNT", {cancelWaiting}),
        category("INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND", {cancelBackground, payBackground}),
        category("INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND", {cancelForeground, payForeground}),
        category("VIEW_RECEIPT", {receipt}),
    };
    plat::notify::ApplicationNotifications::registerUserNotificationSettings(
        plat::notify::UserNotificationSettings::settingsForTypesCategories(7, std::move(categories)));
}

// Each action carries a single option here, foreground or authentication required, and an action
// without the foreground option runs without bringing the application forward. The identifiers
// match those of the older registration, so the same names can be handled on either system.
void AppDelegateExtension::registerActionableNotificationFromiOS10() {
    using namespace plat::notify;
    const auto reject = action10("REJECT_ACTION", "REJECT_TEXT", ActionOptionForeground);
    const auto accept = action10("ACCEPT_ACTION", "ACCEPT_TEXT", ActionOptionForeground);
    const auto cancelWaiting = action10("CANCEL_WAITING_AMOUNT", "CANCEL_BUTTON_TEXT", ActionOptionAuthenticationRequired);
    const auto payBackground =
        action10("PAY_ACTION_LOCK_SCREEN_BACKGROUND", "PAY_BUTTON_TEXT", ActionOptionAuthenticationRequired);
    const auto cancelBackground =
        action10("CANCEL_ACTION_LOCK_SCREEN_BACKGROUND", "CANCEL_BUTTON_TEXT", ActionOptionAuthenticationRequired);
    const auto payForeground = action10("PAY_ACTION_LOCK_SCREEN_FOREGROUND", "PAY_BUTTON_TEXT", ActionOptionForeground);
    const auto cancelForeground =
        action10("CANCEL_ACTION_LOCK_SCREEN_FOREGROUND", "CANCEL_BUTTON_TEXT", ActionOptionForeground);
    const auto receipt = action10("VIEW_RECEIPT_TOVAN", "VIEW_RECEIPT_TEXT", ActionOptionForeground);
    // Exists on this path only; it sits between pay and cancel in both lock-screen payment
    // categories, which therefore have three buttons here and two in the older registration.
    const auto viewInstore = action10("VIEW_INSTORE_PAYMENT_TOVAN", "VIEW_IN_TOVAN_TEXT", ActionOptionForeground);
    UserNotificationCenter::currentNotificationCenter().setNotificationCategories({
        category10("REQUEST_PAYMENT_FLOW", {reject, accept}),
        category10("INVOICE_REQUEST_PAYMENT", {accept}),
        category10("INVOICE_REMINDER", {accept}),
        category10("CANCEL_AMOUNT_AMOUNT", {cancelWaiting}),
        category10("INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND", {payBackground, viewInstore, cancelBackground}),
        category10("INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND", {payForeground, viewInstore, cancelForeground}),
        category10("VIEW_RECEIPT", {receipt}),
    });
}

void AppDelegateExtension::updateNotificationToken() {
    const std::string token = Utils::getDeviceTokenForRemoteNotification();
    // Without a logged-in user or a token nothing is sent and no web-service layer is set up.
    if (!AppDelegate::sharedDelegate().isUserLogin || token.empty()) return;
    // Has to come before the next statement, which dereferences blApplication.
    initililizeWebservice();
    // The callback ignores its result, so the layer is released whether or not the service
    // accepted the token.
    blApplication->updateNotificationTokenWithCallBackBlock(
        token, [this](const std::any&, int64_t, int64_t) { removeApplicationlayer(); });
}

void AppDelegateExtension::checkForAnyExternalPayment() {
    // Set through sharedManager() and not on this object, because the push handlers derive from
    // this class and carry their own copy of the field. It is set even when no payment is pending.
    sharedManager().isScreenFromPasscodeScreen = true;
    auto& d = AppDelegate::sharedDelegate();
    if (d.objExternalPaymentP2p || d.objExternalPaymentRequest) getUserDetailsBeforePayment();
}

void AppDelegateExtension::getUserDetailsBeforePayment() {
    showLoader();
    auto& d = AppDelegate::sharedDelegate();
    // Offline, the request is not made and the home screen is shown; the pending payment objects
    // are not touched here.
    if (!d.IsInterNetAvailbaleOrnot) {
        navigateToHomeScreen();
        return;
    }
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [this](const std::any&, int64_t code, int64_t) {
            // On failure the inactivity logout is not armed and no payment handler is called.
            if (code != 0) {
                hideLoader();
                showErrorInWebserviceWithMessage(code, "");
                return;
            }
            auto& delegate = AppDelegate::sharedDelegate();
            // Comes before the payment checks, so it is armed after every successful fetch, even
            // if no payment is pending any more.
            delegate.armInactivityLogout();
            // A person-to-person payment takes precedence: if both objects are set, the merchant
            // request is not looked at in this pass.
            if (delegate.objExternalPaymentP2p) {
                RemoteNotificationP2p::sharedNotificationManagerP2P().getUserDetailsResponceWithStatusP2P(0);
                return;
            }
            const auto& merchant = delegate.objExternalPaymentRequest;
            // Checked again because the request may have been cleared while the details were being
            // fetched.
            if (!merchant) return;
            const int64_t type = merchant->merchantTransactionType;
            // The in-store test comes first, so a type it accepts never reaches the numeric ranges
            // below. Of the rest, 12 and 21 go to the e-commerce handler and 22 to the in-app one,
            // while 20 matches no branch and nothing is started.
            if (MerchantTransactionCategory::isInstoreTransactiontype(type)) {
                processInstoreTransactionAftreLogin(true);
            } else if ((type >= 4 && type <= 19) || type == 21) {
                RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b().getUserDetailsResponceWithStatusEcom(0);
            } else if (type == 22) {
                InterAppCommunicationManager::sharedManager().getUserDetailsResponceWithStatusInapp(0);
            }
        });
}

}  // namespace tovan
