#include "shell/ApplicationBL.h"

#include "core/net/UtilityServiceAccess.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"

namespace tovan {

namespace {

// Completions hold the business object weakly: its owner keeps it for the life of a request,
// and a request dropped unanswered must not keep it alive in a cycle with its connection.
ConnectionUtility::CompletionBlock answerReader(std::weak_ptr<ApplicationBL> weak, int64_t tag,
                                                bool releaseConnection) {
    return [weak = std::move(weak), tag, releaseConnection](const auto& response, const auto& body, const auto& error) {
        auto self = weak.lock();
        if (!self) return;
        if (releaseConnection) self->removeWebServices();
        self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
    };
}

}  // namespace

void ApplicationBL::initilizeWebAcess() {
    if (!utilityWebAcess) utilityWebAcess = std::make_shared<UtilityServiceAccess>();
}

// Deferred, so that a connection is never torn down inside its own completion.
void ApplicationBL::removeWebServices() {
    if (!utilityWebAcess) return;
    auto access = std::move(utilityWebAcess);
    utilityWebAcess.reset();
    plat::dispatchMainAsync([access] {
        access->removeConnection();
        access->removeAllConnectionWithCallbackNil();
    });
}

UtilityServiceAccess& ApplicationBL::startRequest(WebserviceCallback block) {
    blockWebserviceCallback = std::move(block);
    initilizeWebAcess();
    return *utilityWebAcess;
}

void ApplicationBL::logOutApplicationWichCompletetionBlock(const std::string& tokenID, WebserviceCallback block) {
    startRequest(std::move(block))
        .logOutP2PForTokenIDCompletionBlock(tokenID, answerReader(weak_from_this(), kLogoutTag, true));
}

void ApplicationBL::updateNotificationTokenWithCallBackBlock(const std::string& notificationToken,
                                                             WebserviceCallback block) {
    startRequest(std::move(block))
        .updateNotificationTokenWithCallBackBlock(notificationToken,
                                                  answerReader(weak_from_this(), kNotificationTokenTag, true));
}

void ApplicationBL::getbankidAndbankIdMobileAutheticationWithBlock(bool bankIdMobile, BankIdStep step,
                                                                  WebserviceCallback block) {
    startRequest(std::move(block))
        .getBankOrBankidMobileUrlCompletionBlock(bankIdMobile, step,
                                                 answerReader(weak_from_this(), kBankIdTag, false));
}

void ApplicationBL::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    if (!blockWebserviceCallback) return;
    if (tag == kBankIdTag) {
        blockWebserviceCallback(getBakIdUrl(reply ? *reply : plat::Json()), 0, tag);
    } else if (tag == kLogoutTag) {
        blockWebserviceCallback(shared_from_this(), 0, tag);
    }
}

std::string ApplicationBL::getBakIdUrl(const plat::Json& reply) {
    if (!reply.is_object() || !reply.contains("bankIdURL")) return {};
    const plat::Json value = strConvertNulltoString(reply["bankIdURL"]);
    return value.is_string() ? value.get<std::string>() : plat::loose::textOf(value);
}

int64_t UpdateNotificationTokenParser::parseJSONResponse(const std::string& text) {
    const auto parsed = plat::readJsonObject(text);
    if (!parsed) return 8787;
    const plat::Json& reply = *parsed;
    if (!reply.contains("errorCode")) return 0;
    return plat::loose::integerValue(plat::loose::textOf(reply["errorCode"]));
}

}  // namespace tovan
