#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instore/InStoreBaseAdapter.h"
#include "instore/InStoreSDKProtocol.h"
#include "platform/base/Types.h"

namespace tovan {

class Response;

// Coordinator of in-store terminal payments: owns the terminal adapter, forwards the
// application's commands to it and turns its callbacks into the payment screen (while active)
// or local notifications (while not). The adapter, and with it the terminal facade, is made
// the first time detection starts, so a phone that never pays in store never asks for the
// radio or the location. Tests install a double of their own with setInstance. Main thread only.
class InStoreWrapper : public InStoreSDKProtocol {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;

    static InStoreWrapper& instance();
    // Replaces the process's coordinator (tests); none puts a fresh one back.
    static void setInstance(std::unique_ptr<InStoreWrapper> wrapper);

    ~InStoreWrapper() override;
    InStoreWrapper(const InStoreWrapper&) = delete;
    InStoreWrapper& operator=(const InStoreWrapper&) = delete;

    virtual void startActiveScan();
    // Ends the foreground terminal detection on every adapter.
    virtual void endActiveScan();
    // The person has left the end of an in-store payment (its failure or its receipt): the phone
    // is in her hand, so holding it to the terminal it ended at is a new tap, as on a fresh
    // start, while a phone left lying there keeps the payment's end on its screen.
    void paymentEndLeft();
    // Approves the pending in-store payment (authenticationRequired NO), or reports its 3-D
    // Secure outcome (YES). With no terminal connected yet it completes with no reply.
    virtual void approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
        bool authenticationRequired, bool authenticationStatus, ResponseBlock completion);
    // Ends the pending in-store payment for the reason; with no terminal connected yet none is
    // pending, so it completes at once.
    virtual void updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
        int64_t reason, bool backendUpdate, const std::function<void()>& completion);
    // The same, handing on the merchant service's reply (none when nothing was asked).
    void updateTransactionForBackendUpdateTransactionRequiredWithReply(int64_t reason, bool backendUpdate,
                                                                        ResponseBlock completion);
    // An action chosen on an in-store notification, or a tap on one.
    virtual void handleInstoreNotitifcationWithDicInfo(const std::string& identifier, const plat::Json& info);

    // Posts a notification at once, titled by the text key that says what became of the
    // payment; every in-store notification replaces the one before.
    void showLocalNotificationAndCategoryOfLocalNotificatonWithNoticationInfo(const char* titleKey,
                                                                             const std::string& body,
                                                                             const std::string& category,
                                                                             const plat::Json& info);
    static void cancelAllLocalNotification();

    void paymentTerminalAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                       const std::shared_ptr<P2BTransactionBMO>& payment) override;
    void transactionAvailableForSDKWithPaymentInfo(InStoreBaseAdapter& adapter,
                                                   const std::shared_ptr<P2BTransactionBMO>& payment) override;
    void terminalDisconnectedForSDKDisconnectReason(InStoreBaseAdapter& adapter, uint64_t reason) override;
    void errorinStoreWebservice(const std::shared_ptr<ResponseInfo>& info) override;

    // The category of the amount notification: the PIN, or an unlocked device, needs the app.
    static std::string categoryForAmountNotification(bool pinRequired, bool deviceLocked);

protected:
    InStoreWrapper() = default;

private:
    void initializeAdapters();
    void initiateProcessPayment(const std::shared_ptr<P2BTransactionBMO>& payment);
    void navigateToPaymentProcess();
    void transactionAvailabeForInstore(const std::shared_ptr<P2BTransactionBMO>& payment);
    void cancelTransactionDuetoTerminalErrorWithReason(uint64_t reason);
    // The lock-screen Pay reached a payment that no longer waits for it: says what became of it.
    void tellPayCameTooLate(const std::shared_ptr<P2BTransactionBMO>& payment, const std::string& transactionId);
    // Closes an open alert, then runs the step at once or 0.3 s later when one was closed.
    void afterClosingAlerts(std::function<void()> step);

    std::vector<std::unique_ptr<InStoreBaseAdapter>> adapters;
    InStoreBaseAdapter* currentTerminal = nullptr;
};

}  // namespace tovan
