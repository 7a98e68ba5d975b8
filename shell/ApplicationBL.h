#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BankIdStep.h"
#include "core/net/BaseBO.h"
#include "core/net/BaseParser.h"

namespace tovan {

class UtilityServiceAccess;

// The coordinator's business object of the server logout, the push-token update and the
// BankID address. Lives in a std::shared_ptr; a running request keeps it alive. Main thread.
class ApplicationBL : public BaseBO, public std::enable_shared_from_this<ApplicationBL> {
public:
    static constexpr int64_t kLogoutTag = 1542;
    static constexpr int64_t kUnauthTokenTag = 1575;
    static constexpr int64_t kBankIdTag = 1577;
    static constexpr int64_t kNotificationTokenTag = 1578;

    std::shared_ptr<UtilityServiceAccess> utilityWebAcess;

    void logOutApplicationWichCompletetionBlock(const std::string& tokenID, WebserviceCallback block);
    void updateNotificationTokenWithCallBackBlock(const std::string& notificationToken, WebserviceCallback block);
    void getbankidAndbankIdMobileAutheticationWithBlock(bool bankIdMobile, BankIdStep step, WebserviceCallback block);
    void initilizeWebAcess();
    void removeWebServices();
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;
    std::string getBakIdUrl(const plat::Json& reply);

private:
    // Takes the block of the new request and the service access to start it on.
    UtilityServiceAccess& startRequest(WebserviceCallback block);
};

// Reads the push-token update's answer: the integer of "errorCode", 8787 when unreadable.
class UpdateNotificationTokenParser : public BaseParser {
public:
    int64_t parseJSONResponse(const std::string& text);
};

}  // namespace tovan
