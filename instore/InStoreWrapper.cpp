/*
 * Coordinates in-store payments between the terminal adapters, the payment screen and local
 * notifications. Adapter events fill or update one shared pending payment, held by the application
 * delegate, and then lead to a screen when the app is in the foreground or to a notification
 * otherwise. The person's answer to a notification comes back through
 * handleInstoreNotitifcationWithDicInfo, which checks it against that pending payment. The
 * payment's numeric merchantTransactionType decides what is still allowed, so the order in which
 * states are written matters throughout.
 */
#include "instore/InStoreWrapper.h"

#include <memory>

#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "instore/TerminalAdapter.h"
#include "instore/terminal/TKFacade.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/Decimal.h"
#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/BaseViewViewController.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// Pause between closing an alert or an earlier payment and the next step; it is skipped when
// nothing had to be closed.
constexpr double kAfterClosing = 0.3;
constexpr double kRestartAfterServiceError = 3.0;
constexpr const char* kCategoryKey = "INSTORE_NOTIFICATION_CATEGORY";
// These states also appear below as bare numbers: terminalDisconnectedForSDKDisconnectReason
// writes 31 and isFinal lists 31 and 34. Changing a value here means changing those places too.
constexpr int64_t kAmountReceived = 27;
constexpr int64_t kPayChosen = 28;
constexpr int64_t kTerminalFailure = 31;
constexpr int64_t kAmountInBackground = 33;
constexpr int64_t kCancelled = 34;

std::string L(const char* key) { return plat::Localization::localizedString(key); }

// The process's coordinator; dropped with the rest of the process state.
std::unique_ptr<InStoreWrapper>& shared() {
    static std::unique_ptr<InStoreWrapper> wrapper;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The hook also clears the flag, so the first use after a reset registers a new hook along
        // with the new wrapper. The static flag keeps repeated calls from adding more.
        plat::ProcessState::registerReset([] {
            wrapper.reset();
            registered = false;
        });
    }
    return wrapper;
}

// Adds nothing of its own; instance() creates it when no wrapper has been set.
class ProcessWrapper : public InStoreWrapper {};

// Returns a reference to the delegate's own slot, so assigning or resetting through it changes the
// pending payment for the whole app. Copy the pointer to keep a payment across a callback.
std::shared_ptr<P2BTransactionBMO>& pending() { return AppDelegate::sharedDelegate().objExternalPaymentRequest; }

bool isInstore(const std::shared_ptr<P2BTransactionBMO>& payment) {
    return payment && MerchantTransactionCategory::isInstoreTransactiontype(payment->merchantTransactionType);
}

// The amount is offered and the person has not answered yet.
bool awaitsAnswer(int64_t state) { return state == kAmountReceived || state == kAmountInBackground; }

// States a terminal's disconnect must not overwrite. A payment at 27 becomes 31 on the first
// disconnect; a second one finds 31 here and is ignored, so the first reason stays.
bool isFinal(int64_t state) {
    return state == 26 || state == 30 || state == 31 || state == 32 || state == 34 || state == 36;
}

// A missing payment or transaction gives an empty id. The comparisons below therefore test for an
// empty id first, or two missing ids would count as the same transaction.
std::string transactionIdOf(const std::shared_ptr<P2BTransactionBMO>& payment) {
    return payment && payment->transaction ? payment->transaction->tovanTransactionId : std::string();
}

// The type given here has counterparts among the identifiers that
// handleInstoreNotitifcationWithDicInfo compares, such as TERMINALFAIL, so the spelling must match
// on both sides.
plat::Json info(const char* type) {
    plat::Json json = plat::Json::object();
    json["action"] = kCategoryKey;
    json["INSTORE_NOTIFICATION_TYPE"] = type;
    return json;
}

// The screen a navigation shows, or, when asked, the payment screen under the card issuer's
// page that screen opened: the page belongs to the payment and ends with it.
std::shared_ptr<plat::ui::ViewController> shownIn(plat::ui::NavigationController& navigation, bool underItsCheck) {
    const auto& stack = navigation.viewControllers();
    if (stack.empty()) return nullptr;
    auto shown = stack.back();
    auto* page = dynamic_cast<D3SecureVerifyViewController*>(shown.get());
    // The size test comes before the lookup of the screen below: with one screen in the stack,
    // size() - 2 would wrap around.
    if (!underItsCheck || !page || stack.size() < 2) return shown;
    auto* below = dynamic_cast<P2bProcessPaymentViewController*>(stack[stack.size() - 2].get());
    // The cast picks the delegate part of the payment screen, so the comparison is between
    // pointers of the same base type. A page opened by some other screen fails it and is returned
    // as it stands.
    const bool itsOwn = below && page->delegate.get() == static_cast<d3SecurevalidationDelegate*>(below);
    return itsOwn ? stack[stack.size() - 2] : shown;
}

// The payment screen the person sees: the flows present it inside a navigation controller of
// its own, and a new payment can be presented over a receipt whose dismissal had not finished,
// so the one seen is the innermost along the presentations from the top. The end of a payment
// also reaches the screen while its issuer's page is up.
P2bProcessPaymentViewController* paymentScreen(const std::shared_ptr<plat::ui::ViewController>& top,
                                               bool underItsCheck = false) {
    P2bProcessPaymentViewController* seen = nullptr;
    // A later match replaces an earlier one, and a presented screen that is no payment leaves the
    // match alone. With payment A presenting payment B, which presents something else, the result
    // is B.
    for (auto at = top; at; at = at->presentedViewController()) {
        auto* navigation = dynamic_cast<plat::ui::NavigationController*>(at.get());
        const auto shown = navigation ? shownIn(*navigation, underItsCheck) : at;
        if (auto* screen = dynamic_cast<P2bProcessPaymentViewController*>(shown.get())) seen = screen;
    }
    return seen;
}

}  // namespace

InStoreWrapper& InStoreWrapper::instance() {
    auto& wrapper = shared();
    // Created on first use, and again after a process reset or after setInstance was given null.
    if (!wrapper) wrapper = std::make_unique<ProcessWrapper>();
    return *wrapper;
}

// The previous wrapper is destroyed here, so a reference obtained earlier from instance() must not
// be used afterwards.
void InStoreWrapper::setInstance(std::unique_ptr<InStoreWrapper> wrapper) { shared() = std::move(wrapper); }

InStoreWrapper::~InStoreWrapper() = default;

std::string InStoreWrapper::categoryForAmountNotification(bool pinRequired, bool deviceLocked) {
    // The background category needs both conditions: no PIN and a locked device. With a PIN
    // required, or with the device unlocked, the answer is the foreground category.
    return !pinRequired && deviceLocked ? "INSTORE_LOCK_SCREEN_PAYMENT_BACKGROUND" : "INSTORE_LOCK_SCREEN_PAYMENT_FOREGROUND";
}

void InStoreWrapper::initializeAdapters() {
    // Repeated starts keep the existing adapter; a second one would report the same terminal
    // events twice to this wrapper.
    if (!adapters.empty()) return;
    adapters.push_back(std::make_unique<TerminalAdapter>(this));
}

// The Bluetooth flag matters just for creating the adapters. Once they exist, they are told to
// scan whatever the flag says.
void InStoreWrapper::startActiveScan() {
    // With the radio off there is nothing to detect; making the terminal link now would only
    // put the system's own Bluetooth question over the screen.
    if (adapters.empty() && !AppDelegate::sharedDelegate().isBlueToothOn) return;
    initializeAdapters();
    for (auto& adapter : adapters) adapter->startActiveScan();
}

// While paying in stores stays switched on, this ends the scan but keeps the adapters and
// currentTerminal, so a later start reuses them.
void InStoreWrapper::endActiveScan() {
    for (auto& adapter : adapters) adapter->endActiveScan();
    // Paying in stores switched off: let go of the terminal link and its radio altogether.
    if (adapters.empty() || Utils::retriveInstorePaystatusFromUserDefault()) return;
    // Points at an adapter owned by the list, so it has to be cleared before the list destroys
    // that adapter.
    currentTerminal = nullptr;
    adapters.clear();
    TKFacade::setSharedInstance(nullptr);
}

// Goes to every adapter, not just currentTerminal; the base version of releaseHeldTerminal does
// nothing.
void InStoreWrapper::paymentEndLeft() {
    for (auto& adapter : adapters) adapter->releaseHeldTerminal();
}

void InStoreWrapper::approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
    bool authenticationRequired, bool authenticationStatus, ResponseBlock completion) {
    // No terminal has connected: nothing to approve, but whoever waits must not wait forever.
    if (!currentTerminal) {
        // A null reply stands for a request that was not made, so completions have to check the
        // reply before reading it.
        if (completion) completion(nullptr);
        return;
    }
    currentTerminal->approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        authenticationRequired, authenticationStatus,
        [completion](InStoreBaseAdapter&, std::shared_ptr<Response> reply) {
            if (completion) completion(std::move(reply));
        });
}

void InStoreWrapper::updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
    int64_t reason, bool backendUpdate, const std::function<void()>& completion) {
    // A negative reason must stop here because the adapter takes an unsigned one: -1 would become
    // 18446744073709551615. The completion still runs, so a caller cannot tell from it that the
    // terminal was not told.
    if (!currentTerminal || reason < 0) {
        if (completion) completion();
        return;
    }
    currentTerminal->updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        static_cast<uint64_t>(reason), backendUpdate, [completion](InStoreBaseAdapter&, std::shared_ptr<Response>) {
            if (completion) completion();
        });
}

void InStoreWrapper::updateTransactionForBackendUpdateTransactionRequiredWithReply(int64_t reason, bool backendUpdate,
                                                                                   ResponseBlock completion) {
    // Same guard as the variant above, but the caller gets the reply, and null when nothing was
    // sent.
    if (!currentTerminal || reason < 0) {
        if (completion) completion(nullptr);
        return;
    }
    currentTerminal->updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        static_cast<uint64_t>(reason), backendUpdate, [completion](InStoreBaseAdapter&, std::shared_ptr<Response> reply) {
            if (completion) completion(std::move(reply));
        });
}

void InStoreWrapper::afterClosingAlerts(std::function<void()> step) {
    AppDelegate::sharedDelegate().removeAllAlertForInstorePayment([step](bool closed) {
        // The step waits 0.3 only if an alert was really closed, giving its dismissal time before
        // something new is presented; otherwise it runs at once.
        if (closed) plat::dispatchMainAfter(kAfterClosing, step);
        else step();
    });
}

void InStoreWrapper::paymentTerminalAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                                    const std::shared_ptr<P2BTransactionBMO>& payment) {
    // Recorded before the foreground test, so a cancel chosen from the notification also finds the
    // terminal to tell.
    currentTerminal = &adapter;
    pending().reset();
    pending() = payment;
    if (Utils::isApplicationforeground()) {
        const bool merchant = payment && payment->merchant && payment->merchant->merchantId &&
                              !payment->merchant->merchantId->empty();
        // Without a login or a merchant id no screen opens, but the payment set above stays
        // pending.
        if (!AppDelegate::sharedDelegate().isUserLogin || !merchant) return;
        afterClosingAlerts([this, payment] { initiateProcessPayment(payment); });
        return;
    }
    showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
        "INSTORE_CONNECTED_TITLE", L("CONNECTED_TO_TERMINAL_TEXT") + ". " + L("WAIT_FOR_AMOUNT_TEXT"), "CANCEL_AMOUNT_AMOUNT",
        info("WAITING_FORAMOUNT"));
}

void InStoreWrapper::transactionAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                                const std::shared_ptr<P2BTransactionBMO>& payment) {
    currentTerminal = &adapter;
    if (Utils::isApplicationforeground()) {
        afterClosingAlerts([this, payment] {
            // Read inside the callback, after the alerts have closed, because the pending payment
            // may have changed during the wait.
            auto& current = pending();
            // A pending payment of another kind gives way to this one and gets a new screen. An
            // in-store one goes on to the screen already showing it; an empty slot takes that way
            // too and stays empty.
            if (current && !isInstore(current)) {
                current.reset();
                current = payment;
                initiateProcessPayment(payment);
            } else {
                transactionAvailabeForInstore(payment);
            }
        });
        return;
    }
    if (!payment) return;
    const std::string amount =
        Utils::convertCurrencyToLocale(plat::Decimal::fromString(payment->transaction ? payment->transaction->amount : ""));
    const std::string unit = payment->merchant && payment->merchant->saleUnitName ? *payment->merchant->saleUnitName : "";
    plat::Json json = info("TRANSACTION_AVAILABEL");
    // Taken from the pending payment because the answer is later compared with the pending
    // payment's id; an id that differed would make Pay count as too late.
    json["transactionId"] = transactionIdOf(pending());
    json["Amount"] = amount;
    // Unavailable protected data is taken as the sign of a locked device, which together with the
    // PIN rule chooses the notification's category.
    const bool locked = !plat::ui::Application::sharedApplication().protectedDataAvailable;
    showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
        "INSTORE_AMOUNT_TITLE", unit + " " + L("IS_REQUEST_AMOUNT_TEXT") + " kr " + amount,
        categoryForAmountNotification(payment->tovanPinRequired, locked), json);
}

void InStoreWrapper::terminalDisconnectedForSDKDisconnectReason(InStoreBaseAdapter&, uint64_t reason) {
    auto payment = pending();
    // An ended payment keeps its state and first reason: a link going down after a receipt (26) or
    // a cancel (34) neither marks it failed nor posts a notification.
    if (!isInstore(payment) || isFinal(payment->merchantTransactionType)) return;
    // State and reason are stored before any screen or notification. A Pay answer arriving later
    // then finds 31 instead of a waiting state, is refused, and tellPayCameTooLate can show this
    // reason.
    payment->merchantTransactionType = 31;
    payment->instoreTransactionCancelReason = reason;
    if (!Utils::isApplicationforeground()) {
        showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
            "INSTORE_NOT_PAID_TITLE", Utils::getTransactionStatus(reason), "", info("TERMINALFAIL"));
        return;
    }
    afterClosingAlerts([this, reason] { cancelTransactionDuetoTerminalErrorWithReason(reason); });
}

void InStoreWrapper::cancelTransactionDuetoTerminalErrorWithReason(uint64_t reason) {
    // Looks beneath the card issuer's page as well, so a terminal failure reaches the payment even
    // during that check. With no payment screen showing, nothing happens.
    if (auto* screen = paymentScreen(AppDelegateExtension::sharedManager().topViewController(), true))
        screen->terminalError(static_cast<unsigned>(reason));
}

void InStoreWrapper::errorinStoreWebservice(const std::shared_ptr<ResponseInfo>& info) {
    // 30 counts as final, so a disconnect that follows the service error does not replace it with
    // 31.
    if (auto& payment = pending()) payment->merchantTransactionType = 30;
    const auto top = AppDelegateExtension::sharedManager().topViewController();
    auto* screen = paymentScreen(top, true);
    if (Utils::isApplicationforeground()) {
        // A visible payment screen handles the error itself and its payment stays pending; the
        // general error handling below is for when there is none.
        if (screen) return screen->instoreWebserviceError(info);
        pending().reset();
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [](bool) {
            // Fetches the wrapper when the delay ends instead of capturing this one, which may
            // have been reset or replaced by then.
            plat::dispatchMainAfter(kRestartAfterServiceError, [] { InStoreWrapper::instance().startActiveScan(); });
        });
        return;
    }
    // In the background the payment survives only if the person is logged in and a payment screen
    // is there to show its failure.
    if (!AppDelegate::sharedDelegate().isUserLogin || !screen) pending().reset();
    const std::string message = info && !info->responseMessage.empty() ? info->responseMessage : L("SERVER_PROCESSING_ERROR");
    // This notification carries no user info, so it names no transaction; the handler accepts that
    // and works with an empty id.
    showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo("PAYMENT_FAILED_TEXT", message, "", nullptr);
    // Works through currentTerminal, so the terminal is still told although the pending payment
    // may just have been cleared. No backend update is asked for.
    updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, false, nullptr);
}

// The argument is not used: the payment is read from the pending slot when the screen is built, so
// callers must fill the slot first. If it changes while an earlier payment closes, the newer one
// is shown.
void InStoreWrapper::initiateProcessPayment(const std::shared_ptr<P2BTransactionBMO>&) {
    AppDelegateExtension::sharedManager().dismissPreviousPayment([this](bool closed) {
        if (closed) plat::dispatchMainAfter(kAfterClosing, [this] { navigateToPaymentProcess(); });
        else navigateToPaymentProcess();
    });
}

void InStoreWrapper::navigateToPaymentProcess() {
    auto payment = pending();
    // Checked again here because the payment may have been cleared during the wait, for example by
    // CANCEL_WAITING_AMOUNT. Without a merchant id there is no payment to show.
    if (!payment || !payment->merchant || !payment->merchant->merchantId || payment->merchant->merchantId->empty()) return;
    auto screen = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get());
    auto top = AppDelegateExtension::sharedManager().topViewController();
    if (!process || !top) return;
    // The screen gets its payment before anything loads its view: reaching the navigation
    // bar loads the screen, which shows the payment it holds at that moment.
    payment->enumAplicationNavigation = AppDelegateExtension::sharedManager().isScreenFromPasscodeScreen ? 5 : 8;
    process->setTransactionInProcess(payment);
    // The payment screen is wrapped in its own navigation controller, which is why paymentScreen
    // has to look inside navigation stacks to find it again.
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    BaseViewViewController::removeNavigationBarDefaultLine(navigation.get());
    top->presentViewControllerAnimatedCompletion(navigation, true);
}

void InStoreWrapper::transactionAvailabeForInstore(const std::shared_ptr<P2BTransactionBMO>& payment) {
    // Unlike the error paths, this search does not look beneath the issuer's page. A payment
    // covered by that page is not found, and the flow goes on to initiateProcessPayment.
    if (auto* screen = paymentScreen(AppDelegateExtension::sharedManager().topViewController()))
        return screen->transactionAvailableForInstore();
    initiateProcessPayment(payment);
}

// Answers a Pay that no longer applies. The payment must not be null; the handler ensures this by
// creating one when needed. If the notification names A while payment B waits at 27, nothing is
// shown.
void InStoreWrapper::tellPayCameTooLate(const std::shared_ptr<P2BTransactionBMO>& payment, const std::string& transactionId) {
    const bool same = !transactionId.empty() && transactionIdOf(payment) == transactionId;
    // Another payment waits with a notification of its own, which must stay on the lock screen.
    if (!same && awaitsAnswer(payment->merchantTransactionType)) return;
    const int64_t state = payment->merchantTransactionType;
    // The stored reason is used for the same transaction at 31 or 34, since a terminal's
    // disconnect saves its reason with 31 and a cancel from the lock screen saves one with 34. Any
    // other case gets the general text that the request was already served.
    const bool ended = same && (state == kTerminalFailure || state == kCancelled);
    plat::Json json = info("TRANSACTION_FAIL");
    json["transactionId"] = transactionId;
    showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
        "INSTORE_NOT_PAID_TITLE", ended ? Utils::getTransactionStatus(payment->instoreTransactionCancelReason) : L("REQUEST_ALREADY_SERVED"), "", json);
}

void InStoreWrapper::cancelAllLocalNotification() { plat::notify::ApplicationNotifications::cancelAllLocalNotifications(); }

// The title is passed as a localization key, while the body must arrive already translated. The
// title is used on the newer route alone; the older one shows just the body.
void InStoreWrapper::showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(const char* titleKey,
                                                                                         const std::string& body,
                                                                                         const std::string& category,
                                                                                         const plat::Json& userInfo) {
    if (Utils::isDeviceVersionGreaterEqualiOS10()) {
        plat::notify::NotificationContent content;
        content.title = L(titleKey);
        content.body = body;
        content.userInfo = userInfo;
        content.sound = plat::notify::NotificationSoundDefault;
        content.categoryIdentifier = category;
        // The identifier is fixed, so a new notification takes the place of the previous one.
        // Anything posted here removes what the person could still answer, which is why
        // tellPayCameTooLate sometimes stays silent.
        plat::notify::UserNotificationCenter::currentNotificationCenter().addNotificationRequestWithCompletionHandler(
            plat::notify::NotificationRequest::requestWithIdentifierContentTrigger("Tovan", content, std::nullopt),
            nullptr);
        return;
    }
    // The older route has no identifier to replace by, so it clears the earlier notifications
    // first to leave a single one.
    cancelAllLocalNotification();
    plat::notify::LocalNotification notification;
    notification.alertBody = body;
    notification.userInfo = userInfo;
    notification.category = category;
    plat::notify::ApplicationNotifications::presentLocalNotificationNow(notification);
}

void InStoreWrapper::handleInstoreNotitifcationWithDicInfo(const std::string& identifier, const plat::Json& userInfo) {
    auto& payment = pending();
    // An answer may arrive when no in-store payment is pending, such as after a restart of the
    // app. A new one then fills the slot, so the code below can rely on a payment being there.
    if (!isInstore(payment)) payment = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(0, nullptr);
    // A copy of the pointer, not the slot: the callbacks below keep the payment alive even if the
    // slot is cleared or refilled before they run.
    auto current = payment;
    if (!current->transaction) current->transaction = std::make_shared<P2BTransactionInfo>();
    // Stays empty when the user info is null, has no id or holds one that is not a string; a Pay
    // answer is then refused because it names no payment.
    std::string transactionId;
    if (userInfo.is_object() && userInfo.contains("transactionId") && userInfo["transactionId"].is_string())
        transactionId = userInfo["transactionId"].get<std::string>();
    // A notification that names no transaction leaves the payment's own id alone.
    auto setId = [&] {
        if (!transactionId.empty()) current->transaction->tovanTransactionId = transactionId;
    };

    // Pay may have waited for the unlock while the terminal ended the payment or offered
    // another one: it stands only for the payment that still waits for this very answer.
    const bool named = !transactionId.empty() && transactionIdOf(current) == transactionId;
    if (identifier == "PAY_ACTION_LOCK_SCREEN_BACKGROUND") {
        // The id must match and the state must be 27 or 33. Id A with payment A at 33 goes
        // through; the same id at 31, after the terminal gave up, is answered as too late.
        if (!named || !awaitsAnswer(current->merchantTransactionType)) return tellPayCameTooLate(current, transactionId);
        // Paid without the payment screen, which would otherwise have asked for this: the
        // purchases list loads again when it is next shown, with this payment in it.
        AppDelegate::sharedDelegate().isRefreshRequiredForPurchaseList = true;
        // The callback keeps the id from the notification, so the result names the transaction the
        // person agreed to even if the payment's own id changes before the reply.
        current->approveTransaction([this, current, transactionId](std::shared_ptr<Response> reply) {
            const std::string amount = current->transaction ? current->transaction->amount : "";
            // A missing reply counts as a failure. It has no message to show, so the general
            // server error text is used below.
            if (reply && reply->isSuccess()) {
                plat::Json json = info("TRANSACTION_SUCCESSFUL");
                json["transactionId"] = transactionId;
                json["Amount"] = amount;
                showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
                    "INSTORE_PAID_TITLE", L("THANKYOU_TEXT") + " " + L("PAYMENT_OFKR_TEXT") + " " +
                        Utils::convertCurrencyToLocale(plat::Decimal::fromString(amount)) + " " + L("WAS_SUCESSFUL_TEXT"),
                    "VIEW_RECEIPT", json);
                return;
            }
            plat::Json json = info("TRANSACTION_FAIL");
            json["transactionId"] = transactionId;
            const std::string message = reply && reply->responseInfo ? reply->responseInfo->responseMessage : "";
            showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(
                "PAYMENT_FAILED_TEXT", message.empty() ? L("SERVER_PROCESSING_ERROR") : message, "", json);
        });
    } else if (identifier == "CANCEL_WAITING_AMOUNT") {
        // Clears the slot before telling the terminal, so a disconnect that follows finds no
        // payment and posts no failure. No backend update is requested, unlike the cancel of an
        // offered amount below.
        payment.reset();
        updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, false, nullptr);
    } else if (identifier == "CANCEL_ACTION_LOCK_SCREEN_BACKGROUND") {
        // Written before the terminal is told: 34 is final, so a disconnect caused by this cancel
        // cannot turn it into 31 or post a second notification.
        current->merchantTransactionType = 34;
        current->instoreTransactionCancelReason = 0;
        // The callback also runs when no terminal is connected, so the person gets the
        // confirmation of the cancel either way.
        updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, true, [this, transactionId] {
            plat::Json json = info("TRANSACTION_FAIL");
            json["transactionId"] = transactionId;
            showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo("INSTORE_CANCELLED_TITLE",
                                                                                 L("PAYMENT_CANCELBYUSER_TEXT"), "", json);
        });
    } else if (identifier == "PAY_ACTION_LOCK_SCREEN_FOREGROUND") {
        // Paid in the app after the login; a terminal's end keeps its state, and the app then
        // ends the payment instead of paying it.
        const int64_t state = current->merchantTransactionType;
        // Accepts 28 besides 27 and 33, so the same answer delivered again after Pay was recorded
        // is not reported as too late. The background route above does not accept 28.
        if (!named || !(awaitsAnswer(state) || state == kPayChosen)) return tellPayCameTooLate(current, transactionId);
        // Records the choice without paying, so the state must survive until the app acts on it.
        current->merchantTransactionType = kPayChosen;
    } else if (identifier == "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND") {
        // 35 is not among the final states, so a terminal's disconnect can still change it to 31.
        current->merchantTransactionType = 35;
        setId();
    } else if (identifier == "VIEW_RECEIPT_TOVAN") {
        // 26 is final, so a late disconnect of the terminal leaves a payment whose receipt is
        // being viewed as it is.
        current->merchantTransactionType = 26;
        setId();
    } else if (identifier == "VIEW_INSTORE_PAYMENT_TOVAN") {
        setId();
        // 33 still counts as waiting for an answer, so opening the payment does not use up the
        // right to pay it.
        current->merchantTransactionType = 33;
    } else if (identifier == "TRANSACTION_FAIL") {
        current->merchantTransactionType = 30;
    } else if (identifier == "TERMINALFAIL") {
        // Leaves the stored cancel reason untouched, so a reason saved when the terminal
        // disconnected remains available.
        current->merchantTransactionType = 31;
    } else if (identifier == "WAITING_FORAMOUNT") {
        // 29 is neither waiting for an answer nor final: a Pay is refused while the amount is
        // outstanding, and a disconnect can still end the payment.
        current->merchantTransactionType = 29;
    }
}

}  // namespace tovan
