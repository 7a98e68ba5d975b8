#include "core/net/ApplicationDataHandler.h"

#include "core/net/ServiceValueConverter.h"
#include "core/net/TemplateBody.h"
#include "core/net/TouchIdRequest.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"

namespace tovan {

namespace {

ApplicationDataHandler::AnswerMaker& touchIdAnswerMaker() {
    static ApplicationDataHandler::AnswerMaker maker;
    return maker;
}

std::shared_ptr<iSerializableProtocol> newTouchIdAnswer() {
    const auto& maker = touchIdAnswerMaker();
    return maker ? maker() : nullptr;
}

}  // namespace

void ApplicationDataHandler::registerTouchIdAnswerMaker(AnswerMaker maker) { touchIdAnswerMaker() = std::move(maker); }

void ApplicationDataHandler::post(const std::string& url, const HeaderDictionary& headers, const plat::Json& body,
                                  const plat::Json& params, ResponseCompletion completion) {
    postForResult(url, headers, body, params, nullptr, std::move(completion));
}

void ApplicationDataHandler::postForResult(const std::string& url, const HeaderDictionary& headers,
                                           const plat::Json& body, const plat::Json& params,
                                           std::shared_ptr<iSerializableProtocol> result,
                                           ResponseCompletion completion) {
    if (!dataManager) return;
    const std::optional<std::string> text = serializer ? serializer->serialize(body) : TemplateBody::write(body);
    dataManager->sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
        url, headers, text,
        [owner = bmoObject, result = std::move(result), s = serializer, params, completion = std::move(completion)](
            int64_t status, std::optional<std::string> reply) {
            auto model = result ? result : owner.lock();
            auto envelope = BaseDataHandler::responseForReply(status, reply, model, params, s.get());
            if (completion) completion(envelope);
        });
}

void ApplicationDataHandler::authenticateTouchIdFromServerWithPinClientNonceWithCompletionHandler(
    const std::string& touchToken, const std::string& clientNonce, ResponseCompletion completion) {
    TouchIdRequest request;
    request.touchToken = touchToken;
    request.clientNonce = clientNonce;
    request.deviceId = deviceVendorIdentifier();
    request.tokenId = Utils::getTokenID();
    postForResult(Utils::getP2PBaseURL() + "touchId/enableTouchId", {}, request.readObject(nullptr), nullptr,
                  newTouchIdAnswer(), std::move(completion));
}

void ApplicationDataHandler::disableTouchIdFromServerWithCompletionHandler(ResponseCompletion completion) {
    TouchIdRequest request;
    request.deviceId = deviceVendorIdentifier();
    request.tokenId = Utils::getTokenID();
    postForResult(Utils::getP2PBaseURL() + "touchId/disableTouchId", {}, request.readObject(nullptr), nullptr,
                  newTouchIdAnswer(), std::move(completion));
}

void ApplicationDataHandler::updateReceiveInvoiceStatusWithcompletionHandler(bool receive,
                                                                           ResponseCompletion completion) {
    post(Utils::getP2PBaseURL() + "profile/invoice/" + (receive ? "true" : "false"), {},
         {{"tokenID", Utils::getTokenID()}}, nullptr, std::move(completion));
}

void ApplicationDataHandler::fetchAllTabUnreadCountwithcompletionHandler(ResponseCompletion completion) {
    post(Utils::getP2PBaseURL() + "profile/getUnreadCounts", {}, {{"tokenID", Utils::getTokenID()}}, nullptr,
         std::move(completion));
}

void ApplicationDataHandler::fetchInfoCardDetailsForInfoCardIDWithCompletionHandler(const std::string& infoCardId,
                                                                                   ResponseCompletion completion) {
    const std::string token = Utils::getTokenID();
    post(Utils::getP2PBaseURL() + "login/getActiveInfoCardDetails", {{"Authorization", "Token " + token}},
         {{"infoCardId", infoCardId}, {"tokenID", token}}, nullptr, std::move(completion));
}

void ApplicationDataHandler::usePinInLockScreenPaymentAndLockscreenPinStausWithcompletionHandler(
    const std::string& token, bool enabled, ResponseCompletion completion) {
    post(Utils::getP2BBaseURL() + "v1/profile/togglelockscreenpayment", {{"Authorization", "Token " + token}},
         {{"isEnabled", enabled ? "true" : "false"}}, nullptr, std::move(completion));
}

void ApplicationDataHandler::getUnauthTokenAndEncreptedkeyAndApplicationVersionAndApplicationPlatformWithcompletionHandler(
    const std::string& deviceID, const std::string& encryptedKey, const std::string& applicationVersion,
    const std::string& platform, ResponseCompletion completion) {
    post(Utils::getP2PBaseURL() + "login/requestUnAuthenticedToken", {},
         {{"deviceID", deviceID},
          {"encryptionKey", encryptedKey},
          {"applicationVersion", applicationVersion},
          {"deviceOS", platform}},
         {{"UnAuthToken", "UnAuthToken"}}, std::move(completion));
}

}  // namespace tovan
