/*
 * Translates the session events of a payment terminal into one shared payment object and into
 * calls on a delegate, and sends the app's answers back to the terminal. A tap starts a
 * transaction, a connection creates the payment, and a received transaction fills in its id and
 * amount before the service is asked for details. The payment is held both here and in the app
 * delegate, so a change made through one is seen through the other. Service replies arrive later,
 * so the approval code looks again at the session's latest event before it answers the terminal.
 */
#include "instore/TerminalAdapter.h"

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "core/store/UtilsKeychain.h"
#include "instore/TovanTerminalCommunicator.h"
#include "instore/terminal/TKFacade.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/AudioServices.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// These values are written to or compared with merchantTransactionType. Their size does not follow
// the flow: waiting (29) comes before received (27), so compare them for equality, not order.
constexpr int64_t kWaitingForAmount = 29;
constexpr int64_t kAmountReceived = 27;
constexpr int64_t kFailed = 30;
constexpr int64_t kApproved = 32;
constexpr int64_t kCancelled = 34;
constexpr double kRestartAfterApproved = 5.0;
// A failed approval with this response code leaves the payment's type alone and sends the terminal
// no decline, so the transaction stays open.
constexpr const char* kPaymentGoesOn = "9136";
constexpr uint32_t kVibrate = 4095;

// Gives null when the key is missing, when the stored value is not exactly a shared_ptr to the
// base event, or when the event is of another class. Callers can therefore test one type after
// another without exceptions.
template <class T>
std::shared_ptr<T> eventAs(const plat::Notification& notification) {
    const auto found = notification.objects.find(kTKSessionEventKey);
    if (found == notification.objects.end()) return nullptr;
    const auto* event = std::any_cast<std::shared_ptr<TKSessionEvent>>(&found->second);
    return event ? std::dynamic_pointer_cast<T>(*event) : nullptr;
}

// Reads the session as it is now, which may already be past the event a handler was called for.
std::shared_ptr<TKSessionEvent> currentLastEvent() {
    auto facade = TKFacade::sharedInstance();
    if (!facade || !facade->currentSession()) return nullptr;
    return facade->currentSession()->lastEvent();
}

// A details reply that passed as success but could not be used.
std::shared_ptr<ResponseInfo> unusableReply() {
    auto info = std::make_shared<ResponseInfo>();
    info->setClientErrorCode("CE_999");
    info->responseMessage = plat::Localization::localizedString("CE_999");
    return info;
}

// The service's yes after the terminal stopped waiting for this transaction. For the same
// transaction the operator has it paid, and so does the terminal, which asks the operator
// before it gives up: the payment is approved, and the person sees the receipt. When the
// payment meanwhile carries another transaction of the terminal, the yes is not for the
// payment now shown, so it is no success here.
// paid: the yes pays the payment now (no 3-D Secure check follows).
std::shared_ptr<Response> withoutTheTerminal(const std::shared_ptr<P2BTransactionBMO>& payment,
                                             const std::string& approvedId, std::shared_ptr<Response> reply, bool paid) {
    // A missing or failed reply passes through unchanged; just a success needs checking against
    // the transaction the payment now holds.
    if (!reply || !reply->isSuccess()) return reply;
    // The payment object is reused when the terminal sends a new transaction. If "A" was approved
    // and the payment now holds "B", the ids differ and the refusal below is returned in place of
    // the yes.
    if (payment->transaction && payment->transaction->tovanTransactionId == approvedId) {
        if (paid) payment->merchantTransactionType = kApproved;
        return reply;
    }
    auto refused = Response::initWithEmptyResult(payment);
    refused->responseInfo->responseMessage = plat::Localization::localizedString("PAYMENT_CANCELLED_TEXT");
    return refused;
}

}  // namespace

// The terminal is set up before the observer is added. The observer captures a bare this, so it
// must be removed before the adapter is gone, which the destructor does.
TerminalAdapter::TerminalAdapter(InStoreSDKProtocol* delegate) {
    inStoreDelegate = delegate;
    isBackgroundScanEnabled = true;
    TovanTerminalCommunicator::initilizeTerminal(TKVendorInfo::fromSettings());
    plat::NotificationCenter::defaultCenter().addObserver(
        this, kTKSessionEventNotification, [this](const plat::Notification& note) { handleSessionEvent(note); });
}

TerminalAdapter::~TerminalAdapter() { plat::NotificationCenter::defaultCenter().removeObserver(this); }

void TerminalAdapter::startActiveScan() {
    // Does nothing in the background, so callers need not check first; a delayed restart is judged
    // by the app's state when it runs.
    if (Utils::isApplicationforeground()) TovanTerminalCommunicator::startTerminalforgroudSession();
}

void TerminalAdapter::endActiveScan() { TovanTerminalCommunicator::endTerminalSession(); }

void TerminalAdapter::releaseHeldTerminal() { TovanTerminalCommunicator::releaseHeldTerminal(); }

// Result 1 is filtered out by the caller before this mapping; here it would fall to the default,
// 9, as result 3 does.
uint64_t TerminalAdapter::endReasonForTerminalResult(int64_t result) {
    switch (result) {
        case 2: return 3;
        case 4: return 4;
        case 5: return 0;
        case 6: return 7;
        default: return 9;
    }
}

// No value means the delegate is not told at all: a reason of 7, for example, ends in silence,
// while 2 is reported as 4.
std::optional<uint64_t> TerminalAdapter::endReasonForDisconnectionReason(int64_t reason) {
    switch (reason) {
        case 0: return 9;
        case 1: return 0;
        case 2: return 4;
        case 3: return 6;
        default: return std::nullopt;
    }
}

std::shared_ptr<TKTransactionReceivedEvent> TerminalAdapter::pendingReceivedEvent() {
    return std::dynamic_pointer_cast<TKTransactionReceivedEvent>(currentLastEvent());
}

// Guards against answering the wrong transaction. An empty id matches nothing, and a received
// transaction without an id does not match either.
std::shared_ptr<TKTransactionReceivedEvent> TerminalAdapter::receivedEventWaitingFor(const std::string& transactionId) {
    auto received = pendingReceivedEvent();
    if (!received || transactionId.empty() || !received->transaction || received->transaction->transactionId != transactionId)
        return nullptr;
    return received;
}

// Tries the event types in turn. Disconnections and cancellation requests are handled without
// looking at an error, while taps, connections, received transactions and results that carry one
// are dropped.
void TerminalAdapter::handleSessionEvent(const plat::Notification& notification) {
    if (auto down = eventAs<TKTerminalDisconnectedEvent>(notification)) return handleDisconnectionEvent(*down);
    if (auto cancel = eventAs<TKTransactionCancellationRequestEvent>(notification))
        return handleTransactionCancellationEvent(*cancel);
    if (auto tapped = eventAs<TKTerminalTappedEvent>(notification)) {
        if (!tapped->error && Utils::retriveInstorePaystatusFromUserDefault()) handleTerminalTappedWithEvent(*tapped);
        return;
    }
    if (auto connected = eventAs<TKTerminalConnectedEvent>(notification)) {
        if (!connected->error) handleTerminalConnectedWithEvent(*connected);
        return;
    }
    if (auto received = eventAs<TKTransactionReceivedEvent>(notification)) {
        if (!received->error) handleTransactionReceivedWithEvent(*received);
        return;
    }
    if (auto result = eventAs<TKTransactionResultReceivedEvent>(notification)) {
        if (!result->error) transactionResultReceivedEventWithEvent(*result);
        return;
    }
    // A finished session leads to a new scan if in-store payment is switched on and Bluetooth is
    // on. After an approved payment the scan waits 5 seconds; otherwise the delay is 0, though the
    // start still goes through the main queue. The weak reference covers an adapter destroyed in
    // between.
    if (eventAs<TKSessionEndedEvent>(notification)) {
        if (!Utils::retriveInstorePaystatusFromUserDefault() || !AppDelegate::sharedDelegate().isBlueToothOn) return;
        const bool approved = paymentInfo && paymentInfo->merchantTransactionType == kApproved;
        plat::ui::Weak<TerminalAdapter> self(this);
        plat::dispatchMainAfter(approved ? kRestartAfterApproved : 0.0, [self] {
            if (self) self->startActiveScan();
        });
    }
}

void TerminalAdapter::handleTerminalTappedWithEvent(const TKTerminalTappedEvent&) {
    // Uses the session's latest event instead of the one passed in, so a tap the session has
    // already moved past is ignored.
    auto tapped = std::dynamic_pointer_cast<TKTerminalTappedEvent>(currentLastEvent());
    if (!tapped || tapped->error) return;
    if (Utils::isApplicationforeground()) return validateMerchantforInstoreWithTerminalevent(*tapped);
    plat::ui::Weak<TerminalAdapter> self(this);
    // In the background the payment depends on notifications being allowed. The answer is handled
    // on the main thread, where the adapter's state may be touched. Without permission the pending
    // payment is dropped and a flag records that a new session is needed.
    Utils::checkNotificationisEnable([self, tapped](bool enabled) {
        plat::dispatchMainSync([self, tapped, enabled] {
            if (!self) return;
            if (!enabled) {
                AppDelegate::sharedDelegate().objExternalPaymentRequest.reset();
                AppDelegateExtension::sharedManager().instoreNewsessionNeeded = true;
                return;
            }
            self->validateMerchantforInstoreWithTerminalevent(*tapped);
        });
    });
}

void TerminalAdapter::validateMerchantforInstoreWithTerminalevent(const TKTerminalTappedEvent& event) {
    // A tap without a merchant id stops here, before the vibration and before any transaction is
    // started.
    if (!event.terminal || !event.terminal->merchantId || event.terminal->merchantId->empty()) return;
    if (Utils::isApplicationforeground()) plat::devices::AudioServices::playSystemSound(kVibrate);
    TovanTerminalCommunicator::initiateTerminalTransactionAndUserId(event, Utils::getAliasProfileIdKeyChain());
}

void TerminalAdapter::handleTerminalConnectedWithEvent(const TKTerminalConnectedEvent& event) {
    if (!inStoreDelegate) return;
    auto merchant = std::make_shared<P2BMerchantInfo>();
    if (event.terminal) merchant->merchantId = event.terminal->merchantId;
    // Each connection starts a new payment, replacing the previous one in both holders. If the
    // event names no terminal, the payment is still made, with a merchant that has no id.
    paymentInfo = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(kWaitingForAmount, merchant);
    AppDelegate::sharedDelegate().objExternalPaymentRequest = paymentInfo;
    if (auto* d = inStoreDelegate.get()) d->paymentTerminalAvailableForSDKWithPaymentInfo(*this, paymentInfo);
}

void TerminalAdapter::handleTransactionReceivedWithEvent(const TKTransactionReceivedEvent& event) {
    if (!event.transaction || !event.transaction->transactionId || event.transaction->transactionId->empty()) return;
    auto& app = AppDelegate::sharedDelegate();
    // When either holder is empty, both are pointed at one new payment, so later writes reach the
    // adapter and the app alike.
    if (!paymentInfo || !app.objExternalPaymentRequest) {
        paymentInfo = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(kAmountReceived, nullptr);
        app.objExternalPaymentRequest = paymentInfo;
    }
    if (!paymentInfo->transaction) paymentInfo->transaction = std::make_shared<P2BTransactionInfo>();
    // The cents as plain digits, so 12550 cents become "12550". The same text goes along with the
    // request, to tell later whether the service's details have replaced it.
    const std::string terminalAmount = std::to_string(event.transaction->amountInCents);
    paymentInfo->transaction->tovanTransactionId = *event.transaction->transactionId;
    paymentInfo->transaction->amount = terminalAmount;
    // Clears the order id so that one from an earlier transaction is not paired with the new
    // transaction id.
    paymentInfo->transaction->orderId.clear();
    // The login check applies in the foreground alone; in the background the details are requested
    // straight away and the payment's type is left as it was.
    if (Utils::isApplicationforeground()) {
        if (app.objExternalPaymentRequest) app.objExternalPaymentRequest->merchantTransactionType = kAmountReceived;
        if (!app.isUserLogin) return;  // resumed after the login
    }
    fetchtransactionRequestDetail(*event.transaction->transactionId, terminalAmount);
}

void TerminalAdapter::fetchtransactionRequestDetail(const std::string& transactionId, const std::string& terminalAmount) {
    // The reply handler holds its own reference, so the amount it checks is that of the payment
    // the request was made for, even if a new connection replaces the member meanwhile.
    auto payment = paymentInfo;
    fetchTransactionRequestDetailWithCompletionHandler(
        transactionId, [payment, terminalAmount](InStoreBaseAdapter& adapter, std::shared_ptr<Response> reply) {
            auto* d = adapter.inStoreDelegate.get();
            if (!d) return;
            // With no reply at all the delegate still hears of the error, but gets null details
            // and must cope with that.
            if (!reply || !reply->isSuccess()) return d->errorinStoreWebservice(reply ? reply->responseInfo : nullptr);
            // The service's transaction replaces the terminal's cents with kroner; a reply without
            // it would offer the cents as kroner.
            if (!payment || !payment->transaction || payment->transaction->amount == terminalAmount)
                return d->errorinStoreWebservice(unusableReply());
            d->transactionAvailableForSDKWithPaymentInfo(adapter, adapter.paymentInfo);
        });
}

void TerminalAdapter::transactionResultReceivedEventWithEvent(const TKTransactionResultReceivedEvent& event) {
    // Result 1 is not reported as an end of the payment; the other results go through the mapping,
    // so 6 reaches the delegate as 7.
    if (event.result == 1) return;
    tellDisconnected(endReasonForTerminalResult(event.result));
}

void TerminalAdapter::handleTransactionCancellationEvent(const TKTransactionCancellationRequestEvent& event) {
    tellDisconnected(event.canCancelTransaction ? 4 : 1);
}

void TerminalAdapter::handleDisconnectionEvent(const TKTerminalDisconnectedEvent& event) {
    // A payment already marked failed or cancelled has had its end, so a disconnection that
    // follows is not reported as a second one. An approved payment is not exempt here.
    const auto& pending = AppDelegate::sharedDelegate().objExternalPaymentRequest;
    if (pending && (pending->merchantTransactionType == kFailed || pending->merchantTransactionType == kCancelled)) return;
    if (const auto reason = endReasonForDisconnectionReason(event.disconnectionReason)) tellDisconnected(*reason);
}

void TerminalAdapter::tellDisconnected(uint64_t reason) {
    if (auto* d = inStoreDelegate.get()) d->terminalDisconnectedForSDKDisconnectReason(*this, reason);
}

void TerminalAdapter::approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
    bool authenticationRequired, bool authenticationStatus, AdapterCompletion completion) {
    // Works on the payment the app holds now, and keeps a local reference so that the reply still
    // updates this one if the member changes. With no payment the completion runs at once with a
    // null reply.
    paymentInfo = AppDelegate::sharedDelegate().objExternalPaymentRequest;
    auto payment = paymentInfo;
    plat::ui::Weak<TerminalAdapter> self(this);
    if (!payment) {
        if (completion) completion(*this, nullptr);
        return;
    }
    // The answer belongs to the transaction approved now: one the terminal sends meanwhile is
    // not the one the service said yes to.
    const std::string approvedId = payment->transaction ? payment->transaction->tovanTransactionId : std::string();
    if (authenticationRequired) {
        payment->authenticateRequestFor3DSecureStatusWithCompletionHandler(
            authenticationStatus, [self, payment, approvedId, completion](std::shared_ptr<Response> reply) {
                // Asked when the reply arrives, not when the request is sent, because the terminal
                // may have given up or moved on in between. Here a missing reply counts as failure
                // and declines the transaction.
                if (auto received = receivedEventWaitingFor(approvedId)) {
                    if (reply && reply->isSuccess()) {
                        payment->merchantTransactionType = kApproved;
                        TovanTerminalCommunicator::acceptTransaction(*received);
                    } else {
                        payment->merchantTransactionType = kFailed;
                        TovanTerminalCommunicator::declineTransaction(*received);
                    }
                } else {
                    reply = withoutTheTerminal(payment, approvedId, std::move(reply), true);
                }
                // The payment and the terminal are dealt with even if the adapter is gone by now;
                // just the completion needs it alive.
                if (self && completion) completion(*self.get(), reply);
            });
        return;
    }
    payment->approveInstoreTransaction([self, payment, approvedId, completion](std::shared_ptr<Response> reply) {
        if (auto received = receivedEventWaitingFor(approvedId)) {
            const bool ok = reply && reply->isSuccess();
            const bool secure3D = payment->transaction && payment->transaction->is3DAuthenticationRequired;
            const std::string code = reply && reply->responseInfo ? reply->responseInfo->responseCode : "";
            // A yes settles the payment if no 3-D Secure check is required. A yes that requires
            // one touches neither the type nor the terminal, which keeps waiting for the call with
            // authenticationRequired set. A missing reply has an empty code and so is declined.
            if (ok && !secure3D) {
                payment->merchantTransactionType = kApproved;
                TovanTerminalCommunicator::acceptTransaction(*received);
            } else if (!ok && code != kPaymentGoesOn) {
                payment->merchantTransactionType = kFailed;
                TovanTerminalCommunicator::declineTransaction(*received);
            }
        } else {
            const bool secure3D = payment->transaction && payment->transaction->is3DAuthenticationRequired;
            // A yes that still needs the 3-D Secure check is not a payment yet, so it is passed on
            // without marking the payment approved.
            reply = withoutTheTerminal(payment, approvedId, std::move(reply), !secure3D);
        }
        if (self && completion) completion(*self.get(), reply);
    });
}

void TerminalAdapter::updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
    uint64_t reason, bool backendUpdate, AdapterCompletion completion) {
    if (!backendUpdate) return updateTransactionForWithCompletionHandler(reason, std::move(completion));
    auto& app = AppDelegate::sharedDelegate();
    paymentInfo = app.objExternalPaymentRequest;
    const bool hasId = paymentInfo && paymentInfo->transaction && !paymentInfo->transaction->tovanTransactionId.empty();
    // The service is asked only about a transaction with an id. In the foreground the person must
    // also be logged in; in the background the payment must not require the PIN. When this is
    // false, just the terminal side is updated.
    const bool backend = Utils::isApplicationforeground() ? app.isUserLogin && hasId : hasId && !paymentInfo->tovanPinRequired;
    if (!backend) return updateTransactionForWithCompletionHandler(reason, std::move(completion));
    plat::ui::Weak<TerminalAdapter> self(this);
    paymentInfo->updateInstoreTransactionWithComplehandler(reason, [self, reason, completion](std::shared_ptr<Response> reply) {
        if (!self) return;
        // The terminal step follows the service's reply, whether that succeeded or not. That step
        // completes with null, so the service's reply is put in its place for the caller.
        self->updateTransactionForWithCompletionHandler(reason, [reply, completion](InStoreBaseAdapter& adapter,
                                                                                    std::shared_ptr<Response>) {
            if (completion) completion(adapter, reply);
        });
    });
}

// With a transaction id, reason 0 cancels and reason 2 declines, if the session's last event is
// still a received transaction; another reason, such as 4, sends the terminal nothing. Without an
// id there is no transaction to answer, so the session itself is ended. The completion runs before
// this returns, with a null reply.
void TerminalAdapter::updateTransactionForWithCompletionHandler(uint64_t reason, AdapterCompletion completion) {
    const bool hasId = paymentInfo && paymentInfo->transaction && !paymentInfo->transaction->tovanTransactionId.empty();
    if (hasId) {
        if (auto received = pendingReceivedEvent()) {
            if (reason == 0) TovanTerminalCommunicator::cancelTransaction(*received);
            else if (reason == 2) TovanTerminalCommunicator::declineTransaction(*received);
        }
    } else {
        TovanTerminalCommunicator::endTerminalSession();
    }
    if (completion) completion(*this, nullptr);
}

// Starts a transaction from the tap while that is still the session's last event; after any later
// event, or a tap with an error, it does nothing.
void TerminalAdapter::initiateTransaction() {
    auto tapped = std::dynamic_pointer_cast<TKTerminalTappedEvent>(currentLastEvent());
    if (tapped && !tapped->error) TovanTerminalCommunicator::initiateTerminalTransactionAndUserId(*tapped, Utils::getAliasProfileIdKeyChain());
}

}  // namespace tovan
