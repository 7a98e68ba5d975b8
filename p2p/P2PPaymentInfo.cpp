/*
 * Models one payment between the user and another person, sends its server calls and fills itself
 * from reply JSON. processPaymentWithCompleteHandler chooses between approving and requesting by
 * transactionType, and each server call goes through a handler made for that call, which receives
 * the payment itself. The callbacks hold a shared reference to the payment, so it must be owned by
 * a shared_ptr before any of these calls is made. writeToObjectWithParams is the way back in: the
 * tag in the params decides which parts of the payment a reply may change.
 */
#include "p2p/P2PPaymentInfo.h"

#include "core/crypto/UtilsCrypto.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/detail/ModelSupport.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using detail::hasTag;
using detail::showNetworkActivity;
using plat::Localization;

// These three use the person-to-person groups; the merchant predicates of the same class give the
// same numbers another meaning. The groups do not overlap, and some types, such as 10, are in none
// of them.
bool isSendType(int64_t t) { return MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(t); }
bool isAcceptType(int64_t t) { return MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(t); }
bool isRequestType(int64_t t) { return MerchantTransactionCategory::isP2PRequestTrasnactionType(t); }

// The person fills itself from a reply when it takes part in the reply protocol.
void fillPerson(P2pUser& person, const plat::Json& json, const plat::Json& params) {
    // The cast is checked at run time: a person that does not implement the protocol is left as it
    // was, without an error.
    if (auto* model = dynamic_cast<iSerializableProtocol*>(&person)) model->writeToObjectWithParams(json, params);
}

// The localised text with its one "%@" replaced by the value.
std::string formatted(const std::string& key, const std::string& value) {
    std::string out = Localization::localizedString(key);
    // The 2 is the length of "%@". A text without the placeholder comes back unchanged and the
    // value is dropped; a "%@" inside the value is not expanded again.
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace

// The transaction exists from the start, while the person may be null until a reply or the caller
// supplies one.
P2PPaymentInfo::P2PPaymentInfo(int64_t type, std::shared_ptr<P2pUser> user)
    : p2pUser(std::move(user)), transaction(std::make_shared<P2pTransactionInfo>()), transactionType(type) {}

std::shared_ptr<P2PPaymentInfo> P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(int64_t type,
                                                                                       std::shared_ptr<P2pUser> user) {
    // Shared ownership is required, not just convenient: the server calls use shared_from_this,
    // which throws on an object no shared_ptr owns.
    return std::make_shared<P2PPaymentInfo>(type, std::move(user));
}

// Typed text wins. Empty text is replaced by a default chosen by type: type 1 (send) or 5 (accept)
// takes TOVAN_TEXT, type 2 takes the request default. With a type in none of the groups, empty
// text leaves the earlier message in place.
void P2PPaymentInfo::updateTransactionMessage(const std::string& text) {
    if (!transaction) transaction = std::make_shared<P2pTransactionInfo>();
    if (!text.empty()) {
        transaction->strMessage = text;
    } else if (isSendType(transactionType) || isAcceptType(transactionType)) {
        transaction->strMessage = Localization::localizedString("TOVAN_TEXT");
    } else if (isRequestType(transactionType)) {
        transaction->strMessage = Localization::localizedString("REQUEST_MONEY_DEFAULT_MESSAGE");
    }
}

// A missing person, an unset number and an empty number all give an empty string, so encryptData
// is not run on empty input.
std::string P2PPaymentInfo::encryptedCounterpartNumber() const {
    const std::string number = p2pUser ? p2pUser->strMobileNumber.value_or("") : std::string();
    return number.empty() ? std::string() : Utils::encryptData(number);
}

void P2PPaymentInfo::getTransactionFeeOfTransactonWithCompleteHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    handler->fetchSurchargeFeeofTransactionWithCompleteHandler(
        [self, completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
            if (completion) completion(std::move(response));
            // Activity is switched off only here, after the completion has returned, so each call
            // depends on its callback running to balance the switch-on above.
            showNetworkActivity(false);
        });
}

void P2PPaymentInfo::approvePaymentForTransaction(ResponseBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    // Taken when the call starts; without a transaction it is empty and the call still goes out.
    const std::string requestId = transaction ? transaction->strRequestId : std::string();
    showNetworkActivity(true);
    handler
        ->approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
            selectedCardId(), self, Utils::getTokenID(), encryptedCounterpartNumber(), requestId,
            [self, completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
                if (completion) completion(std::move(response));
                showNetworkActivity(false);
            });
}

void P2PPaymentInfo::autheticatePaymentStatusCompleteHandler(bool outcome, ResponseInfoBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    // A payment without a transaction counts as not requiring authentication. Both flags travel as
    // the words "true" and "false", not as booleans.
    const bool required = transaction && transaction->isAutheticateRequired;
    const std::string netsId = transaction ? transaction->netstransactionId : std::string();
    showNetworkActivity(true);
    handler
        ->autheticatePaymentAutheticateStausHasAutheticateUrlAndTokenIdWithTrasnactionInformationAndSeletedCardIdAndNetstransactionIdAndRecevierMobileNumberWithCompleteHandler(
            outcome ? "true" : "false", required ? "true" : "false", Utils::getTokenID(), self, selectedCardId(),
            netsId, encryptedCounterpartNumber(),
            [self, completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
                // This completion takes only the response info, so a null response is turned into
                // a null info instead of being dereferenced.
                if (completion) completion(response ? response->responseInfo : nullptr);
                showNetworkActivity(false);
            });
}

void P2PPaymentInfo::requestPaymentToUserWithCompleteHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    handler->requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
        Utils::getTokenID(), self, encryptedCounterpartNumber(),
        [self, completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
            if (completion) completion(std::move(response));
            showNetworkActivity(false);
        });
}

void P2PPaymentInfo::requestTransactionDetailCompleteHandler(const std::string& requestId,
                                                             ResponseInfoBlock completion) {
    auto self = shared_from_this();
    auto handler = P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, self);
    showNetworkActivity(true);
    // The callback gets the info directly, with no Response to unwrap as in the authentication
    // call.
    handler->requestTransactionDetailAndAuthTokenIdCompleteHandler(
        requestId, Utils::getTokenID(), [self, completion = std::move(completion)](std::shared_ptr<ResponseInfo> info) {
            if (completion) completion(std::move(info));
            showNetworkActivity(false);
        });
}

// Send and accept types both end in an approval, as in each case the user pays; request types ask
// the other person for money. A type in none of the groups, such as 10, sends nothing and never
// runs the completion, so a caller must not wait for it.
void P2PPaymentInfo::processPaymentWithCompleteHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    if (isSendType(transactionType) || isAcceptType(transactionType)) {
        approvePaymentForTransaction([self, completion](std::shared_ptr<Response> response) {
            self->processApprovePaymentResponceCompletehandler(std::move(response), completion);
        });
    } else if (isRequestType(transactionType)) {
        requestPaymentToUserWithCompleteHandler([self, completion](std::shared_ptr<Response> response) {
            self->processRequestMoneyPaymentResponceCompletehandler(std::move(response), completion);
        });
    }
}

// Passes the reply on unchanged, including a null one; judging success is left to the completion.
void P2PPaymentInfo::processApprovePaymentResponceCompletehandler(std::shared_ptr<Response> response,
                                                                  const ResponseBlock& completion) {
    if (completion) completion(std::move(response));
}

void P2PPaymentInfo::processRequestMoneyPaymentResponceCompletehandler(std::shared_ptr<Response> response,
                                                                       const ResponseBlock& completion) {
    if (completion) completion(std::move(response));
}

// The params are ignored: the payment adds no fields of its own, whatever the call.
plat::Json P2PPaymentInfo::readObject(const plat::Json&) { return plat::Json::object(); }

// Tagged replies update the current payment in part; a reply with none of the known tags replaces
// the person and the transaction. Each tagged branch must therefore return, or it would fall
// through to that replacement. JSON that is not an object changes nothing.
void P2PPaymentInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    if (!json.is_object()) return;
    if (hasTag(params, "surchargeFee")) {
        if (transaction) transaction->writeToObjectWithParams(json, params);
        return;
    }
    // Nothing is read from this reply, but the return keeps the person and the transaction from
    // being replaced by blank ones.
    if (hasTag(params, "requestMoney")) return;
    if (hasTag(params, "approvePayment") || hasTag(params, "autheticate")) {
        if (transaction) transaction->writeToObjectWithParams(json, params);
        return;
    }
    if (hasTag(params, "requestTransactionDetail")) {
        auto users = json.find("users");
        // All checks come before the first change, so a missing, empty or malformed list leaves
        // the payment as it was. Only the first entry is used.
        if (users == json.end() || !users->is_array() || users->empty()) return;
        const plat::Json& first = users->front();
        if (!first.is_object()) return;
        // Created only when absent: an existing object is filled in place, so others holding the
        // same pointer see the new values.
        if (!p2pUser) p2pUser = std::make_shared<P2pUser>();
        if (!transaction) transaction = std::make_shared<P2pTransactionInfo>();
        fillPerson(*p2pUser, first, params);
        transaction->writeToObjectWithParams(first, params);
        return;
    }
    // New objects are made so that no field of an earlier person or transaction survives. Pointers
    // taken before this call keep the old objects.
    p2pUser = std::make_shared<P2pUser>();
    fillPerson(*p2pUser, json, params);
    transaction = std::make_shared<P2pTransactionInfo>();
    transaction->writeToObjectWithParams(json, params);
    // A missing or null count keeps the previous value instead of resetting it to zero.
    if (auto it = json.find("unreadCount"); it != json.end() && !it->is_null())
        unreadCount = plat::loose::integerValue(plat::loose::textOf(*it));
    // Has to come after the transaction is filled, since the preview is built from its type,
    // category, amount and message.
    transactionSettlementText = previewText(*transaction);
}

// Only types 200 (money sent) and 300 (money requested) get a built sentence; any other type shows
// the message itself. Type "300" with category "Sent" uses YOU_REQUEST_KR_%@ with the amount in
// place of the placeholder. Type "200" with another category gives the SENT_YOU text, then " kr "
// and the amount.
std::string P2PPaymentInfo::previewText(const P2pTransactionInfo& t) {
    const int64_t kind = plat::loose::integerValue(t.strType);
    if (kind != 200 && kind != 300) return t.strMessage;
    const std::string amount = Utils::convertCurrencyToLocale(plat::Decimal::fromString(t.strTransactionAmount));
    // The category must match "Sent" exactly; everything else, an empty one included, is worded as
    // coming from the other person.
    if (t.strCategory == "Sent") return formatted(kind == 300 ? "YOU_REQUEST_KR_%@" : "YOU_SENT_KR_%@", amount);
    return Localization::localizedString(kind == 300 ? "IS_REQUESTING" : "SENT_YOU") + " kr " + amount;
}

}  // namespace tovan

namespace tovan {

// The card comes with the customer profile's cards.
void P2PPaymentInfo::setDefaultCard() { selectedCard = CustomerProfile::customerProfileShareInstance()->getDefaultCard(); }
// Empty while no card is selected, and approval and authentication send it as it is, so the card
// has to be set before either starts.
std::string P2PPaymentInfo::selectedCardId() const { return selectedCard ? selectedCard->strCardId : std::string(); }

}  // namespace tovan
