#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/Response.h"
#include "platform/base/Types.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

// Turns a merchant, e-commerce or invoice push into the pending merchant payment and carries
// it to the payment screen. A singleton of its own. Main thread only.
class RemoteNotificationECOMP2b : public AppDelegateExtension {
public:
    static RemoteNotificationECOMP2b& sharedNotificationManagerECOMP2b();

    void receiveEcomP2bNotificationWithHandleidentifierWithRequestType(const plat::Json& payload,
                                                                       const std::string& identifier,
                                                                       const std::string& action);
    void initilizeNotificationObjectAndHandleidentifierAndRequestType(const plat::Json& payload,
                                                                      const std::string& identifier,
                                                                      const std::string& action);
    void getUserDetailsResponceWithStatusEcom(int64_t status);
    void getTransactionDetailForPayment(bool resumedAfterLogin);
    void callWebservceDetailOfPushNotificationEcom_P2b();
    void processPendingTransactionDetailResponse(const std::shared_ptr<Response>& response);
    // action: the push's "action", which the caller has read already.
    void setLocalNotificationForEcomP2bNotification(const plat::Json& payload, const std::string& action);
    void cancelAllLocalNotification();

private:
    RemoteNotificationECOMP2b() = default;
};

// The id of a push as text: a text as it is, a number as its decimal text; empty for a
// missing value, null, or anything else.
std::string pushIdentifierText(const plat::Json& payload, const char* key);

}  // namespace tovan
